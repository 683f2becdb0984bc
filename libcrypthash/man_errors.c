// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* Prints the ERRORS section of libcrypthash(3) as roff: every error code the library has, with
 * its name and description as crypthash_error_name and crypthash_strerror give them, so that the
 * page lists what the library returns. */
#include <stdio.h>

#include "libcrypthash.h"

static void roff(const char *text) {
  for (; *text != '\0'; ++text) {
    if (*text == '-' || *text == '\\') putchar('\\');
    putchar(*text == '\\' ? 'e' : *text);
  }
}

int main(void) {
  for (int code = 0; crypthash_error_name(code) != NULL; ++code) {
    fputs(".TP\n.BR ", stdout);
    roff(crypthash_error_name(code));
    printf(" \" (%d)\"\n", code);
    roff(crypthash_strerror(code));
    fputs(".\n", stdout);
  }
  return ferror(stdout) ? 1 : 0;
}
