// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The in-memory rate of libcrypthash that the tool is measured against: one instance, the
// kernel in use (CRYPTHASH_KERNEL picks another), a buffer of the given size hashed in one call
// and in 64 KiB updates, the median of three runs. A benchmark program, not a test.
//
//   crypthash_memory_rate [INSTANCE [MiB]]      (default fsponge768, 1024)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "libcrypthash.h"

namespace {

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char **argv) {
  const char *name = argc > 1 ? argv[1] : "fsponge768";
  const size_t mib = argc > 2 ? strtoull(argv[2], nullptr, 10) : 1024;
  const int instance = crypthash_instance_by_name(name);
  if (instance < 0 || mib == 0) {
    fprintf(stderr, "usage: %s [INSTANCE [MiB]]\n", argv[0]);
    return 2;
  }
  const auto inst = static_cast<crypthash_instance>(instance);
  std::vector<unsigned char> message(mib << 20);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<unsigned char>(i * 131 + 7);
  const size_t digest = crypthash_digest_size(inst) ? crypthash_digest_size(inst) : 64;
  std::vector<unsigned char> out(digest);

  double runs[2][3];
  for (int run = 0; run < 3; ++run) {
    double t = now();
    if (crypthash_hash(inst, message.data(), 8 * static_cast<uint64_t>(message.size()), out.data(),
                       8 * digest) != 0) {
      return 1;
    }
    runs[0][run] = now() - t;
    t = now();
    crypthash_hasher h;
    crypthash_init(&h, inst);
    for (size_t at = 0; at < message.size(); at += 65536) {
      crypthash_update(&h, message.data() + at, std::min<size_t>(65536, message.size() - at));
    }
    const int rc = crypthash_digest_size(inst) ? crypthash_final(&h, out.data(), digest)
                                               : crypthash_squeeze(&h, out.data(), digest);
    if (rc != 0) return 1;
    runs[1][run] = now() - t;
  }
  double median[2];
  for (int k = 0; k < 2; ++k) {
    std::sort(runs[k], runs[k] + 3);
    median[k] = runs[k][1];
  }
  const double mb = static_cast<double>(message.size()) / 1e6;
  printf("%s, kernel %s, %zu MiB in memory: one-shot %.1f MB/s, 64 KiB updates %.1f MB/s\n", name,
         crypthash_kernel(), mib, mb / median[0], mb / median[1]);
  printf("seconds %.6f %.6f\n", median[0], median[1]);
  return 0;
}
