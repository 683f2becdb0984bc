// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The benchmark programs: CryptHash of one feed-forward instance, linked in, timed on a
// 1000-byte and a 10^8-byte message. Each hashes 10^9 bytes per run and prints its elapsed time,
// throughput and a checksum of the digests.
#include "speedTest.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "../include/crypthash.h"
#include "../definition/instances.h"

namespace {

constexpr int kDigestBuffer = 128;

// One timed run of `repeat` calls on a msglen-byte message whose byte i is i mod 256. Returns
// whether every call succeeded. Only the calls and the checksum additions are timed.
bool speedTestRun(int hashbitlen, uint64_t msglen, int repeat) {
  const int hashbytes = static_cast<int>(crypthash::bytes_of_bits(hashbitlen));
  if (hashbytes > kDigestBuffer) {
    printf("digest buffer too small: need %d bytes\n", hashbytes);
    return false;
  }
  unsigned char *msg = static_cast<unsigned char *>(malloc(msglen));
  if (msg == nullptr) {
    puts("malloc failed");
    return false;
  }
  for (uint64_t i = 0; i < msglen; ++i) msg[i] = static_cast<unsigned char>(i);
  unsigned char digest[kDigestBuffer];
  memset(digest, 0, sizeof digest);

  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  uint8_t checksum = 0;
  for (int n = 0; n < repeat; ++n) {
    const int ret = CryptHash(hashbitlen, msg, msglen * 8, digest);
    if (ret != 0) {
      printf("CryptHash failed, ret = %d\n", ret);
      free(msg);
      return false;
    }
    for (int k = 0; k < hashbytes; ++k) checksum = static_cast<uint8_t>(checksum + digest[k]);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);

  const double elapsed = (static_cast<double>(t1.tv_sec) + static_cast<double>(t1.tv_nsec) * 1e-9) -
                         (static_cast<double>(t0.tv_sec) + static_cast<double>(t0.tv_nsec) * 1e-9);
  const double total = static_cast<double>(msglen) * repeat;
  printf("Message length : %zu bytes\n", static_cast<size_t>(msglen));
  printf("Repeat         : %d\n", repeat);
  printf("Total data     : %.2f MB\n", total / 1000000);
  printf("Elapsed time   : %.6f s\n", elapsed);
  printf("Average speed  : %.2f MB/s\n", total / elapsed / 1000000);
  printf("Checksum       : %02x\n", checksum);
  putchar('\n');
  free(msg);
  return true;
}

}  // namespace

int speedTest(int hashbitlen) {
  puts("==== CryptHash Speed Test ====");
  printf("Digest length  : %d bits\n\n", hashbitlen);
  const bool short_ok = speedTestRun(hashbitlen, 1000, 1000000);
  const bool long_ok = speedTestRun(hashbitlen, 100000000, 10);
  return short_ok && long_ok ? 0 : 1;
}

#ifndef CRYPTHASH_TEST_HOOKS
// The exit status tells scripts whether any run failed.
int main() { return speedTest(8 * crypthash::kInstance.digest); }
#endif
