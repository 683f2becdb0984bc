// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Round steps of the permutation on 128-bit vectors, one lane per vector, shared by the
// register-resident forms. Every helper is force-inlined so that a form's round code compiles to
// straight vector instructions; the form decides how it loops, unrolls and rotates.
//
// Lanes are kept in column-major register order: register 4c + r holds the lane of row r and
// column c (lane 4r + c), so each column's S-box works on four consecutive registers.
#pragma once

#include <emmintrin.h>
#include <stdint.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif
#if defined(__AVX512VL__)
#include <immintrin.h>
#endif

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/round.h"

namespace crypthash::simd128 {

using Vec = __m128i;

// Loops over lanes, rows and columns are unrolled completely, so that every lane index is a
// constant and the lanes live in registers rather than in an array in memory.
#define CRYPTHASH_UNROLLED _Pragma("GCC unroll 16")

// Register of lane k.
constexpr int reg(int lane) { return 4 * (lane % 4) + lane / 4; }

// ---- Loads, stores and bit operations ----------------------------------------------------------

CRYPTHASH_ALWAYS_INLINE Vec load(const void *p) {
  return _mm_loadu_si128(static_cast<const Vec *>(p));
}
// The low half only (8 bytes read), high half zero.
CRYPTHASH_ALWAYS_INLINE Vec load_low(const void *p) {
  return _mm_loadl_epi64(static_cast<const Vec *>(p));
}
CRYPTHASH_ALWAYS_INLINE void store(void *p, Vec v) { _mm_storeu_si128(static_cast<Vec *>(p), v); }
CRYPTHASH_ALWAYS_INLINE Vec zero() { return _mm_setzero_si128(); }
CRYPTHASH_ALWAYS_INLINE Vec xor_(Vec a, Vec b) { return _mm_xor_si128(a, b); }
CRYPTHASH_ALWAYS_INLINE Vec and_(Vec a, Vec b) { return _mm_and_si128(a, b); }
CRYPTHASH_ALWAYS_INLINE Vec or_(Vec a, Vec b) { return _mm_or_si128(a, b); }

// x XOR (y AND z) and x XOR (y OR z): one three-input logic instruction with AVX-512VL. The
// immediates are the truth tables over x = 0xF0, y = 0xCC, z = 0xAA.
CRYPTHASH_ALWAYS_INLINE Vec xor_and(Vec x, Vec y, Vec z) {
#if defined(__AVX512VL__)
  return _mm_ternarylogic_epi64(x, y, z, 0x78);
#else
  return xor_(x, and_(y, z));
#endif
}
CRYPTHASH_ALWAYS_INLINE Vec xor_or(Vec x, Vec y, Vec z) {
#if defined(__AVX512VL__)
  return _mm_ternarylogic_epi64(x, y, z, 0x1E);
#else
  return xor_(x, or_(y, z));
#endif
}

// ---- Rotations ---------------------------------------------------------------------------------

// Exchanges the two 64-bit halves: a rotation by 64.
CRYPTHASH_ALWAYS_INLINE Vec swap_halves(Vec v) { return _mm_shuffle_epi32(v, 0x4E); }

// Right rotation of the 128-bit lane by N bits with per-half shifts. Below 64 the bits that
// leave one half enter the other: (v >> N) | swap(v << (64 - N)). Above 64 the halves are
// exchanged first and the rest rotates by N - 64. Per-half shifts commute with the exchange, so
// it is applied to the input, where it also serves as the copy that two-operand code needs.
template <int N>
CRYPTHASH_ALWAYS_INLINE Vec rotr(Vec v) {
  static_assert(N >= 0 && N < 128, "rotation amount out of range");
  if constexpr (N == 0) {
    return v;
  } else if constexpr (N == 64) {
    return swap_halves(v);
  } else if constexpr (N < 64) {
    return or_(_mm_srli_epi64(v, N), _mm_slli_epi64(swap_halves(v), 64 - N));
  } else {
    return or_(_mm_srli_epi64(swap_halves(v), N - 64), _mm_slli_epi64(v, 128 - N));
  }
}

// Right rotation by a whole number of bytes: one byte rotation where SSSE3 has it.
template <int N>
CRYPTHASH_ALWAYS_INLINE Vec rotr_bytes(Vec v) {
  static_assert(N > 0 && N < 128 && N % 8 == 0, "byte rotations take multiples of 8 bits");
#if defined(__SSSE3__)
  return _mm_alignr_epi8(v, v, N / 8);
#else
  return or_(_mm_srli_si128(v, N / 8), _mm_slli_si128(v, 16 - N / 8));
#endif
}

enum class ByteRotations { no, yes };

// A rotation by a constant amount; with ByteRotations::yes the multiples of 8 other than 64
// take the byte rotation.
template <int N, ByteRotations kBytes = ByteRotations::no>
CRYPTHASH_ALWAYS_INLINE Vec rotate_lane(Vec v) {
  if constexpr (kBytes == ByteRotations::yes && N % 8 == 0 && N % 64 != 0) {
    return rotr_bytes<N>(v);
  } else {
    return rotr<N>(v);
  }
}

// The lane rotation of a round with round index mod 4 = Row: columns 1 to 3 (registers 4 to 15)
// by their amounts; column 0 is never rotated.
template <int Row, ByteRotations kBytes = ByteRotations::no>
CRYPTHASH_ALWAYS_INLINE void rotate_columns(Vec (&x)[16]) {
  static_assert(Row >= 0 && Row < 4, "rotation rows are 0 to 3");
  CRYPTHASH_UNROLLED
  for (int r = 0; r < 4; ++r) {
    x[4 + r] = rotate_lane<kRotation[Row][1], kBytes>(x[4 + r]);
    x[8 + r] = rotate_lane<kRotation[Row][2], kBytes>(x[8 + r]);
    x[12 + r] = rotate_lane<kRotation[Row][3], kBytes>(x[12 + r]);
  }
}

// ---- S-box and linear layer --------------------------------------------------------------------

// The S-box layer on the four columns, each four consecutive registers (rows 0 to 3). Every
// line of the S-box has the form a ^ (b & c) or a ^ (b | c); with AVX-512VL each is one
// three-input logic instruction, otherwise the family's S-box is used as written.
CRYPTHASH_ALWAYS_INLINE void sbox_layer(Vec (&x)[16]) {
  CRYPTHASH_UNROLLED
  for (int c = 0; c < 4; ++c) {
    Vec &x0 = x[4 * c], &x1 = x[4 * c + 1], &x2 = x[4 * c + 2], &x3 = x[4 * c + 3];
#if defined(__AVX512VL__)
    const Vec y1 = xor_or(x0, x1, x2);
    const Vec y3 = xor_and(x1, x2, x3);
    const Vec y2 = xor_and(x2, x3, y1);
    const Vec y0 = xor_and(x3, x0, y3);
    x0 = y0;
    x1 = y1;
    x2 = y2;
    x3 = y3;
#else
    sbox_column(Vec(x0), Vec(x1), Vec(x2), Vec(x3), x0, x1, x2, x3);
#endif
  }
}

// The family's 38-XOR linear layer on the lanes in register order.
CRYPTHASH_ALWAYS_INLINE void linear_layer(Vec (&x)[16]) {
  Vec s[16], out[16];
  CRYPTHASH_UNROLLED
  for (int k = 0; k < 16; ++k) s[k] = x[reg(k)];
  crypthash::linear_layer(s, out);
  CRYPTHASH_UNROLLED
  for (int k = 0; k < 16; ++k) x[reg(k)] = out[k];
}

// ---- Round constants ---------------------------------------------------------------------------

// The constant of a round, zero-extended to 128 bits, into lane 15 (register 15).
CRYPTHASH_ALWAYS_INLINE Vec add_round_constant(Vec lane15, uint8_t constant) {
  return xor_(lane15, _mm_cvtsi32_si128(constant));
}

// The round constants as bytes, for round code that picks them by a round index held in a
// register.
constexpr auto RCON8 = round_constants<uint8_t>();

// The round constants as whole 16-byte entries, for forms that XOR one entry into lane 15.
struct alignas(16) RoundConstants128 {
  uint8_t entry[kMaxRounds][16];
};

constexpr RoundConstants128 round_constants128() {
  RoundConstants128 table{};
  for (int t = 0; t < kMaxRounds; ++t) table.entry[t][0] = kRoundConstants[t];
  return table;
}

// A whole 16-byte constant entry into lane 15: one XOR with a memory operand.
CRYPTHASH_ALWAYS_INLINE Vec add_round_constant(Vec lane15, const uint8_t (&entry)[16]) {
  return xor_(lane15, load(entry));
}

// ---- Passes of four rounds ---------------------------------------------------------------------

// One round whose round index mod 4 is Row, with its constant as a 16-byte entry.
template <int Row, ByteRotations kBytes>
CRYPTHASH_ALWAYS_INLINE void round_of_row(Vec (&x)[16], const uint8_t (&constant)[16]) {
  sbox_layer(x);
  linear_layer(x);
  rotate_columns<Row, kBytes>(x);
  x[15] = add_round_constant(x[15], constant);
}

// Four rounds from a round index that is a multiple of 4, so that each round's rotation row is
// known at compile time and every shift count is an immediate. `constants` points to that round's
// entry of the 16-byte constant table.
template <ByteRotations kBytes>
CRYPTHASH_ALWAYS_INLINE void four_rounds(Vec (&x)[16], const uint8_t (*constants)[16]) {
  round_of_row<0, kBytes>(x, constants[0]);
  round_of_row<1, kBytes>(x, constants[1]);
  round_of_row<2, kBytes>(x, constants[2]);
  round_of_row<3, kBytes>(x, constants[3]);
}

// ---- State ------------------------------------------------------------------------------------

// Lane k of the 256-byte state goes to register reg(k); no alignment needed.
CRYPTHASH_ALWAYS_INLINE void load_state(Vec (&x)[16], const unsigned char *state) {
  CRYPTHASH_UNROLLED
  for (int k = 0; k < 16; ++k) x[reg(k)] = load(state + 16 * k);
}
CRYPTHASH_ALWAYS_INLINE void store_state(unsigned char *state, const Vec (&x)[16]) {
  CRYPTHASH_UNROLLED
  for (int k = 0; k < 16; ++k) store(state + 16 * k, x[reg(k)]);
}

// ---- Sponge steps of the streaming drivers ------------------------------------------------------

// XORs one block of Rate bytes into the start of the state: whole lanes with 16-byte loads and,
// where the rate ends inside a lane, that lane's low half with one 8-byte load. Reads exactly
// Rate bytes.
template <int Rate>
CRYPTHASH_ALWAYS_INLINE void absorb_block(Vec (&x)[16], const unsigned char *block) {
  static_assert(Rate % 8 == 0 && Rate > 0 && Rate < 256, "the rate is whole 8-byte words");
  CRYPTHASH_UNROLLED
  for (int k = 0; k < Rate / 16; ++k) x[reg(k)] = xor_(x[reg(k)], load(block + 16 * k));
  if constexpr (Rate % 16 != 0) {
    x[reg(Rate / 16)] = xor_(x[reg(Rate / 16)], load_low(block + Rate - 8));
  }
}

// The feed-forward of the capacity, state bytes Rate to 255: saved before a permutation and XORed
// back after it. The lane that the rate splits is saved through a mask that keeps only its
// capacity half, supplied by the form (its own read-only constant).
template <int Rate>
struct Capacity {
  static constexpr int kFirst = Rate / 16;  // first lane with capacity bytes
  static constexpr bool kSplit = Rate % 16 != 0;
  Vec saved[16 - kFirst];

  CRYPTHASH_ALWAYS_INLINE void save(const Vec (&x)[16], Vec split_lane_mask) {
    saved[0] = kSplit ? and_(x[reg(kFirst)], split_lane_mask) : x[reg(kFirst)];
    CRYPTHASH_UNROLLED
    for (int k = kFirst + 1; k < 16; ++k) saved[k - kFirst] = x[reg(k)];
  }
  CRYPTHASH_ALWAYS_INLINE void feed_forward(Vec (&x)[16]) const {
    CRYPTHASH_UNROLLED
    for (int k = kFirst; k < 16; ++k) x[reg(k)] = xor_(x[reg(k)], saved[k - kFirst]);
  }
};

// The last-block mark of the feed-forward sponge, 0x80 into state byte Rate (the first capacity
// byte), supplied by the form as a 16-byte lane value.
template <int Rate>
CRYPTHASH_ALWAYS_INLINE void mark_last_block(Vec (&x)[16], Vec mark) {
  x[reg(Rate / 16)] = xor_(x[reg(Rate / 16)], mark);
}

}  // namespace crypthash::simd128
