// The sixteen lanes in sixteen WebAssembly v128 values for the whole message, as a kernel of the
// sponge driver (sponge/driver.h), for wasm32 with SIMD128. Four rounds per pass, so that every
// rotation amount is an immediate: whole-byte amounts are one byte shuffle (i8x16.shuffle), the
// others two 64-bit shifts, of the lane and of its exchanged halves, OR'ed. The S-box and the
// linear layer are the shared round code (spec/round.h) on a v128 lane type. SIMD128 has no
// three-input XOR, and its bit select would replace no operation of the S-box (every AND or OR
// there feeds an XOR), so the two-input linear layer is the one taken.
//
// Every helper is force-inlined, as in the other kernels: no out-of-line copy may be shared with
// a unit compiled without SIMD128.
#pragma once

#include <stdint.h>
#include <wasm_simd128.h>

#include "../../platform/export.h"
#include "../../spec/constants.h"
#include "../../spec/instances.h"
#include "../../spec/round.h"

#if !defined(__wasm_simd128__)
#error "the SIMD128 kernel is built with -msimd128"
#endif

namespace crypthash::wasm128 {

// One 128-bit lane: 64-bit word 0 (state bytes 0 to 7 of the lane, little-endian) and word 1.
struct Lane {
  v128_t v;
};

CRYPTHASH_ALWAYS_INLINE Lane operator^(Lane a, Lane b) { return {wasm_v128_xor(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator&(Lane a, Lane b) { return {wasm_v128_and(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator|(Lane a, Lane b) { return {wasm_v128_or(a.v, b.v)}; }

CRYPTHASH_ALWAYS_INLINE Lane load(const unsigned char *p) { return {wasm_v128_load(p)}; }
CRYPTHASH_ALWAYS_INLINE void store(unsigned char *p, Lane x) { wasm_v128_store(p, x.v); }
// Eight bytes into word 0, word 1 zero.
CRYPTHASH_ALWAYS_INLINE Lane load_low(const unsigned char *p) { return {wasm_v128_load64_zero(p)}; }
CRYPTHASH_ALWAYS_INLINE Lane zero() { return {wasm_i64x2_const(0, 0)}; }

#define CRYPTHASH_WASM128_UNROLLED _Pragma("GCC unroll 16")

// ---- Rotations ---------------------------------------------------------------------------------

// Right rotation of the 128-bit lane by N bits. A multiple of 8 is a byte shuffle of the lane with
// itself (output byte i is input byte i + N/8 mod 16). Otherwise, below 64: each word shifted
// right by N, OR'ed with the exchanged halves shifted left by 64 - N; above 64 the same with the
// roles of the lane and its exchanged halves swapped, by N - 64.
template <int N>
CRYPTHASH_ALWAYS_INLINE Lane rotr(Lane x) {
  static_assert(N >= 0 && N < 128, "rotation amount out of range");
  if constexpr (N == 0) {
    return x;
  } else if constexpr (N % 8 == 0) {
    constexpr int k = N / 8;
    return {wasm_i8x16_shuffle(x.v, x.v, (k + 0) % 16, (k + 1) % 16, (k + 2) % 16, (k + 3) % 16,
                               (k + 4) % 16, (k + 5) % 16, (k + 6) % 16, (k + 7) % 16,
                               (k + 8) % 16, (k + 9) % 16, (k + 10) % 16, (k + 11) % 16,
                               (k + 12) % 16, (k + 13) % 16, (k + 14) % 16, (k + 15) % 16)};
  } else {
    const v128_t swapped = wasm_i64x2_shuffle(x.v, x.v, 1, 0);
    if constexpr (N < 64) {
      return {wasm_v128_or(wasm_u64x2_shr(x.v, N), wasm_i64x2_shl(swapped, 64 - N))};
    } else {
      return {wasm_v128_or(wasm_u64x2_shr(swapped, N - 64), wasm_i64x2_shl(x.v, 128 - N))};
    }
  }
}

// The lane rotation of a round whose index mod 4 is Row: column c of every row by
// kRotation[Row][c] (column 0 never moves).
template <int Row>
CRYPTHASH_ALWAYS_INLINE void rotate_columns(Lane (&x)[16]) {
  CRYPTHASH_WASM128_UNROLLED
  for (int r = 0; r < 4; ++r) {
    x[4 * r + 1] = rotr<kRotation[Row][1]>(x[4 * r + 1]);
    x[4 * r + 2] = rotr<kRotation[Row][2]>(x[4 * r + 2]);
    x[4 * r + 3] = rotr<kRotation[Row][3]>(x[4 * r + 3]);
  }
}

// ---- Rounds ------------------------------------------------------------------------------------

// The round constants as 64-bit word pairs, XORed whole into lane 15.
struct alignas(16) RoundConstantPairs {
  uint64_t entry[kMaxRounds][2];
};
constexpr RoundConstantPairs round_constant_pairs() {
  RoundConstantPairs table{};
  for (int t = 0; t < kMaxRounds; ++t) table.entry[t][0] = kRoundConstants[t];
  return table;
}
inline constexpr RoundConstantPairs RCON2 = round_constant_pairs();

// One round whose index mod 4 is Row: the S-box on the four columns, the linear layer, the
// rotations, the constant into lane 15.
template <int Row>
CRYPTHASH_ALWAYS_INLINE void round_of_row(Lane (&x)[16], const uint64_t (&constant)[2]) {
  Lane s[16];
  CRYPTHASH_WASM128_UNROLLED
  for (int c = 0; c < 4; ++c) sbox_column(x[c], x[c + 4], x[c + 8], x[c + 12], s[c], s[c + 4], s[c + 8], s[c + 12]);
  linear_layer(s, x);
  rotate_columns<Row>(x);
  x[15] = x[15] ^ Lane{wasm_v128_load(constant)};
}

// Rounds in passes of four from round 0, so that each round's rotation row is a constant.
template <int Rounds>
CRYPTHASH_ALWAYS_INLINE void run_rounds(Lane (&x)[16]) {
  static_assert(Rounds % 4 == 0 && Rounds > 0 && Rounds <= kMaxRounds, "passes of four rounds");
  const uint64_t(*constants)[2] = RCON2.entry;
  const uint64_t(*const end)[2] = RCON2.entry + Rounds;
  do {
    round_of_row<0>(x, constants[0]);
    round_of_row<1>(x, constants[1]);
    round_of_row<2>(x, constants[2]);
    round_of_row<3>(x, constants[3]);
    constants += 4;
  } while (constants != end);
}

// ---- The kernel --------------------------------------------------------------------------------

template <const Instance &I>
struct KernelWasm128 {
  static constexpr Instance kInstance = I;
  static constexpr int kRate = I.rate;
  static_assert(kRate % 8 == 0 && kRate < 256, "the rate is whole 8-byte words inside the state");
  struct Lanes {
    Lane x[16];  // lane k: state bytes 16k to 16k + 15
  };

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &s) {
    CRYPTHASH_WASM128_UNROLLED
    for (Lane &lane : s.x) lane = zero();
  }
  // Whole lanes, then the low word of the lane that the rate splits: exactly kRate bytes read.
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &s, const unsigned char *block) {
    CRYPTHASH_WASM128_UNROLLED
    for (int k = 0; k < kRate / 16; ++k) s.x[k] = s.x[k] ^ load(block + 16 * k);
    if constexpr (kRate % 16 != 0) s.x[kRate / 16] = s.x[kRate / 16] ^ load_low(block + kRate - 8);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &s) { run_rounds<I.rounds>(s.x); }
  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &s, const unsigned char *state) {
    CRYPTHASH_WASM128_UNROLLED
    for (int k = 0; k < 16; ++k) s.x[k] = load(state + 16 * k);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &s) {
    CRYPTHASH_WASM128_UNROLLED
    for (int k = 0; k < 16; ++k) store(state + 16 * k, s.x[k]);
  }
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &s) {
    static_assert(Offset % 16 == 0 && N % 16 == 0 && Offset + N <= 256, "whole lanes");
    CRYPTHASH_WASM128_UNROLLED
    for (int k = 0; k < N / 16; ++k) store(out + 16 * k, s.x[Offset / 16 + k]);
  }

  // The feed-forward of the capacity, state bytes kRate to 255; of the lane that the rate splits
  // only the high word is capacity.
  struct Capacity {
    static constexpr int kFirst = kRate / 16;
    Lane saved[16 - kFirst];
    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &s) {
      saved[0] = kRate % 16 != 0 ? Lane{wasm_i64x2_replace_lane(s.x[kFirst].v, 0, 0)} : s.x[kFirst];
      CRYPTHASH_WASM128_UNROLLED
      for (int k = kFirst + 1; k < 16; ++k) saved[k - kFirst] = s.x[k];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &s) const {
      CRYPTHASH_WASM128_UNROLLED
      for (int k = kFirst; k < 16; ++k) s.x[k] = s.x[k] ^ saved[k - kFirst];
    }
  };
  // 0x80 into state byte kRate, the lowest byte of a 64-bit word.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &s) {
    constexpr int64_t low = kRate % 16 == 0 ? 0x80 : 0, high = kRate % 16 == 0 ? 0 : 0x80;
    s.x[kRate / 16] = s.x[kRate / 16] ^ Lane{wasm_i64x2_const(low, high)};
  }
};

}  // namespace crypthash::wasm128
