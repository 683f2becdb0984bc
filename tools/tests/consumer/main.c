// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* Hashes "abc" with the library it links and compares the start of the known digest. */
#include <stdio.h>
#include <string.h>

#include "crypthash.h"

int main(void) {
  static const unsigned char want[16] = {0xc9, 0x43, 0x99, 0x06, 0xee, 0xd9, 0x96, 0x93,
                                         0x0e, 0x37, 0x3a, 0xe2, 0xf3, 0x47, 0xef, 0x1d};
  unsigned char digest[96];
  if (CryptHash(768, (const unsigned char *)"abc", 24, digest) != 0) {
    puts("CryptHash failed");
    return 1;
  }
  if (memcmp(digest, want, sizeof want) != 0) {
    puts("wrong digest");
    return 1;
  }
  puts("fsponge768 of abc verified");
  return 0;
}
