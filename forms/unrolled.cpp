// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Extendable output with the unrolled permutation: the padded-copy driver (padded heap copy,
// byte-wise squeeze) absorbing in 32/16/1-byte chunks, and the permutation on pairs of 64-bit
// words with every loop over columns written out. Built for AVX2, once per instance.
#include <stdint.h>

#include "../kernels/words64/unrolled_rounds.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

static_assert(kInstance.mode == Mode::extendable, "the unrolled form serves extendable output");

namespace {
using Kernel = unrolled::Kernel<kInstance>;
}

// Counts of zero or less, or above the 24 constants, store the state back unchanged.
CRYPTHASH_EXPORT void permutation(unsigned char *state, int rounds) {
  unrolled::permute(state, rounds);
}

// Any rate from 1 to 256; hashlen is not used.
CRYPTHASH_EXPORT int hash_sponge(int, int rate, const unsigned char *data, uint64_t databitlen,
                                 int hashbitlen, unsigned char *hashval) {
  return extendable_output<Kernel>(rate, data, databitlen, hashbitlen, hashval);
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  if (length_refused(hashbitlen)) return 1;
  return hash_sponge(0, kInstance.rate, data, databitlen, hashbitlen, hashval);
}
