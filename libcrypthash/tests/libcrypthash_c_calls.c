// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* Calls only a C caller can make: an instance argument that is no value of the enum (C converts
 * any int to it; in C++ that conversion is undefined), for the refusal tests. */
#include "../../include/libcrypthash.h"
#include "libcrypthash_c_calls.h"

int c_init(crypthash_hasher *h, int instance) { return crypthash_init(h, instance); }

int c_hash(int instance, const void *data, uint64_t databitlen, unsigned char *out, uint64_t outbits) {
  return crypthash_hash(instance, data, databitlen, out, outbits);
}

const char *c_instance_name(int instance) { return crypthash_instance_name(instance); }
size_t c_digest_size(int instance) { return crypthash_digest_size(instance); }
size_t c_block_size(int instance) { return crypthash_block_size(instance); }
int c_extendable(int instance) { return crypthash_extendable(instance); }
size_t c_default_output_size(int instance) { return crypthash_default_output_size(instance); }
