// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Register-resident permutation and streaming feed-forward driver. The sixteen lanes live in
// 128-bit vector registers from the first block to the last, except that each round's lane
// rotation passes lanes 4 to 15 (columns 1 to 3) through a bank on the stack and back
// (kernels/simd128/bank_rounds.h); column 0 never leaves the registers. Full blocks are XORed in
// straight from the caller's buffer and only the final partial block is copied, into a stack
// buffer. Built once per feed-forward instance (CRYPTHASH_INSTANCE) and per processor level.
#include <stdint.h>
#include <string.h>

#include "../kernels/simd128/bank_rounds.h"
#include "../kernels/simd128/kernel128.h"
#include "../kernels/simd128/round128.h"
#include "../platform/attributes.h"
#include "../definition/constants.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash_opt.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.mode == Mode::feed_forward, "this driver is the feed-forward sponge");

using Kernel = Kernel128<kInstance, BankRounds>;
static_assert(kDriverChecksLength, "CryptHash leaves the length check to the driver");

}  // namespace

// Counts above the 24 constants leave the state as it was.
CRYPTHASH_EXPORT void permutation(unsigned char *state, uint32_t rounds) {
  Vec x[16];
  Regs128 bank;
  load_state(x, state);
  if (rounds > kMaxRounds) rounds = 0;
  for (uint32_t t = 0; t < rounds; ++t) bank_round(x, bank, t);
  store_state(state, x);
}

CRYPTHASH_EXPORT int hash_Fsponge(int hashlen, int rate, const unsigned char *data,
                                  uint64_t databitlen, int /*hashbitlen*/,
                                  unsigned char *hashval) {
  return fixed_output_driver<Kernel, Staging::streamed>(hashlen, rate, data, databitlen, hashval);
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  return hash_Fsponge(hashbitlen / 8, kInstance.rate, data, databitlen, hashbitlen, hashval);
}

#ifdef CRYPTHASH_TEST_HOOKS
// Test builds only: the rotation routine on a bank given as 256 bytes in register order.
extern "C" void crypthash_test_shiftrows_regs128(unsigned char *regs, uint32_t type) {
  Regs128 bank;
  memcpy(&bank, regs, sizeof bank);
  shiftrows_regs128(bank, type);
  memcpy(regs, &bank, sizeof bank);
}
#endif
