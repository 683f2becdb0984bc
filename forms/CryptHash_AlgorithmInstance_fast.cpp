// Register-resident permutation and streaming feed-forward driver. The sixteen lanes stay in
// 128-bit vector registers for the whole hash; full blocks are XORed in straight from the
// caller's buffer and only the final partial block is copied, into a stack buffer. Built once
// per feed-forward instance (CRYPTHASH_INSTANCE) and per processor level.
#include <stdint.h>
#include <string.h>

#include "../kernels/simd128/kernel128.h"
#include "../kernels/simd128/round128.h"
#include "../platform/export.h"
#include "../spec/constants.h"
#include "../spec/instances.h"
#include "../sponge/driver.h"
#define CRYPTHASH_UNSIGNED_ROUNDS
#include "../include/crypthash.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.mode == Mode::feed_forward, "this driver is the feed-forward sponge");

constexpr auto RCON = round_constants<uint8_t>();

// The bank through which the rotation routine reads and writes the lanes, in register order.
struct alignas(64) Regs128 {
  Vec r[16];
};

// The lane rotation of one round: type = round index mod 4 selects the amounts (types 0, 1 and
// 2 rows 0 to 2, every other value row 3). Registers 4 to 15 are rotated in place; column 0,
// registers 0 to 3, is never touched. A routine of its own, never inlined or specialised for a
// constant type. Its loads are kept inside each path (no hoisting above the switch), where they
// fold into the shift and exchange instructions and the routine needs only two vector registers,
// so the caller keeps its other values in registers across the call.
__attribute__((noinline, noclone, optimize("no-code-hoisting")))
void shiftrows_regs128(Regs128 &regs, uint32_t type) {
  switch (type) {
    case 0: rotate_columns<0>(regs.r); break;
    case 1: rotate_columns<1>(regs.r); break;
    case 2: rotate_columns<2>(regs.r); break;
    default: rotate_columns<3>(regs.r); break;
  }
}

// Round t on the lanes in x. Columns 1 to 3 pass through the bank for the rotation; column 0
// stays in registers.
CRYPTHASH_ALWAYS_INLINE void round(Vec (&x)[16], Regs128 &bank, uint32_t t) {
  sbox_layer(x);
  linear_layer(x);
  CRYPTHASH_UNROLLED
  for (int i = 4; i < 16; ++i) bank.r[i] = x[i];
  shiftrows_regs128(bank, t & 3);
  CRYPTHASH_UNROLLED
  for (int i = 4; i < 16; ++i) x[i] = bank.r[i];
  x[15] = add_round_constant(x[15], RCON[t]);
}

// The rounds of a hash permutation, four per pass.
struct BankRounds {
  template <int Rounds>
  CRYPTHASH_ALWAYS_INLINE static void run(Vec (&x)[16]) {
    static_assert(Rounds % 4 == 0, "passes of four rounds");
    Regs128 bank;
    for (uint32_t t = 0; t < Rounds; t += 4) {
      round(x, bank, t);
      round(x, bank, t + 1);
      round(x, bank, t + 2);
      round(x, bank, t + 3);
    }
  }
};

using Kernel = Kernel128<kInstance, BankRounds>;

}  // namespace

// Counts above the 24 constants leave the state as it was.
CRYPTHASH_EXPORT void permutation(unsigned char *state, uint32_t rounds) {
  Vec x[16];
  Regs128 bank;
  load_state(x, state);
  if (rounds > kMaxRounds) rounds = 0;
  for (uint32_t t = 0; t < rounds; ++t) round(x, bank, t);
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
