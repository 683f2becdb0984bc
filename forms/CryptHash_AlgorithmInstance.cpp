// Reference permutation and drivers: plain loops over lane arrays, the message copied into a
// padded heap block. Built once per instance; the instance comes from CRYPTHASH_INSTANCE and the
// exported driver name from CRYPTHASH_DRIVER.
#include <stdint.h>

#include "../platform/export.h"
#include "../spec/constants.h"
#include "../spec/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

namespace {

// A 128-bit lane as two 64-bit words, word 0 the low half.
struct Lane {
  uint64_t w[2];
};

// 256 bytes: lane k is bytes 16k to 16k+15, row k div 4, column k mod 4.
struct State {
  Lane lane[16];
};

constexpr auto RCON = round_constants<uint64_t>();
const int32_t (&rhoY)[4][4] = kRotation;

uint64_t load_word(const unsigned char *p) {
  uint64_t w = 0;
  for (int m = 7; m >= 0; --m) w = (w << 8) | p[m];
  return w;
}

void store_word(unsigned char *p, uint64_t w) {
  for (int m = 0; m < 8; ++m) p[m] = static_cast<unsigned char>(w >> (8 * m));
}

Lane rotate_right(Lane in, int n) {
  if (n >= 64) {
    in = Lane{{in.w[1], in.w[0]}};
    n -= 64;
  }
  if (n == 0) return in;
  return Lane{{(in.w[0] >> n) | (in.w[1] << (64 - n)), (in.w[1] >> n) | (in.w[0] << (64 - n))}};
}

void round_function(State &s, int j) {
  State sbox, linear, rotated;
  for (int c = 0; c < 4; ++c) {
    for (int w = 0; w < 2; ++w) {
      const uint64_t x0 = s.lane[c].w[w], x1 = s.lane[c + 4].w[w];
      const uint64_t x2 = s.lane[c + 8].w[w], x3 = s.lane[c + 12].w[w];
      const uint64_t y1 = x0 ^ (x1 | x2);
      const uint64_t y3 = x1 ^ (x2 & x3);
      const uint64_t y0 = x3 ^ (x0 & y3);
      const uint64_t y2 = x2 ^ (x3 & y1);
      sbox.lane[c].w[w] = y0;
      sbox.lane[c + 4].w[w] = y1;
      sbox.lane[c + 8].w[w] = y2;
      sbox.lane[c + 12].w[w] = y3;
    }
  }
  for (int i = 0; i < 16; ++i) {
    linear.lane[i] = Lane{{0, 0}};
    for (int k = 0; k < 16; ++k) {
      if (kLinearTerms[i] >> k & 1) {
        linear.lane[i].w[0] ^= sbox.lane[k].w[0];
        linear.lane[i].w[1] ^= sbox.lane[k].w[1];
      }
    }
  }
  for (int i = 0; i < 16; ++i) rotated.lane[i] = rotate_right(linear.lane[i], rhoY[j % 4][i % 4]);
  rotated.lane[15].w[0] ^= RCON[j];
  s = rotated;
}

}  // namespace

// Counts above the 24 constants leave the state as it was, like counts of zero or less.
CRYPTHASH_EXPORT void permutation(unsigned char *state, int rounds) {
  State s;
  for (int k = 0; k < 16; ++k) {
    s.lane[k].w[0] = load_word(state + 16 * k);
    s.lane[k].w[1] = load_word(state + 16 * k + 8);
  }
  if (rounds <= kMaxRounds) {
    for (int j = 0; j < rounds; ++j) round_function(s, j);
  }
  for (int k = 0; k < 16; ++k) {
    store_word(state + 16 * k, s.lane[k].w[0]);
    store_word(state + 16 * k + 8, s.lane[k].w[1]);
  }
}

namespace {

// The state in memory, permuted by the reference permutation; blocks of any rate are XORed in
// byte by byte.
struct Kernel : ByteStateKernel<kInstance> {
  [[maybe_unused]] static constexpr bool kAnyRate = true;
  static void permute(Lanes &x) { permutation(x.bytes, kInstance.rounds); }
};

}  // namespace

// Fixed output: the (rate, digest length) pair is checked first, with the refusal line.
// Extendable output: any rate from 1 to 256.
CRYPTHASH_EXPORT int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data,
                                      uint64_t databitlen, int hashbitlen,
                                      unsigned char *hashval) {
  if constexpr (kInstance.mode == Mode::extendable) {
    return extendable_output<Kernel>(rate, data, databitlen, hashbitlen, hashval);
  } else {
    return fixed_output_driver<Kernel, Staging::padded_copy>(hashlen, rate, data, databitlen,
                                                             hashval);
  }
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  const int hashlen = kInstance.fixed_output() ? hashbitlen / 8 : 0;
  return CRYPTHASH_DRIVER(hashlen, kInstance.rate, data, databitlen, hashbitlen, hashval);
}
