// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The unrolled permutation: pairs of 64-bit words with every loop over columns written out, in
// plain C++ (no vector intrinsics), and a byte-state kernel over it whose blocks are XORed in by
// chunks. Used by the unrolled libraries; the portable kernel of the streaming library
// (portable.h) runs the same permutation.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#endif
#include <stdint.h>
#include <string.h>

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/instances.h"
#include "../../definition/round.h"
#include "../bytes.h"

namespace crypthash::unrolled {

constexpr auto kRoundConstants64 = round_constants<uint64_t>();

// Sixteen lanes of two 64-bit words, word 0 the low half.
struct alignas(32) WordLanes {
  uint64_t w[16][2];
};

CRYPTHASH_ALWAYS_INLINE uint64_t load_word(const unsigned char *p) {
  return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24 |
         uint64_t{p[4]} << 32 | uint64_t{p[5]} << 40 | uint64_t{p[6]} << 48 | uint64_t{p[7]} << 56;
}

CRYPTHASH_ALWAYS_INLINE void store_word(unsigned char *p, uint64_t w) {
  p[0] = static_cast<unsigned char>(w);
  p[1] = static_cast<unsigned char>(w >> 8);
  p[2] = static_cast<unsigned char>(w >> 16);
  p[3] = static_cast<unsigned char>(w >> 24);
  p[4] = static_cast<unsigned char>(w >> 32);
  p[5] = static_cast<unsigned char>(w >> 40);
  p[6] = static_cast<unsigned char>(w >> 48);
  p[7] = static_cast<unsigned char>(w >> 56);
}

// S-box and linear layer on one word position; the two positions never mix.
template <int W>
CRYPTHASH_ALWAYS_INLINE void sbox_linear(const WordLanes &in, WordLanes &out) {
  uint64_t s[16], l[16];
  sbox_column(in.w[0][W], in.w[4][W], in.w[8][W], in.w[12][W], s[0], s[4], s[8], s[12]);
  sbox_column(in.w[1][W], in.w[5][W], in.w[9][W], in.w[13][W], s[1], s[5], s[9], s[13]);
  sbox_column(in.w[2][W], in.w[6][W], in.w[10][W], in.w[14][W], s[2], s[6], s[10], s[14]);
  sbox_column(in.w[3][W], in.w[7][W], in.w[11][W], in.w[15][W], s[3], s[7], s[11], s[15]);
  linear_layer(s, l);
  for (int i = 0; i < 16; ++i) out.w[i][W] = l[i];
}

// Right rotation of a 128-bit lane by an amount known only at run time.
CRYPTHASH_ALWAYS_INLINE void rotate_lane(const uint64_t (&in)[2], uint64_t (&out)[2], int n) {
  if (n == 0) {
    out[0] = in[0];
    out[1] = in[1];
  } else if (n < 64) {
    out[0] = (in[0] >> n) | (in[1] << (64 - n));
    out[1] = (in[1] >> n) | (in[0] << (64 - n));
  } else if (n == 64) {
    out[0] = in[1];
    out[1] = in[0];
  } else {
    out[0] = (in[1] >> (n - 64)) | (in[0] << (128 - n));
    out[1] = (in[0] >> (n - 64)) | (in[1] << (128 - n));
  }
}

// Counts of zero or less, or above the 24 constants, store the state back unchanged.
inline void permute(unsigned char *state, int rounds) {
  WordLanes lanes, linear, rotated;
  for (int k = 0; k < 16; ++k) {
    lanes.w[k][0] = load_word(state + 16 * k);
    lanes.w[k][1] = load_word(state + 16 * k + 8);
  }
  if (rounds > 0 && rounds <= kMaxRounds) {
    int amount[4] = {kRotation[0][0], kRotation[0][1], kRotation[0][2], kRotation[0][3]};
    for (int t = 0; t < rounds; ++t) {
      sbox_linear<0>(lanes, linear);
      sbox_linear<1>(lanes, linear);
      for (int row = 0; row < 4; ++row) {
        rotate_lane(linear.w[4 * row + 0], rotated.w[4 * row + 0], amount[0]);
        rotate_lane(linear.w[4 * row + 1], rotated.w[4 * row + 1], amount[1]);
        rotate_lane(linear.w[4 * row + 2], rotated.w[4 * row + 2], amount[2]);
        rotate_lane(linear.w[4 * row + 3], rotated.w[4 * row + 3], amount[3]);
      }
      rotated.w[15][0] ^= kRoundConstants64[t];
      memcpy(&lanes, &rotated, sizeof lanes);
      if (t + 1 < rounds) {
        const int32_t *next = kRotation[(t + 1) % 4];
        amount[0] = next[0];
        amount[1] = next[1];
        amount[2] = next[2];
        amount[3] = next[3];
      }
    }
  }
  for (int k = 0; k < 16; ++k) {
    store_word(state + 16 * k, lanes.w[k][0]);
    store_word(state + 16 * k + 8, lanes.w[k][1]);
  }
}

// state ^= block over `rate` bytes: 32-byte chunks (at most eight; AVX2 builds), then one 16-byte
// chunk (8-byte words where there is no SSE2), then single bytes. The state is 32-byte aligned.
CRYPTHASH_ALWAYS_INLINE void xor_block(unsigned char *state, const unsigned char *block, int rate) {
  int k = 0;
#if defined(__AVX2__)
  for (int chunk = 0; chunk < 8 && rate - k >= 32; ++chunk, k += 32) {
    __m256i *s = reinterpret_cast<__m256i *>(state + k);
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + k));
    _mm256_store_si256(s, _mm256_xor_si256(_mm256_load_si256(s), b));
  }
#endif
#if defined(__SSE2__)
  if (rate - k >= 16) {
    __m128i *s = reinterpret_cast<__m128i *>(state + k);
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k));
    _mm_store_si128(s, _mm_xor_si128(_mm_load_si128(s), b));
    k += 16;
  }
#else
  for (; rate - k >= 8; k += 8) {
    *reinterpret_cast<Bytes8 *>(state + k) ^= *reinterpret_cast<const Bytes8 *>(block + k);
  }
#endif
  for (; k < rate; ++k) state[k] ^= block[k];
}

// The state in memory, blocks XORed in by chunks, the unrolled permutation of the instance's rounds.
template <const Instance &I>
struct Kernel : ByteStateKernel<I> {
  using typename ByteStateKernel<I>::Lanes;
  static constexpr bool kAnyRate = true;
  CRYPTHASH_ALWAYS_INLINE static void absorb_bytes(Lanes &x, const unsigned char *block, int rate) {
    xor_block(x.bytes, block, rate);
  }
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    xor_block(x.bytes, block, I.rate);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) { unrolled::permute(x.bytes, I.rounds); }
};

}  // namespace crypthash::unrolled
