// Register-resident permutation and streaming feed-forward driver. The sixteen lanes stay in
// 128-bit vector registers for the whole hash; full blocks are XORed in straight from the
// caller's buffer and only the final partial block is copied, into a stack buffer. Built once
// per feed-forward instance (CRYPTHASH_INSTANCE) and per processor level.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "../common/constants.h"
#include "../common/export.h"
#include "../common/instances.h"
#include "../common/sponge.h"
#include "round128.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.mode == Mode::feed_forward, "this driver is the feed-forward sponge");

constexpr int RATE = kInstance.rate;
constexpr int DIGEST = kInstance.digest;
constexpr uint32_t ROUNDS = kInstance.rounds;
static_assert(kInstance.digest_offset() % 16 == 0, "the digest is whole lanes");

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

// Rounds 0 to rounds - 1.
CRYPTHASH_ALWAYS_INLINE void run_rounds(Vec (&x)[16], Regs128 &bank, uint32_t rounds) {
  for (uint32_t t = 0; t < rounds; ++t) round(x, bank, t);
}

// The rounds of a hash permutation, four per pass.
CRYPTHASH_ALWAYS_INLINE void run_hash_rounds(Vec (&x)[16], Regs128 &bank) {
  static_assert(ROUNDS % 4 == 0, "passes of four rounds");
  for (uint32_t t = 0; t < ROUNDS; t += 4) {
    round(x, bank, t);
    round(x, bank, t + 1);
    round(x, bank, t + 2);
    round(x, bank, t + 3);
  }
}

// One permutation with the feed-forward of the capacity around it.
CRYPTHASH_ALWAYS_INLINE void permute_feed_forward(Vec (&x)[16], Regs128 &bank) {
  Capacity<RATE> capacity;
  capacity.save(x);
  run_hash_rounds(x, bank);
  capacity.feed_forward(x);
}

// Zeroes the final-block buffer with 16-byte stores and an 8-byte one. Left to itself the
// compiler clears it with 512-bit stores in the AVX-512 build, and a 512-bit instruction can
// move the core to a lower clock for a while after it.
CRYPTHASH_ALWAYS_INLINE void clear(unsigned char (&buffer)[RATE]) {
  static_assert(RATE % 8 == 0, "the rate is whole 8-byte words");
  CRYPTHASH_UNROLLED
  for (int k = 0; k < RATE / 16; ++k) store(buffer + 16 * k, zero());
  if constexpr (RATE % 16 != 0) _mm_storel_epi64(reinterpret_cast<Vec *>(buffer + RATE - 8), zero());
}

constexpr const char kRefusal[] = "Invalid rate or hash length";

}  // namespace

CRYPTHASH_EXPORT void permutation(unsigned char *state, uint32_t rounds);
CRYPTHASH_EXPORT int hash_Fsponge(int hashlen, int rate, const unsigned char *data,
                                  uint64_t databitlen, int hashbitlen, unsigned char *hashval);

// Counts above the 24 constants leave the state as it was.
void permutation(unsigned char *state, uint32_t rounds) {
  Vec x[16];
  Regs128 bank;
  load_state(x, state);
  run_rounds(x, bank, rounds <= kMaxRounds ? rounds : 0);
  store_state(state, x);
}

int hash_Fsponge(int hashlen, int rate, const unsigned char *data, uint64_t databitlen,
                 int /*hashbitlen*/, unsigned char *hashval) {
  if (rate != RATE || hashlen != DIGEST) {
    puts(kRefusal);
    return 1;
  }
  if (hashval == nullptr || (data == nullptr && databitlen != 0)) return 1;

  const uint64_t block_bits = 8 * static_cast<uint64_t>(RATE);
  const uint64_t nblocks = databitlen / block_bits;
  const uint64_t rem = databitlen - nblocks * block_bits;

  Vec x[16];
  CRYPTHASH_UNROLLED
  for (Vec &lane : x) lane = zero();
  Regs128 bank;

  // Full blocks, straight from the caller's buffer.
  const unsigned char *block = data;
  for (uint64_t i = 0; i < nblocks; ++i, block += RATE) {
    absorb_block<RATE>(x, block);
    permute_feed_forward(x, bank);
  }

  // The final block: the rem div 8 whole bytes left, the pad byte, zeros; it always has room for
  // the pad byte since rem < 8 x RATE. A NULL data only gets here with nothing to read.
  alignas(16) unsigned char last[RATE];
  clear(last);
  const size_t whole = static_cast<size_t>(rem / 8);
  if (whole > 0) memcpy(last, block, whole);
  last[whole] = pad_byte(block + whole, rem);
  absorb_block<RATE>(x, last);
  mark_last_block<RATE>(x);
  permute_feed_forward(x, bank);

  // The digest is the last DIGEST bytes of the state, whole lanes.
  constexpr int first = kInstance.digest_offset() / 16;
  CRYPTHASH_UNROLLED
  for (int k = first; k < 16; ++k) store(hashval + 16 * (k - first), x[reg(k)]);
  return 0;
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  return hash_Fsponge(hashbitlen / 8, RATE, data, databitlen, hashbitlen, hashval);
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
