// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Optimized builds of the fixed-output instances on the register-resident round steps. The
// sixteen lanes stay in 128-bit vector values from the first block to the last; full blocks are
// XORed in straight from the caller's buffer and only the final partial block is copied, into a
// stack buffer. The rounds are expanded inline twice into the driver, in the loop over full
// blocks and in the final block, and each round branches on its index mod 4 into one of four
// straight rotation paths with the amounts as instruction constants. Nothing is allocated and
// puts is the only runtime routine called. Built once per fixed-output instance
// (CRYPTHASH_INSTANCE) for AVX; the driver is hash_sponge for the plain sponge and hash_Fsponge
// for the feed-forward sponge (CRYPTHASH_DRIVER).
#include <stdint.h>

#include "../kernels/simd128/kernel128.h"
#include "../kernels/simd128/round_loop.h"
#include "../platform/attributes.h"
#include "../definition/constants.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash_opt.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.fixed_output(), "the optimized form serves the fixed-output instances");

using Kernel = Kernel128<kInstance, RoundLoop>;
static_assert(kDriverChecksLength, "CryptHash leaves the length check to the driver");

}  // namespace

// Counts above the 24 constants leave the state as it was.
CRYPTHASH_EXPORT void permutation(unsigned char *state, uint32_t rounds) {
  Vec x[16];
  load_state(x, state);
  run_rounds(x, rounds <= kMaxRounds ? rounds : 0);
  store_state(state, x);
}

CRYPTHASH_EXPORT int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data,
                                      uint64_t databitlen, int /*hashbitlen*/,
                                      unsigned char *hashval) {
  return fixed_output_driver<Kernel, Staging::streamed>(hashlen, rate, data, databitlen, hashval);
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  return CRYPTHASH_DRIVER(hashbitlen / 8, kInstance.rate, data, databitlen, hashbitlen, hashval);
}
