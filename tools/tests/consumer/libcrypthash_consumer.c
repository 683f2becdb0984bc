// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* Hashes "abc" with libcrypthash in two updates and compares the start of the known digest. */
#include <stdio.h>
#include <string.h>

#include "libcrypthash.h"

/* Exit status 0 needs every hashing call to succeed and the digest's first 16 bytes to match. */
int main(void) {
  static const unsigned char want[16] = {0xc9, 0x43, 0x99, 0x06, 0xee, 0xd9, 0x96, 0x93,
                                         0x0e, 0x37, 0x3a, 0xe2, 0xf3, 0x47, 0xef, 0x1d};
  /* Room for the full digest: 768 bits / 8 = 96 bytes. */
  unsigned char digest[96];
  crypthash_hasher h;
  /* The chain stops at the first nonzero return, so no later call uses a hasher after a failed
     step. */
  if (crypthash_init(&h, CRYPTHASH_FSPONGE768) != 0 || crypthash_update(&h, "ab", 2) != 0 ||
      crypthash_update(&h, "c", 1) != 0 || crypthash_final(&h, digest, sizeof digest) != 0) {
    puts("libcrypthash refused a call");
    return 1;
  }
  if (memcmp(digest, want, sizeof want) != 0) {
    puts("wrong digest");
    return 1;
  }
  printf("libcrypthash %s (kernel %s): fsponge768 of abc verified\n", crypthash_version(), crypthash_kernel());
  return 0;
}
