// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The 256-bit vector permutation: the state on eight AVX2 vectors, two lanes per vector, its
// rounds unrolled into straight-line code, and a kernel of the sponge driver over it that keeps the
// state in memory between blocks. Two ways to rotate the lanes (Rotations below): the vector
// form's, and one with fewer instructions for libcrypthash.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include <utility>

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/instances.h"
#include "../bytes.h"

namespace crypthash::simd256 {


// How the lanes rotate.
//   variable_shifts  every vector by two variable shifts of itself and of its word-exchanged
//                    copy, column 0 put back by a blend after it (the vector form's routine).
//   fewest           column 0 shifted left by 64, which AVX2's variable shifts make zero, so it
//                    needs no blend; the rounds of rotation row 3, whose amounts are whole bytes,
//                    one byte shuffle per vector: 1.08x-1.11x faster on Zen 3.
enum class Rotations { variable_shifts, fewest };

// ---- Constant tables --------------------------------------------------------------------------
// One 32-byte vector per entry, aligned so that every instruction can take it as a memory operand.
struct alignas(32) Vec4 {
  uint64_t e[4];
};

// K_j = (0, 0, kRoundConstants[j], 0): the constant lands in word 0 of the high half of V[3][1], lane 15.
struct RoundConstantVectors {
  Vec4 k[kMaxRounds];
};

constexpr RoundConstantVectors make_round_constants() {
  RoundConstantVectors t{};
  for (int j = 0; j < kMaxRounds; ++j) t.k[j] = Vec4{{0, 0, kRoundConstants[j], 0}};
  return t;
}

// Per row of the rotation table (round index mod 4) and per kind of state vector (p = 0 holds
// columns 0 and 2, p = 1 columns 1 and 3): the right- and left-shift counts of its two halves.
// Column 0 is never rotated: its left count is `column0_left`, 0 when a blend restores its half
// and 64 when the shift clears the bits that would otherwise enter it.
struct ShiftCountVectors {
  Vec4 right[4][2];
  Vec4 left[4][2];
};

constexpr ShiftCountVectors make_shift_counts(uint64_t column0_left) {
  ShiftCountVectors t{};
  for (int row = 0; row < 4; ++row) {
    for (int p = 0; p < 2; ++p) {
      const int low = kRotation[row][p] % 64, high = kRotation[row][p + 2] % 64;
      const uint64_t left_low = low == 0 ? column0_left : 64 - low;
      t.right[row][p] = Vec4{{uint64_t(low), uint64_t(low), uint64_t(high), uint64_t(high)}};
      t.left[row][p] = Vec4{{left_low, left_low, uint64_t(64 - high), uint64_t(64 - high)}};
    }
  }
  return t;
}

inline constexpr RoundConstantVectors K = make_round_constants();
template <Rotations R>
inline constexpr ShiftCountVectors kShift = make_shift_counts(R == Rotations::fewest ? 64 : 0);

// The byte shuffle of rotation row 3 for each kind of state vector: byte i of a half takes byte
// i + n / 8 (mod 16) of the same half.
struct alignas(32) ByteShuffleVectors {
  uint8_t b[2][32];
};
constexpr ByteShuffleVectors make_row3_byte_shuffles() {
  ByteShuffleVectors t{};
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < 32; ++i) {
      const int column = p + 2 * (i / 16);
      t.b[p][i] = static_cast<uint8_t>((i % 16 + kRotation[3][column] / 8) % 16);
    }
  }
  return t;
}
inline constexpr ByteShuffleVectors kRow3Bytes = make_row3_byte_shuffles();
static_assert(kRotation[3][0] % 8 == 0 && kRotation[3][1] % 8 == 0 && kRotation[3][2] % 8 == 0 &&
                  kRotation[3][3] % 8 == 0,
              "rotation row 3 rotates by whole bytes");

// The high half (columns 2 and 3) exchanges its words before the shifts when its amount is 64
// or more; the low half (columns 0 and 1) never does.
constexpr bool high_half_exchanges(int row, int p) { return kRotation[row][p + 2] >= 64; }
static_assert(kRotation[0][0] == 0 && kRotation[1][0] == 0 && kRotation[2][0] == 0 &&
                  kRotation[3][0] == 0,
              "column 0 is never rotated");
static_assert(kRotation[0][1] < 64 && kRotation[1][1] < 64 && kRotation[2][1] < 64 &&
                  kRotation[3][1] < 64,
              "column 1 rotates by less than 64");

// ---- AVX2 helpers -----------------------------------------------------------------------------
using V = __m256i;

CRYPTHASH_ALWAYS_INLINE V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
CRYPTHASH_ALWAYS_INLINE V and_(V a, V b) { return _mm256_and_si256(a, b); }
CRYPTHASH_ALWAYS_INLINE V or_(V a, V b) { return _mm256_or_si256(a, b); }
// Operations whose second operand is a constant table entry, written so that the entry stays a
// memory operand: the compiler could otherwise keep reused count vectors in registers, beyond the
// eleven the rounds work in.
CRYPTHASH_ALWAYS_INLINE V xor_mem(V a, const Vec4 &c) {
  V r;
  __asm__("vpxor %2, %1, %0" : "=x"(r) : "x"(a), "m"(c));
  return r;
}
CRYPTHASH_ALWAYS_INLINE V shift_right_mem(V a, const Vec4 &c) {
  V r;
  __asm__("vpsrlvq %2, %1, %0" : "=x"(r) : "x"(a), "m"(c));
  return r;
}
CRYPTHASH_ALWAYS_INLINE V shift_left_mem(V a, const Vec4 &c) {
  V r;
  __asm__("vpsllvq %2, %1, %0" : "=x"(r) : "x"(a), "m"(c));
  return r;
}
CRYPTHASH_ALWAYS_INLINE V shuffle_bytes_mem(V a, const uint8_t (&control)[32]) {
  V r;
  __asm__("vpshufb %2, %1, %0" : "=x"(r) : "x"(a), "m"(control));
  return r;
}
// The two halves exchanged.
CRYPTHASH_ALWAYS_INLINE V swap_halves(V v) { return _mm256_permute2x128_si256(v, v, 0x01); }
// The two words of each half exchanged.
CRYPTHASH_ALWAYS_INLINE V swap_words(V v) { return _mm256_shuffle_epi32(v, 0x4E); }
template <int Mask>
CRYPTHASH_ALWAYS_INLINE V blend(V a, V b) { return _mm256_blend_epi32(a, b, Mask); }
CRYPTHASH_ALWAYS_INLINE V loadu(const unsigned char *p) {
  return _mm256_loadu_si256(reinterpret_cast<const V *>(p));
}
CRYPTHASH_ALWAYS_INLINE void storeu(unsigned char *p, V v) {
  _mm256_storeu_si256(reinterpret_cast<V *>(p), v);
}

// ---- The round --------------------------------------------------------------------------------
// The state as V[r][p]: row r, p = 0 holding lanes 4r and 4r+2, p = 1 lanes 4r+1 and 4r+3.
struct Rows {
  V v[4][2];
};

// The S-box on two columns at once, in the order y3, y1, y0, y2.
CRYPTHASH_ALWAYS_INLINE void sbox(V &x0, V &x1, V &x2, V &x3) {
  const V y3 = xor_(x1, and_(x2, x3));
  const V y1 = xor_(x0, or_(x1, x2));
  const V y0 = xor_(x3, and_(x0, y3));
  const V y2 = xor_(x2, and_(x3, y1));
  x0 = y0;
  x1 = y1;
  x2 = y2;
  x3 = y3;
}

// The linear layer in 19 XORs and 8 half exchanges; t[r][p] holds S-box output lanes
// 4r + p and 4r + p + 2.
CRYPTHASH_ALWAYS_INLINE void linear(Rows &s) {
  V(&t)[4][2] = s.v;
  const V x0 = xor_(t[0][0], t[0][1]), x1 = xor_(t[1][0], t[1][1]);
  const V x2 = xor_(t[2][0], t[2][1]), x3 = xor_(t[3][0], t[3][1]);
  const V y = xor_(t[0][1], t[3][1]);
  const V z0 = xor_(t[3][1], swap_halves(x0));
  const V z1 = xor_(y, swap_halves(x1));
  const V z2 = xor_(t[1][1], swap_halves(x2));
  const V z3 = xor_(t[2][1], swap_halves(x3));
  const V u0 = xor_(x2, z0);
  const V u1 = xor_(xor_(x3, x2), z1);
  const V u2 = xor_(xor_(x0, x3), z2);
  const V u3 = xor_(x1, z3);
  t[0][0] = u0, t[0][1] = xor_(z0, swap_halves(u0));
  t[1][0] = u1, t[1][1] = xor_(z1, swap_halves(u1));
  t[2][0] = u2, t[2][1] = xor_(z2, swap_halves(u2));
  t[3][0] = u3, t[3][1] = xor_(z3, swap_halves(u3));
}

// Rotates both halves of a state vector of kind P right by their amounts in row Row. A right
// rotation of a 128-bit lane by n < 64 is (v >> n) | (words exchanged << (64 - n)) per word;
// for n > 64 the words exchange first, which swaps the roles of v and t in that half.
template <int Row, int P, Rotations R>
CRYPTHASH_ALWAYS_INLINE V rotate(V v) {
  if constexpr (R == Rotations::fewest && Row == 3) {
    return shuffle_bytes_mem(v, kRow3Bytes.b[P]);
  } else {
    const V t = swap_words(v);
    V shifted_right = v, shifted_left = t;
    if constexpr (high_half_exchanges(Row, P)) {
      shifted_right = blend<0xF0>(v, t);
      shifted_left = blend<0xF0>(t, v);
    }
    const V r = or_(shift_right_mem(shifted_right, kShift<R>.right[Row][P]),
                    shift_left_mem(shifted_left, kShift<R>.left[Row][P]));
    // Column 0 keeps its lane as it was.
    if constexpr (P == 0 && R == Rotations::variable_shifts) return blend<0x0F>(r, v);
    return r;
  }
}

// Both vectors of a row rotated by the amounts of rotation-table row Row.
template <int Row, Rotations R>
CRYPTHASH_ALWAYS_INLINE void rotate_row(V (&row)[2]) {
  row[0] = rotate<Row, 0, R>(row[0]);
  row[1] = rotate<Row, 1, R>(row[1]);
}

template <int J, Rotations R>
CRYPTHASH_ALWAYS_INLINE void one_round(Rows &s) {
  V(&v)[4][2] = s.v;
  sbox(v[0][0], v[1][0], v[2][0], v[3][0]);
  sbox(v[0][1], v[1][1], v[2][1], v[3][1]);
  linear(s);
  rotate_row<J % 4, R>(v[0]);
  rotate_row<J % 4, R>(v[1]);
  rotate_row<J % 4, R>(v[2]);
  rotate_row<J % 4, R>(v[3]);
  v[3][1] = xor_mem(v[3][1], K.k[J]);
}

template <Rotations R, int... J>
CRYPTHASH_ALWAYS_INLINE void rounds(Rows &s, std::integer_sequence<int, J...>) {
  (one_round<J, R>(s), ...);
}

// The two 32-byte halves of row r (lanes 4r, 4r+1 and 4r+2, 4r+3) regrouped into
// V[r][0] = (4r, 4r+2) and V[r][1] = (4r+1, 4r+3) by one lane shuffle each, and back on store.
CRYPTHASH_ALWAYS_INLINE void load_row(const unsigned char *row, V (&v)[2]) {
  V a = loadu(row), b = loadu(row + 32);
  // Both shuffles take the loaded registers: one 32-byte load per half, not one per shuffle.
  __asm__("" : "+x"(a), "+x"(b));
  v[0] = _mm256_permute2x128_si256(a, b, 0x20);
  v[1] = _mm256_permute2x128_si256(a, b, 0x31);
}

CRYPTHASH_ALWAYS_INLINE void store_row(unsigned char *row, const V (&v)[2]) {
  storeu(row, _mm256_permute2x128_si256(v[0], v[1], 0x20));
  storeu(row + 32, _mm256_permute2x128_si256(v[0], v[1], 0x31));
}

template <int Rounds, Rotations R = Rotations::variable_shifts>
CRYPTHASH_ALWAYS_INLINE void permute(unsigned char *state) {
  static_assert(Rounds > 0 && Rounds <= kMaxRounds, "within the round constants");
  Rows s;
  load_row(state, s.v[0]);
  load_row(state + 64, s.v[1]);
  load_row(state + 128, s.v[2]);
  load_row(state + 192, s.v[3]);
  rounds<R>(s, std::make_integer_sequence<int, Rounds>{});
  store_row(state, s.v[0]);
  store_row(state + 64, s.v[1]);
  store_row(state + 128, s.v[2]);
  store_row(state + 192, s.v[3]);
}


// The state in memory on a 32-byte boundary: blocks are XORed in 32 bytes per vector (then 16 and 8
// where the rate ends inside a lane), and permuted by the vector rounds.
template <const Instance &I, Rotations R = Rotations::variable_shifts>
struct Kernel256 : ByteStateKernel<I> {
  using typename ByteStateKernel<I>::Lanes;
  static constexpr bool kAnyRate = false;
  static_assert(I.rate % 8 == 0, "the rate is whole 8-byte words");
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    int k = 0;
    for (; k + 32 <= I.rate; k += 32) {
      V *lane = reinterpret_cast<V *>(x.bytes + k);
      _mm256_store_si256(lane, xor_(_mm256_load_si256(lane), loadu(block + k)));
    }
    if (k + 16 <= I.rate) {
      __m128i *lane = reinterpret_cast<__m128i *>(x.bytes + k);
      _mm_store_si128(lane, _mm_xor_si128(_mm_load_si128(lane),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + k))));
      k += 16;
    }
    if (k < I.rate) {
      __m128i *lane = reinterpret_cast<__m128i *>(x.bytes + k);
      _mm_storel_epi64(lane, _mm_xor_si128(_mm_loadl_epi64(lane),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i *>(block + k))));
    }
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) { simd256::permute<I.rounds, R>(x.bytes); }
};

}  // namespace crypthash::simd256
