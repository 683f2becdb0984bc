// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* libcrypthash called from C with any int as the instance (tests/libcrypthash_c_calls.c). */
#ifndef LIBCRYPTHASH_C_CALLS_H
#define LIBCRYPTHASH_C_CALLS_H

#include <stddef.h>
#include <stdint.h>

#include "../../include/libcrypthash.h"

#ifdef __cplusplus
extern "C" {
#endif

int c_init(crypthash_hasher *h, int instance);
int c_hash(int instance, const void *data, uint64_t databitlen, unsigned char *out, uint64_t outbits);
const char *c_instance_name(int instance);
size_t c_digest_size(int instance);
size_t c_block_size(int instance);
int c_extendable(int instance);
size_t c_default_output_size(int instance);

#ifdef __cplusplus
}
#endif

#endif
