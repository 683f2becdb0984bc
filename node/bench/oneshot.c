// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* The C side of the Node.js benchmark: nanoseconds per one-shot call of libcrypthash on a kernel
 * and of OpenSSL's SHA-512 (EVP_Digest), the median of five rounds of at least 50 ms each, for
 * each length given. Prints one JSON object, which bench.js reads.
 *
 *   crypthash_node_oneshot INSTANCE KERNEL LENGTH... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <openssl/evp.h>

#include "libcrypthash.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

static int compare(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

typedef int (*Call)(const unsigned char *data, size_t bytes, unsigned char *out, const void *arg);

static int call_crypthash(const unsigned char *data, size_t bytes, unsigned char *out,
                          const void *arg) {
  const int instance = *(const int *)arg;
  const size_t digest = crypthash_digest_size(instance);
  return crypthash_hash(instance, data, (uint64_t)bytes * 8, out, digest ? digest * 8 : 512);
}

static int call_sha512(const unsigned char *data, size_t bytes, unsigned char *out, const void *arg) {
  (void)arg;
  return EVP_Digest(data, bytes, out, NULL, EVP_sha512(), NULL) == 1 ? 0 : 1;
}

static double time_call(Call call, const void *arg, const unsigned char *data, size_t bytes) {
  unsigned char out[128];
  double rounds[5];
  for (int r = 0; r < 5; ++r) {
    long calls = 0;
    const double start = now();
    double elapsed;
    do {
      for (int i = 0; i < 16; ++i) {
        if (call(data, bytes, out, arg) != 0) {
          fprintf(stderr, "crypthash_node_oneshot: a call failed\n");
          exit(1);
        }
      }
      calls += 16;
      elapsed = now() - start;
    } while (elapsed < 0.05);
    rounds[r] = elapsed / calls * 1e9;
  }
  qsort(rounds, 5, sizeof rounds[0], compare);
  return rounds[2];
}

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s INSTANCE KERNEL LENGTH...\n", argv[0]);
    return 2;
  }
  const int instance = crypthash_instance_by_name(argv[1]);
  if (instance < 0 || crypthash_use_kernel(argv[2]) != CRYPTHASH_OK) {
    fprintf(stderr, "%s: unknown instance %s, or kernel %s not usable here\n", argv[0], argv[1],
            argv[2]);
    return 2;
  }
  printf("{");
  for (int a = 3; a < argc; ++a) {
    const size_t bytes = strtoull(argv[a], NULL, 10);
    unsigned char *data = malloc(bytes ? bytes : 1);
    if (data == NULL) return 1;
    for (size_t i = 0; i < bytes; ++i) data[i] = (unsigned char)(i * 7);
    printf("%s\"%zu\": {\"crypthash\": %.1f, \"sha512\": %.1f}", a > 3 ? ", " : "", bytes,
           time_call(call_crypthash, &instance, data, bytes), time_call(call_sha512, NULL, data, bytes));
    free(data);
  }
  printf("}\n");
  return 0;
}
