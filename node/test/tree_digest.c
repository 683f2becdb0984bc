// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* The tests' reference for the tree instances: libcrypthash's tree hasher called directly, with
 * nothing of the Node.js package in between. Prints, for each file, the hex of the first
 * OUTPUT_BYTES bytes of its tree hash under the customization string (given in hex; "" for none),
 * one line each.
 *
 *   crypthash_node_tree_digest INSTANCE OUTPUT_BYTES CUSTOM_HEX FILE... */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "libcrypthash.h"

static int fail(const char *what, const char *detail) {
  fprintf(stderr, "crypthash_node_tree_digest: %s: %s\n", what, detail);
  return 1;
}

static int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int main(int argc, char **argv) {
  if (argc < 5) return fail("usage", "INSTANCE OUTPUT_BYTES CUSTOM_HEX FILE...");
  const int instance = crypthash_instance_by_name(argv[1]);
  if (instance < 0) return fail("no such instance", argv[1]);
  char *end = NULL;
  const unsigned long out_bytes = strtoul(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0') return fail("not a length", argv[2]);
  const size_t hex_length = strlen(argv[3]);
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX + 1];
  if (hex_length % 2 != 0 || hex_length / 2 > sizeof custom) return fail("bad customization", argv[3]);
  for (size_t i = 0; i < hex_length / 2; ++i) {
    const int hi = hex_value(argv[3][2 * i]), lo = hex_value(argv[3][2 * i + 1]);
    if (hi < 0 || lo < 0) return fail("bad customization", argv[3]);
    custom[i] = (unsigned char)(hi << 4 | lo);
  }
  unsigned char *out = malloc(out_bytes ? out_bytes : 1);
  if (out == NULL) return fail("out of memory", argv[2]);
  for (int f = 4; f < argc; ++f) {
    FILE *file = fopen(argv[f], "rb");
    if (file == NULL) return fail("cannot open", argv[f]);
    size_t size = 0, room = 1 << 16;
    unsigned char *data = malloc(room);
    for (size_t got; data != NULL && (got = fread(data + size, 1, room - size, file)) > 0;) {
      size += got;
      if (size == room) data = realloc(data, room *= 2);
    }
    fclose(file);
    if (data == NULL) return fail("out of memory", argv[f]);
    /* The whole file in one update: the hasher's own path for whole chunks. */
    crypthash_tree_hasher t;
    int rc = crypthash_tree_init(&t, (enum crypthash_instance)instance, custom, hex_length / 2);
    if (rc == CRYPTHASH_OK) rc = crypthash_tree_update(&t, data, size);
    if (rc == CRYPTHASH_OK) rc = crypthash_tree_final(&t, out, out_bytes);
    free(data);
    if (rc != CRYPTHASH_OK) return fail(argv[f], crypthash_strerror(rc));
    for (unsigned long i = 0; i < out_bytes; ++i) printf("%02x", out[i]);
    printf("\n");
  }
  free(out);
  return 0;
}
