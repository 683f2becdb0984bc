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
#include "../platform/export.h"
#include "../spec/constants.h"
#include "../spec/instances.h"
#include "../sponge/driver.h"
#define CRYPTHASH_UNSIGNED_ROUNDS
#include "../include/crypthash.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.fixed_output(), "the optimized form serves the fixed-output instances");

constexpr auto RCON = round_constants<uint8_t>();

// Round t: S-box and linear layer, the rotation of row t mod 4 in one of four straight paths,
// then the round constant into lane 15.
CRYPTHASH_ALWAYS_INLINE void round(Vec (&x)[16], uint64_t t) {
  sbox_layer(x);
  linear_layer(x);
  switch (t % 4) {
    case 0: rotate_columns<0>(x); break;
    case 1: rotate_columns<1>(x); break;
    case 2: rotate_columns<2>(x); break;
    default: rotate_columns<3>(x); break;
  }
  x[15] = add_round_constant(x[15], RCON[static_cast<int>(t)]);
}

// Rounds 0 to rounds - 1; the caller keeps rounds within the 24 constants.
CRYPTHASH_ALWAYS_INLINE void run_rounds(Vec (&x)[16], uint64_t rounds) {
  for (uint64_t t = 0; t < rounds; ++t) round(x, t);
}

struct RoundLoop {
  template <int Rounds>
  CRYPTHASH_ALWAYS_INLINE static void run(Vec (&x)[16]) { run_rounds(x, Rounds); }
};

using Kernel = Kernel128<kInstance, RoundLoop>;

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
