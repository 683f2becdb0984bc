// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The permutation on 512-bit vectors, the whole state in four registers: register r holds state
// bytes 64r to 64r + 63, the four lanes of row r, so 128-bit slot c of a register is column c and
// its even and odd 64-bit words are the lane's low and high words. The S-box layer is then four
// three-input logic operations on the row registers, the linear layer lane shuffles within a
// register plus XORs between rows, and each column rotates by its own amount.
//
// Kernel512<Instance, Rotation> is the kernel of sponge/driver.h for one instance; Rotation is
// RotationVbmi2 (concatenate-shifts, AVX512-VBMI2) or RotationAvx512F (rotate and select, AVX-512F
// only). Everything is force-inlined: a translation unit compiled with -mavx512f -mavx512vl
// -mavx512bw -mavx512dq (and -mavx512vbmi2 for RotationVbmi2) instantiates it.
#pragma once

#include <stdint.h>

#include <utility>

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/instances.h"

// CRYPTHASH_SIMD512_EMULATED names a header that defines the intrinsics portably (the test build
// for processors without AVX-512, tests/simd512_emulated.h); both rotations are then built.
#if defined(CRYPTHASH_SIMD512_EMULATED)
#include CRYPTHASH_SIMD512_EMULATED
#define CRYPTHASH_SIMD512_VBMI2 1
#else
#include <immintrin.h>
#if !defined(__AVX512F__) || !defined(__AVX512VL__) || !defined(__AVX512BW__) || \
    !defined(__AVX512DQ__)
#error "simd512 kernels need -mavx512f -mavx512vl -mavx512bw -mavx512dq"
#endif
#if defined(__AVX512VBMI2__)
#define CRYPTHASH_SIMD512_VBMI2 1
#endif
#endif

// Loops over rows, lanes and states are unrolled completely, so that every index is a constant
// and the state stays in registers.
#ifndef CRYPTHASH_UNROLLED
#define CRYPTHASH_UNROLLED _Pragma("GCC unroll 16")
#endif

namespace crypthash::simd512 {

using Vec = __m512i;

// ---- The same few helpers as the other vector forms ---------------------------------------------

CRYPTHASH_ALWAYS_INLINE Vec load(const void *p) { return _mm512_loadu_si512(p); }
// The words of `mask` only (nothing else is read), the others zero.
CRYPTHASH_ALWAYS_INLINE Vec load_words(const void *p, __mmask8 mask) {
  return _mm512_maskz_loadu_epi64(mask, p);
}
CRYPTHASH_ALWAYS_INLINE void store(void *p, Vec v) { _mm512_storeu_si512(p, v); }
CRYPTHASH_ALWAYS_INLINE Vec zero() { return _mm512_setzero_si512(); }
CRYPTHASH_ALWAYS_INLINE Vec xor_(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
// Truth tables over a = 0xF0, b = 0xCC, c = 0xAA.
CRYPTHASH_ALWAYS_INLINE Vec xor3(Vec a, Vec b, Vec c) {
  return _mm512_ternarylogic_epi64(a, b, c, 0x96);
}
CRYPTHASH_ALWAYS_INLINE Vec xor_or(Vec a, Vec b, Vec c) {  // a ^ (b | c)
  return _mm512_ternarylogic_epi64(a, b, c, 0x1E);
}
CRYPTHASH_ALWAYS_INLINE Vec xor_and(Vec a, Vec b, Vec c) {  // a ^ (b & c)
  return _mm512_ternarylogic_epi64(a, b, c, 0x78);
}
// The truth table `imm` with operands i and j exchanged (0 is the first, the destination).
constexpr int exchange_operands(int imm, int i, int j) {
  int table = 0;
  for (int index = 0; index < 8; ++index) {
    int bit[3] = {index >> 2 & 1, index >> 1 & 1, index & 1};
    const int t = bit[i];
    bit[i] = bit[j];
    bit[j] = t;
    table |= (imm >> (bit[0] << 2 | bit[1] << 1 | bit[2]) & 1) << index;
  }
  return table;
}
// The three-input operation Imm on (a, b, c) with operand Dest (0 to 2) in the destination: the
// instruction overwrites that register, and some cores pass it on a cycle sooner than the others.
template <int Imm, int Dest>
CRYPTHASH_ALWAYS_INLINE Vec ternary(Vec a, Vec b, Vec c) {
  static_assert(Dest >= 0 && Dest < 3, "one of the three operands");
  if constexpr (Dest == 0) {
    return _mm512_ternarylogic_epi64(a, b, c, Imm);
  } else if constexpr (Dest == 1) {
    return _mm512_ternarylogic_epi64(b, a, c, exchange_operands(Imm, 0, 1));
  } else {
    return _mm512_ternarylogic_epi64(c, b, a, exchange_operands(Imm, 0, 2));
  }
}
// Bits of a where mask is set, of b elsewhere.
CRYPTHASH_ALWAYS_INLINE Vec select(Vec a, Vec mask, Vec b) {
  return _mm512_ternarylogic_epi64(a, mask, b, 0xE2);
}
// Shuffles and rotations. The merge-masked forms with every element selected are the plain
// instructions; GCC 12's plain forms start from an undefined vector that -Wmaybe-uninitialized
// reports.
constexpr __mmask8 kAllWords = 0xFF;
// Exchanges the two 64-bit words of every 128-bit slot.
CRYPTHASH_ALWAYS_INLINE Vec swap_halves(Vec v) {
  return _mm512_mask_shuffle_epi32(v, 0xFFFF, v, _MM_PERM_BADC);
}
// Word k of the result is word index[k] of v.
CRYPTHASH_ALWAYS_INLINE Vec permute_words(Vec index, Vec v) {
  return _mm512_mask_permutexvar_epi64(v, kAllWords, index, v);
}
// Slot t of the result is slot (Imm >> 2t) & 3 of v.
template <int Imm>
CRYPTHASH_ALWAYS_INLINE Vec permute_slots(Vec v) {
  return _mm512_mask_shuffle_i64x2(v, kAllWords, v, v, Imm);
}
// Words Q to Q + 7 of the 16 words lo, hi.
template <int Q>
CRYPTHASH_ALWAYS_INLINE Vec words_from(Vec lo, Vec hi) {
  return _mm512_mask_alignr_epi64(lo, kAllWords, hi, lo, Q);
}
// Slots 0 and 1 of the result are slots (Imm >> 0) & 3 and (Imm >> 2) & 3 of a, slots 2 and 3
// are slots (Imm >> 4) & 3 and (Imm >> 6) & 3 of b.
template <int Imm>
CRYPTHASH_ALWAYS_INLINE Vec shuffle_slots(Vec a, Vec b) {
  return _mm512_mask_shuffle_i64x2(a, kAllWords, a, b, Imm);
}
// 64-bit rotations right, by a constant and by per-word counts.
template <int N>
CRYPTHASH_ALWAYS_INLINE Vec ror64(Vec v) {
  return _mm512_mask_ror_epi64(v, kAllWords, v, N);
}
CRYPTHASH_ALWAYS_INLINE Vec rorv64(Vec v, Vec counts) {
  return _mm512_mask_rorv_epi64(v, kAllWords, v, counts);
}
// Every 128-bit slot rotated right by N bytes.
template <int N>
CRYPTHASH_ALWAYS_INLINE Vec rotr_slot_bytes(Vec v) {
  return _mm512_mask_alignr_epi8(v, ~__mmask64{0}, v, v, N);
}

// 64 bytes of constants, read as one vector.
struct alignas(64) Words {
  uint64_t q[8];
};
CRYPTHASH_ALWAYS_INLINE Vec vec(const Words &w) { return _mm512_load_si512(w.q); }

// The 64-bit words of the columns in `columns` (bit c for slot c).
constexpr __mmask8 column_words(int columns) {
  int mask = 0;
  for (int c = 0; c < 4; ++c) mask |= (columns >> c & 1) * (3 << 2 * c);
  return static_cast<__mmask8>(mask);
}
constexpr __mmask16 column_dwords(int columns) {
  int mask = 0;
  for (int c = 0; c < 4; ++c) mask |= (columns >> c & 1) * (0xF << 4 * c);
  return static_cast<__mmask16>(mask);
}
constexpr __mmask8 kOddColumns = column_words(0b1010);

// ---- 128-bit rotations --------------------------------------------------------------------------

// A rotation policy supplies
//   rotr<N>(v)            every 128-bit slot of v rotated right by N bits (a constant)
//   rotate_row<Row>(v)    slot c rotated right by kRotation[Row][c] mod 64 bits, its words not
//                         exchanged for amounts of 64 and more (the caller accounts for that)
// Both rotate a slot right by n < 64 as the low words of (hi:lo) and (lo:hi) shifted right by n;
// above 64 the words are exchanged first. Whole bytes take one byte rotation.

namespace detail {

// Per-word counts kRotation[Row][c] mod 64, and the masks of the bits that stay in their word
// (the low 64 - count bits).
constexpr Words row_counts(int row) {
  Words w{};
  for (int k = 0; k < 8; ++k) w.q[k] = static_cast<uint64_t>(kRotation[row][k / 2] % 64);
  return w;
}
constexpr Words row_stay_masks(int row) {
  Words w{};
  for (int k = 0; k < 8; ++k) w.q[k] = ~uint64_t{0} >> (kRotation[row][k / 2] % 64);
  return w;
}
template <int Row>
inline constexpr Words kRowCounts = row_counts(Row);
template <int Row>
inline constexpr Words kRowStayMasks = row_stay_masks(Row);

template <int N>
CRYPTHASH_ALWAYS_INLINE Vec rotr_bytes(Vec v) {
  return rotr_slot_bytes<N / 8>(v);
}

}  // namespace detail

#if defined(CRYPTHASH_SIMD512_VBMI2)
struct RotationVbmi2 {
  static constexpr const char *kName = "vbmi2";
  // Where to put the inputs of three-input operations: see kLatestInDestination below.
  static constexpr bool kLatestInDestination = false;

  template <int N>
  CRYPTHASH_ALWAYS_INLINE static Vec rotr(Vec v) {
    static_assert(N >= 0 && N < 128, "rotation amount out of range");
    if constexpr (N == 0) {
      return v;
    } else if constexpr (N == 64) {
      return swap_halves(v);
    } else if constexpr (N % 8 == 0) {
      return detail::rotr_bytes<N>(v);
    } else if constexpr (N < 64) {
      return _mm512_shrdi_epi64(v, swap_halves(v), N);
    } else {
      return _mm512_shrdi_epi64(swap_halves(v), v, N - 64);
    }
  }

  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static Vec rotate_row(Vec v) {
    return _mm512_shrdv_epi64(v, swap_halves(v), vec(detail::kRowCounts<Row>));
  }
};

// The same, with the latest input of each three-input operation in its destination: a candidate
// for processors that pass the destination sooner and remove register copies at rename, measured
// against RotationVbmi2 by kernel512_bench before any kernel of the library takes it.
struct RotationVbmi2Latest : RotationVbmi2 {
  static constexpr const char *kName = "vbmi2-latest";
  static constexpr bool kLatestInDestination = true;
};
#endif

// AVX-512F: a 64-bit rotation of each word by n, then the top n bits taken from the other word.
//
// kLatestInDestination: a three-input operation overwrites its destination operand, which Zen 5
// passes on a cycle sooner than the other two (Intel's cores take the same time through all
// three). With it, the input that arrives last goes in the destination, copied first where it is
// read again; without it, the destination is the input that nothing reads later, which needs no
// copy. Copies take a vector port on Skylake-SP (measured), and with it the four-state kernel's
// copies rise from 15 to 31 per round, so the library's kernels keep the second way.
struct RotationAvx512F {
  static constexpr const char *kName = "avx512f";
  static constexpr bool kLatestInDestination = false;

  template <int N>
  CRYPTHASH_ALWAYS_INLINE static Vec rotr(Vec v) {
    static_assert(N >= 0 && N < 128, "rotation amount out of range");
    if constexpr (N == 0) {
      return v;
    } else if constexpr (N == 64) {
      return swap_halves(v);
    } else if constexpr (N % 8 == 0) {
      return detail::rotr_bytes<N>(v);
    } else {
      const Vec stay = _mm512_set1_epi64(static_cast<long long>(~uint64_t{0} >> (N % 64)));
      const Vec r = ror64<N % 64>(v);
      if constexpr (N < 64) {
        return select(r, stay, swap_halves(r));
      } else {
        return select(swap_halves(r), stay, r);
      }
    }
  }

  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static Vec rotate_row(Vec v) {
    const Vec r = rorv64(v, vec(detail::kRowCounts<Row>));
    return select(r, vec(detail::kRowStayMasks<Row>), swap_halves(r));
  }
};

// ---- The linear layer between rows --------------------------------------------------------------
//
// Written as 4x4 blocks between rows, the linear layer uses four column shuffles. Pn takes target
// slot t from slot t ^ kShuffle[n][t & 1]. With s_k the S-box output of row k and s_X the XOR of
// the rows in X, output row k is
//   P0(s_k) ^ P1(s_k) ^ P2(s_{kRowsP2[k]}) ^ P3(s_{kRowsP3[k]})
//     ^ (s_k in the even slots, s_{kRowsOdd[k]} in the odd ones).
// The static_assert below checks this against kLinearTerms lane by lane.

namespace detail {

inline constexpr int kShuffle[4][2] = {{2, 1}, {3, 2}, {1, 2}, {0, 3}};
inline constexpr int kRowsP2[4] = {0b1100, 0b0101, 0b1011, 0b0110};
inline constexpr int kRowsP3[4] = {0b0101, 0b1110, 0b1101, 0b1010};
inline constexpr int kRowsOdd[4] = {0b1001, 0b1011, 0b0110, 0b1100};

constexpr int shuffle_source(int n, int t) { return t ^ kShuffle[n][t & 1]; }

constexpr uint16_t rows_at(int rows, int column) {
  uint16_t lanes = 0;
  for (int r = 0; r < 4; ++r) {
    if (rows >> r & 1) lanes ^= static_cast<uint16_t>(1u << (4 * r + column));
  }
  return lanes;
}

constexpr uint16_t formulated_terms(int lane) {
  const int k = lane / 4, t = lane % 4;
  const int own = 1 << k;
  uint16_t terms = rows_at(own, shuffle_source(0, t)) ^ rows_at(own, shuffle_source(1, t)) ^
                   rows_at(kRowsP2[k], shuffle_source(2, t)) ^
                   rows_at(kRowsP3[k], shuffle_source(3, t));
  terms ^= (t & 1) ? rows_at(kRowsOdd[k], t) : rows_at(own, t);
  return terms;
}

constexpr bool formulation_matches() {
  for (int lane = 0; lane < 16; ++lane) {
    if (formulated_terms(lane) != kLinearTerms[lane]) return false;
  }
  return true;
}
static_assert(formulation_matches(), "the row formulation of the linear layer is wrong");

// The direct term's odd slots hold the own row and one or two others; the round constant, in
// lane 15, is an odd slot of row 3.
constexpr bool direct_term_fits() {
  for (int k = 0; k < 4; ++k) {
    const int others = kRowsOdd[k] & ~(1 << k);
    if (!(kRowsOdd[k] >> k & 1) || others == 0) return false;
    if (__builtin_popcount(others) > (k == 3 ? 1 : 2)) return false;
  }
  return true;
}
static_assert(direct_term_fits(), "the direct term does not fit one masked operation");

// ---- Words exchanged for the rotation -----------------------------------------------------------
//
// A rotation by 64 or more exchanges a lane's words; rather than exchange them, the kernel keeps
// the column marked as exchanged (the S-box works word by word, and the XORs between rows stay
// within a column), the shuffles of the linear layer read the other word where source and target
// columns differ in that mark, and rotations and the round constant are placed accordingly. The
// rounds of rotation row 3 rotate by whole bytes with one byte shuffle per register, which also
// undoes every mark, so a pass of four rounds starts and ends with none.

constexpr int exchanged_before(int row) {
  int columns = 0;
  for (int r = 0; r < row; ++r) {
    for (int c = 0; c < 4; ++c) columns ^= (kRotation[r][c] >= 64) << c;
  }
  return columns;
}

constexpr bool whole_byte_row3() {
  for (int c = 0; c < 4; ++c) {
    if (kRotation[3][c] % 8 != 0) return false;
  }
  return true;
}
static_assert(whole_byte_row3(), "rotation row 3 is rotated by whole bytes");

// Linear-layer shuffle n as word indexes, for the exchange marks `columns`.
constexpr Words shuffle_indexes(int n, int columns) {
  Words w{};
  for (int q = 0; q < 8; ++q) {
    const int t = q / 2, u = shuffle_source(n, t);
    w.q[q] = static_cast<uint64_t>(2 * u + ((q & 1) ^ (columns >> t & 1) ^ (columns >> u & 1)));
  }
  return w;
}
// The same for vshufi64x2 when no column is marked.
constexpr int shuffle_immediate(int n) {
  int imm = 0;
  for (int t = 0; t < 4; ++t) imm |= shuffle_source(n, t) << (2 * t);
  return imm;
}

template <int Row, int N>
inline constexpr Words kShuffleIndexes = shuffle_indexes(N, exchanged_before(Row));

// Row 3's byte shuffle: each slot rotated right by its column's whole bytes, read through the
// marks of its column, written unmarked.
struct alignas(64) Bytes64 {
  uint8_t b[64];
};
constexpr Bytes64 row3_byte_rotation() {
  Bytes64 control{};
  const int marked = exchanged_before(3);
  for (int i = 0; i < 64; ++i) {
    const int c = i / 16, byte = i % 16;
    const int source = (byte + kRotation[3][c] / 8) % 16;
    control.b[i] = static_cast<uint8_t>(source ^ ((marked >> c & 1) * 8));
  }
  return control;
}
inline constexpr Bytes64 kRow3ByteRotation = row3_byte_rotation();

// The round constants, each as its round's row-3 register term: in lane 15 (slot 3) rotated left
// by that round's amount, so that the rotation after the linear layer lands it in word 0, and
// placed through the column's mark.
struct alignas(64) RoundConstantRows {
  Words round[kMaxRounds];
};
// The 128-bit lane (lo, hi) rotated left by n bits.
struct Lane128 {
  uint64_t lo, hi;
};
constexpr Lane128 rotl128(Lane128 v, int n) {
  if (n >= 64) v = Lane128{v.hi, v.lo};
  const int m = n % 64;
  if (m == 0) return v;
  return Lane128{(v.lo << m) | (v.hi >> (64 - m)), (v.hi << m) | (v.lo >> (64 - m))};
}
// Round j's constant in word 0 of lane 15, as the value to XOR into lane 15 before that round's
// rotation.
constexpr Lane128 prerotated_constant(int j) {
  return rotl128(Lane128{kRoundConstants[j], 0}, kRotation[j % 4][3]);
}

constexpr RoundConstantRows round_constant_rows() {
  RoundConstantRows table{};
  for (int j = 0; j < kMaxRounds; ++j) {
    const Lane128 c = prerotated_constant(j);
    const bool marked = exchanged_before(j % 4) >> 3 & 1;
    table.round[j].q[6] = marked ? c.hi : c.lo;
    table.round[j].q[7] = marked ? c.lo : c.hi;
  }
  return table;
}
inline constexpr RoundConstantRows kRoundConstantRows = round_constant_rows();

// Rows whose XOR a term reads, at compile time.
template <int Rows>
CRYPTHASH_ALWAYS_INLINE Vec rows_xor(const Vec (&s)[4]) {
  static_assert(Rows > 0 && Rows < 16, "one to four rows");
  constexpr int count = __builtin_popcount(Rows);
  constexpr int a = __builtin_ctz(Rows);
  if constexpr (count == 1) {
    return s[a];
  } else {
    constexpr int rest = Rows & (Rows - 1);
    constexpr int b = __builtin_ctz(rest);
    if constexpr (count == 2) {
      return xor_(s[a], s[b]);
    } else {
      static_assert(count == 3, "three rows at most");
      constexpr int c = __builtin_ctz(rest & (rest - 1));
      return xor3(s[a], s[b], s[c]);
    }
  }
}

}  // namespace detail

// ---- The kernel ---------------------------------------------------------------------------------

template <const Instance &I, class Rotation>
struct Kernel512 {
  static constexpr Instance kInstance = I;
  static constexpr bool kAnyRate = false;
  static_assert(I.rate % 8 == 0 && I.rate > 0 && I.rate < 256, "the rate is whole 64-bit words");
  static_assert(I.rounds % 4 == 0 && I.rounds <= kMaxRounds, "whole passes of four rounds");

  struct Lanes {
    Vec row[4];
  };

  // ---- One round ----

  // Linear-layer shuffle N of the rounds of rotation row Row.
  template <int Row, int N>
  CRYPTHASH_ALWAYS_INLINE static Vec shuffle(Vec v) {
    if constexpr (detail::exchanged_before(Row) == 0) {
      return permute_slots<detail::shuffle_immediate(N)>(v);
    } else {
      return permute_words(vec(detail::kShuffleIndexes<Row, N>), v);
    }
  }

  // The direct term of output row K: s_K in the even slots, s_{kRowsOdd[K]} in the odd ones, as
  // one masked operation on s_K; row 3 takes the round constant with it.
  template <int K>
  CRYPTHASH_ALWAYS_INLINE static Vec direct_term(const Vec (&s)[4], const Words &constant) {
    constexpr int others = detail::kRowsOdd[K] & ~(1 << K);
    constexpr int a = __builtin_ctz(others);
    if constexpr (K == 3) {
      return _mm512_mask_ternarylogic_epi64(s[K], kOddColumns, s[a], vec(constant), 0x96);
    } else if constexpr (__builtin_popcount(others) == 1) {
      return _mm512_mask_xor_epi64(s[K], kOddColumns, s[K], s[a]);
    } else {
      constexpr int b = __builtin_ctz(others & (others - 1));
      return _mm512_mask_ternarylogic_epi64(s[K], kOddColumns, s[a], s[b], 0x96);
    }
  }

  template <int Row, int K>
  CRYPTHASH_ALWAYS_INLINE static Vec output_row(const Vec (&s)[4], const Words &constant) {
    // The shuffles arrive after the direct term (kLatestInDestination).
    const Vec near = ternary<0x96, Rotation::kLatestInDestination ? 1 : 0>(
        direct_term<K>(s, constant), shuffle<Row, 0>(s[K]), shuffle<Row, 1>(s[K]));
    return xor3(near, shuffle<Row, 2>(detail::rows_xor<detail::kRowsP2[K]>(s)),
                shuffle<Row, 3>(detail::rows_xor<detail::kRowsP3[K]>(s)));
  }

  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static Vec rotate(Vec v) {
    if constexpr (Row == 3) {
      return _mm512_shuffle_epi8(v, _mm512_load_si512(detail::kRow3ByteRotation.b));
    } else {
      return Rotation::template rotate_row<Row>(v);
    }
  }

  // One round whose round index mod 4 is Row, with that round's constant term.
  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static void round(Lanes &x, const Words &constant) {
    // The S-box; each three-input operation overwrites its first input, so the order lets the
    // last three overwrite inputs they are the last to read. With kLatestInDestination the second
    // level overwrites (a copy of) the first level's result, which arrives last.
    constexpr int second = Rotation::kLatestInDestination ? 2 : 0;
    Vec s[4];
    s[1] = xor_or(x.row[0], x.row[1], x.row[2]);
    s[3] = xor_and(x.row[1], x.row[2], x.row[3]);
    s[2] = ternary<0x78, second>(x.row[2], x.row[3], s[1]);
    s[0] = ternary<0x78, second>(x.row[3], x.row[0], s[3]);
    x.row[0] = rotate<Row>(output_row<Row, 0>(s, constant));
    x.row[1] = rotate<Row>(output_row<Row, 1>(s, constant));
    x.row[2] = rotate<Row>(output_row<Row, 2>(s, constant));
    x.row[3] = rotate<Row>(output_row<Row, 3>(s, constant));
  }

  CRYPTHASH_ALWAYS_INLINE static void four_rounds(Lanes &x, int first) {
    const Words *constants = detail::kRoundConstantRows.round + first;
    round<0>(x, constants[0]);
    round<1>(x, constants[1]);
    round<2>(x, constants[2]);
    round<3>(x, constants[3]);
  }

  // ---- The kernel interface of sponge/driver.h ----

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &x) {
    CRYPTHASH_UNROLLED
    for (Vec &r : x.row) r = zero();
  }

  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) {
    for (int j = 0; j < I.rounds; j += 4) four_rounds(x, j);
  }

  // The first `rounds` rounds (0 to 24), any count; the marks left by a count that stops inside
  // a pass are undone at the end.
  CRYPTHASH_ALWAYS_INLINE static void permute_rounds(Lanes &x, int rounds) {
    for (int j = 0; j < rounds; ++j) {
      const Words &constant = detail::kRoundConstantRows.round[j];
      switch (j % 4) {
        case 0: round<0>(x, constant); break;
        case 1: round<1>(x, constant); break;
        case 2: round<2>(x, constant); break;
        default: round<3>(x, constant); break;
      }
    }
    const int marked = rounds % 4 == 0 ? 0 : detail::exchanged_before(rounds % 4);
    const __mmask16 dwords = column_dwords(marked);
    CRYPTHASH_UNROLLED
    for (Vec &r : x.row) r = _mm512_mask_shuffle_epi32(r, dwords, r, _MM_PERM_BADC);
  }

  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    constexpr int kFull = I.rate / 64, kRest = I.rate % 64;
    CRYPTHASH_UNROLLED
    for (int r = 0; r < kFull; ++r) x.row[r] = xor_(x.row[r], load(block + 64 * r));
    if constexpr (kRest != 0) {
      x.row[kFull] = xor_(x.row[kFull], load_words(block + 64 * kFull, (1 << kRest / 8) - 1));
    }
  }

  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &x, const unsigned char *state) {
    CRYPTHASH_UNROLLED
    for (int r = 0; r < 4; ++r) x.row[r] = load(state + 64 * r);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &x) {
    CRYPTHASH_UNROLLED
    for (int r = 0; r < 4; ++r) store(state + 64 * r, x.row[r]);
  }

  // Writes exactly state bytes Offset to Offset + N - 1: 64 bytes at a time, each assembled from
  // two rows by a word shift and written with a byte mask.
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &x) {
    static_assert(Offset >= 0 && N > 0 && Offset + N <= 256, "inside the state");
    static_assert(Offset % 8 == 0, "the output starts on a 64-bit word");
    constexpr int r = Offset / 64, q = Offset % 64 / 8;
    Vec v = x.row[r];
    if constexpr (q != 0 && r + 1 < 4) {
      v = words_from<q>(v, x.row[r + 1]);
    } else if constexpr (q != 0) {
      v = words_from<q>(v, zero());
    }
    constexpr __mmask64 mask = N >= 64 ? ~__mmask64{0} : (__mmask64{1} << N) - 1;
    _mm512_mask_storeu_epi8(out, mask, v);
    if constexpr (N > 64) store_bytes<Offset + 64, N - 64>(out + 64, x);
  }

  // The capacity, state bytes rate to 255; the row that the rate splits is saved through a mask.
  struct Capacity {
    static constexpr int kFirst = I.rate / 64;
    static constexpr __mmask8 kSplit = static_cast<__mmask8>(0xFF << (I.rate % 64 / 8));
    Vec saved[4 - kFirst];

    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &x) {
      saved[0] = _mm512_maskz_mov_epi64(kSplit, x.row[kFirst]);
      CRYPTHASH_UNROLLED
      for (int r = kFirst + 1; r < 4; ++r) saved[r - kFirst] = x.row[r];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &x) const {
      CRYPTHASH_UNROLLED
      for (int r = kFirst; r < 4; ++r) x.row[r] = xor_(x.row[r], saved[r - kFirst]);
    }
  };

  // 0x80 into state byte rate, the first capacity byte.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &x) {
    constexpr int r = I.rate / 64;
    x.row[r] = xor_(x.row[r], _mm512_maskz_set1_epi64(
                                  static_cast<__mmask8>(1 << (I.rate % 64 / 8)), 0x80));
  }
};

// Two states at once, each held as the single-state kernel holds it, their rounds interleaved:
// one state's rounds are bound by latency and leave vector pipes idle, which the other's fill.
// A kernel of sponge/driver.h over two states (Blocks: one block address of each).
template <const Instance &I, class Rotation>
struct Kernel512x2 {
  using Single = Kernel512<I, Rotation>;
  static constexpr Instance kInstance = I;
  static constexpr int kStates = 2;

  struct Lanes {
    typename Single::Lanes state[2];
  };

  struct Blocks {
    const unsigned char *at[2];

    CRYPTHASH_ALWAYS_INLINE Blocks &operator+=(int bytes) {
      at[0] += bytes;
      at[1] += bytes;
      return *this;
    }
  };

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &x) {
    Single::clear(x.state[0]);
    Single::clear(x.state[1]);
  }

  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const Blocks &blocks) {
    Single::absorb_block(x.state[0], blocks.at[0]);
    Single::absorb_block(x.state[1], blocks.at[1]);
  }

  // Round by round, the two states side by side.
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) {
    for (int j = 0; j < I.rounds; j += 4) {
      const Words *constants = detail::kRoundConstantRows.round + j;
      Single::template round<0>(x.state[0], constants[0]);
      Single::template round<0>(x.state[1], constants[0]);
      Single::template round<1>(x.state[0], constants[1]);
      Single::template round<1>(x.state[1], constants[1]);
      Single::template round<2>(x.state[0], constants[2]);
      Single::template round<2>(x.state[1], constants[2]);
      Single::template round<3>(x.state[0], constants[3]);
      Single::template round<3>(x.state[1], constants[3]);
    }
  }

  struct Capacity {
    typename Single::Capacity of[2];

    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &x) {
      of[0].save(x.state[0]);
      of[1].save(x.state[1]);
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &x) const {
      of[0].feed_forward(x.state[0]);
      of[1].feed_forward(x.state[1]);
    }
  };

  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &x) { mark_last_blocks(x, 3); }
  // The last-block mark into the states whose bits are set in `states`.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_blocks(Lanes &x, unsigned states) {
    if (states & 1) Single::mark_last_block(x.state[0]);
    if (states & 2) Single::mark_last_block(x.state[1]);
  }

  CRYPTHASH_ALWAYS_INLINE static void load_states(Lanes &x,
                                                  const unsigned char *const (&states)[2]) {
    Single::load_state(x.state[0], states[0]);
    Single::load_state(x.state[1], states[1]);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_states(unsigned char *const (&states)[2],
                                                   const Lanes &x) {
    Single::store_state(states[0], x.state[0]);
    Single::store_state(states[1], x.state[1]);
  }
};

}  // namespace crypthash::simd512
