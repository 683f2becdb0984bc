// SPDX-FileCopyrightText: 2027 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// N states at once, interleaved word by word: vector j holds word j (state bytes 8j to 8j + 7) of
// every state, state s in element s. The S-box and the linear layer are then the definition's own
// on whole vectors, a lane rotation is four shifts by constants and two ORs, with no shuffle, and
// the rotation by whole words is a renaming. Loading one block of each state is an N x N
// transpose of 64-bit words.
//
// Written with the compiler's vector types (GCC and clang), so one source serves four states in
// 256-bit vectors (AVX2) and two in 128-bit ones. A kernel of sponge/driver.h whose Lanes are the
// N states and whose Blocks are the addresses of one block of each, as Kernel512x4's.
#pragma once

#include <stdint.h>
#include <string.h>

#include <utility>

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/instances.h"
#include "../../definition/round.h"

namespace crypthash::interleaved {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "state words are little-endian");

// Loops over words and states are unrolled completely, so that every index is a constant.
#define CRYPTHASH_INTERLEAVED_UNROLLED _Pragma("GCC unroll 32")

template <int N>
struct WordsOf {
  static_assert(N == 2 || N == 4, "two or four states");
  typedef uint64_t Vec __attribute__((vector_size(8 * N)));
};

// Right rotation of the 128-bit lanes (lo, hi) by Amount, a constant.
template <int Amount, class Vec>
CRYPTHASH_ALWAYS_INLINE void rotate_lane(Vec &lo, Vec &hi) {
  static_assert(Amount >= 0 && Amount < 128, "rotation amount out of range");
  constexpr int n = Amount % 64;
  Vec a = lo, b = hi;
  if constexpr (Amount >= 64) {
    a = hi;
    b = lo;
  }
  if constexpr (n != 0) {
    const Vec r = (a >> n) | (b << (64 - n));
    b = (b >> n) | (a << (64 - n));
    a = r;
  }
  lo = a;
  hi = b;
}

// v[s] holds N consecutive words of state s; afterwards v[i] holds the i-th of them of every
// state. An N x N transpose of words, which the same steps undo.
template <class Vec>
CRYPTHASH_ALWAYS_INLINE void transpose(Vec (&v)[2]) {
  const Vec a = v[0], b = v[1];
  v[0] = __builtin_shufflevector(a, b, 0, 2);
  v[1] = __builtin_shufflevector(a, b, 1, 3);
}
template <class Vec>
CRYPTHASH_ALWAYS_INLINE void transpose(Vec (&v)[4]) {
  const Vec t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6);
  const Vec t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7);
  const Vec t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6);
  const Vec t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
  v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  v[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  v[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

template <const Instance &I, int N>
struct KernelInterleaved {
  using Vec = typename WordsOf<N>::Vec;
  static constexpr Instance kInstance = I;
  static constexpr int kStates = N;
  static_assert(I.rate % 8 == 0 && I.rate > 0 && I.rate < 256, "the rate is whole 64-bit words");
  static_assert(I.rounds % 4 == 0 && I.rounds <= kMaxRounds, "whole passes of four rounds");

  struct Lanes {
    Vec w[32];
  };

  // The addresses of one block of each state; += steps all of them.
  struct Blocks {
    const unsigned char *at[N];

    CRYPTHASH_ALWAYS_INLINE Blocks &operator+=(int bytes) {
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (auto &p : at) p += bytes;
      return *this;
    }
  };

  // ---- One round ----

  // The S-box and the linear layer of word position W (0 or 1) of the lanes: the two positions
  // never mix.
  template <int W>
  CRYPTHASH_ALWAYS_INLINE static void sbox_linear(const Lanes &x, Vec (&out)[16]) {
    Vec s[16];
    sbox_column(x.w[0 + W], x.w[8 + W], x.w[16 + W], x.w[24 + W], s[0], s[4], s[8], s[12]);
    sbox_column(x.w[2 + W], x.w[10 + W], x.w[18 + W], x.w[26 + W], s[1], s[5], s[9], s[13]);
    sbox_column(x.w[4 + W], x.w[12 + W], x.w[20 + W], x.w[28 + W], s[2], s[6], s[10], s[14]);
    sbox_column(x.w[6 + W], x.w[14 + W], x.w[22 + W], x.w[30 + W], s[3], s[7], s[11], s[15]);
    linear_layer(s, out);
  }

  template <int Row, size_t... K>
  CRYPTHASH_ALWAYS_INLINE static void rotate(Vec (&lo)[16], Vec (&hi)[16], Lanes &x,
                                             std::index_sequence<K...>) {
    ((rotate_lane<kRotation[Row][K % 4]>(lo[K], hi[K]), x.w[2 * K] = lo[K], x.w[2 * K + 1] = hi[K]),
     ...);
  }

  // One round whose round index mod 4 is Row, with its constant into word 0 of lane 15.
  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static void round(Lanes &x, uint64_t constant) {
    Vec lo[16], hi[16];
    sbox_linear<0>(x, lo);
    sbox_linear<1>(x, hi);
    rotate<Row>(lo, hi, x, std::make_index_sequence<16>());
    x.w[30] ^= constant;
  }

  // ---- The kernel interface of sponge/driver.h ----

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &x) {
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (Vec &v : x.w) v = Vec{};
  }

  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) {
    for (int j = 0; j < I.rounds; j += 4) {
      round<0>(x, kRoundConstants[j]);
      round<1>(x, kRoundConstants[j + 1]);
      round<2>(x, kRoundConstants[j + 2]);
      round<3>(x, kRoundConstants[j + 3]);
    }
  }

  // XORs the block at blocks.at[s] (exactly rate bytes read) into state s: N words of each state
  // at a time, transposed, then the words left over one by one.
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const Blocks &blocks) {
    constexpr int kWords = I.rate / 8;
    int j = 0;
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (; j + N <= kWords; j += N) {
      Vec v[N];
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int s = 0; s < N; ++s) memcpy(&v[s], blocks.at[s] + 8 * j, sizeof(Vec));
      transpose(v);
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int i = 0; i < N; ++i) x.w[j + i] ^= v[i];
    }
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (; j < kWords; ++j) {
      Vec v;
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int s = 0; s < N; ++s) {
        uint64_t word;
        memcpy(&word, blocks.at[s] + 8 * j, 8);
        v[s] = word;
      }
      x.w[j] ^= v;
    }
  }

  // The capacity, words rate / 8 to 31 (the rate is whole words).
  struct Capacity {
    static constexpr int kFirst = I.rate / 8;
    Vec saved[32 - kFirst];

    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &x) {
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int j = kFirst; j < 32; ++j) saved[j - kFirst] = x.w[j];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &x) const {
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int j = kFirst; j < 32; ++j) x.w[j] ^= saved[j - kFirst];
    }
  };

  // 0x80 into state byte rate, the low byte of word rate / 8, of every state, or of the states
  // whose bits are set in `states`.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &x) { x.w[I.rate / 8] ^= 0x80; }
  CRYPTHASH_ALWAYS_INLINE static void mark_last_blocks(Lanes &x, unsigned states) {
    Vec mark{};
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (int s = 0; s < N; ++s) mark[s] = (states >> s & 1) * uint64_t{0x80};
    x.w[I.rate / 8] ^= mark;
  }

  // State s from / to its 256 bytes at states[s].
  CRYPTHASH_ALWAYS_INLINE static void load_states(Lanes &x,
                                                  const unsigned char *const (&states)[N]) {
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (int j = 0; j < 32; j += N) {
      Vec v[N];
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int s = 0; s < N; ++s) memcpy(&v[s], states[s] + 8 * j, sizeof(Vec));
      transpose(v);
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int i = 0; i < N; ++i) x.w[j + i] = v[i];
    }
  }
  CRYPTHASH_ALWAYS_INLINE static void store_states(unsigned char *const (&states)[N],
                                                   const Lanes &x) {
    CRYPTHASH_INTERLEAVED_UNROLLED
    for (int j = 0; j < 32; j += N) {
      Vec v[N];
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int i = 0; i < N; ++i) v[i] = x.w[j + i];
      transpose(v);
      CRYPTHASH_INTERLEAVED_UNROLLED
      for (int s = 0; s < N; ++s) memcpy(states[s] + 8 * j, &v[s], sizeof(Vec));
    }
  }
};

}  // namespace crypthash::interleaved
