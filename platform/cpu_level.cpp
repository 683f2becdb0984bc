// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "cpu_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace crypthash::cpu {

namespace {

// The pointer is into the static level table, so it stays valid for the whole run. It is null for
// a value that has no row, which the callers turn into "?".
const LevelRow *row_of(Level level) {
  for (const LevelRow &row : kLevelRows) {
    if (row.level == level) return &row;
  }
  return nullptr;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
Registers cpuid(uint32_t leaf, uint32_t subleaf) {
  Registers r;
  // __get_cpuid_count checks the leaf against the highest one of its range (basic or extended).
  if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) r = Registers{};
  return r;
}

#endif

ProbeWords probe() { return read_words(); }

// On x86, AVX and the saved YMM state are separate bits here: with AVX present but YMM not saved,
// the set has avx without ymm_state, and highest_level stops at sse2.
FeatureSet features(const ProbeWords &w) { return FeatureSet::of_bits(usable(parse(w))); }

#if defined(__x86_64__) || defined(__i386__)
const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::sse2: return "SSE2";
    case Feature::avx: return "AVX";
    case Feature::avx2: return "AVX2";
    case Feature::avx512f: return "AVX-512F";
    case Feature::avx512vl: return "AVX-512VL";
    case Feature::avx512bw: return "AVX-512BW";
    case Feature::avx512dq: return "AVX-512DQ";
    case Feature::avx512vbmi2: return "AVX-512 VBMI2";
    case Feature::ymm_state: return "saved YMM state";
    case Feature::opmask_zmm_state: return "saved opmask and ZMM state";
  }
  return "?";
}
#elif defined(__aarch64__)
const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::asimd: return "Advanced SIMD";
    case Feature::sha3: return "SHA3 (EOR3, BCAX)";
  }
  return "?";
}
#elif defined(__wasm__)
const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::simd128: return "SIMD128";
  }
  return "?";
}
#endif

std::string feature_names(FeatureSet set) {
  std::string names;
  for (Feature f : kFeatures) {
    // The std::string conversion is needed, since both operands of the + would otherwise be plain
    // pointers.
    if (set.has(f)) names += (names.empty() ? "" : ", ") + std::string(feature_name(f));
  }
  return names;
}

const char *level_name(Level level) {
  const LevelRow *row = row_of(level);
  return row != nullptr ? row->name : "?";
}

const char *level_title(Level level) {
  const LevelRow *row = row_of(level);
  return row != nullptr ? row->title : "?";
}

// The match is exact and case-sensitive, on the build's spelling: "avx2" is found, "AVX2" gives
// nullopt.
std::optional<Level> parse_level(const std::string &name) {
  for (const LevelRow &row : kLevelRows) {
    if (name == row.name) return row.level;
  }
  return std::nullopt;
}

FeatureSet level_requirements(Level level) { return FeatureSet::of_bits(needs(level)); }

std::optional<Level> highest_level(FeatureSet available) {
  std::optional<Level> highest;
  for (Level level : kLevels) {
    // Needs are cumulative, so the first level that fails rules out every later one. With AVX-512F
    // and VL usable but AVX2 missing, the answer is avx. On WebAssembly the first level needs
    // nothing, so even an empty set gives wasm32.
    if (!runs(needs(level), available.bits())) break;
    highest = level;
  }
  return highest;
}

// Nothing is cached: each call probes again.
std::optional<Level> machine_level() { return highest_level(probe()); }

}  // namespace crypthash::cpu
