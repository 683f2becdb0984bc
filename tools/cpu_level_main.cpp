// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash_cpu_level: the processor check of the tool and the tests, for scripts.
//
//   crypthash_cpu_level            prints the highest level this machine runs (or "none")
//   crypthash_cpu_level LEVEL      exit status 0 if it runs code built for LEVEL; otherwise 1,
//                                  and prints the features it lacks
//   crypthash_cpu_level --features prints the CPUID and XCR0 words (on aarch64 AT_HWCAP) and the
//                                  features they give
//   crypthash_cpu_level --levels   prints every level, lowest first
// An unknown LEVEL or option gives exit status 2.
#include <stdio.h>
#include <string.h>

#include <string>

#include "../platform/cpu_level.h"

using namespace crypthash::cpu;

namespace {

std::string level_list() {
  std::string names;
  for (Level level : kLevels) names += (names.empty() ? "" : ", ") + std::string(level_name(level));
  return names;
}

int usage() {
  fprintf(stderr, "usage: crypthash_cpu_level [LEVEL | --features | --levels]\nlevels: %s\n",
          level_list().c_str());
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 2) return usage();
  const ProbeWords words = probe();
  const FeatureSet have = features(words);
  if (argc == 1) {
    const std::optional<Level> highest = highest_level(have);
    puts(highest ? level_name(*highest) : "none");
    return 0;
  }
  if (strcmp(argv[1], "--features") == 0) {
#if defined(__aarch64__)
    printf("hwcap: %016llx\nfeatures: %s\n", static_cast<unsigned long long>(words.hwcap),
           feature_names(have).c_str());
#else
    printf("cpuid: max leaf %u, leaf 1 ecx %08x edx %08x, leaf 7 ebx %08x ecx %08x\n",
           words.max_leaf, words.leaf1_ecx, words.leaf1_edx, words.leaf7_ebx, words.leaf7_ecx);
    printf("xcr0: %016llx\nfeatures: %s\n", static_cast<unsigned long long>(words.xcr0),
           feature_names(have).c_str());
#endif
    return 0;
  }
  if (strcmp(argv[1], "--levels") == 0) {
    for (Level level : kLevels) puts(level_name(level));
    return 0;
  }
  const std::optional<Level> level = parse_level(argv[1]);
  if (!level) {
    fprintf(stderr, "crypthash_cpu_level: unknown level '%s'\n", argv[1]);
    return usage();
  }
  const FeatureSet missing = level_requirements(*level).missing_from(have);
  if (missing.empty()) return 0;
  puts(feature_names(missing).c_str());
  return 1;
}
