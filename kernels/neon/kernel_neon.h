// The sixteen lanes in sixteen of the 32 NEON registers for the whole message, as a kernel of the
// sponge driver (sponge/driver.h), for aarch64. Four rounds per pass, so that every rotation
// amount is an immediate: whole-byte amounts are one byte extraction (EXT), the others a shift of
// the exchanged halves and a shift-and-insert (SHL, SRI). The S-box and the linear layer are the
// shared round code (spec/round.h) on a NEON lane type; a unit compiled with the SHA3 extension
// (__ARM_FEATURE_SHA3) takes the linear layer with three-input XORs (EOR3).
//
// Every helper is force-inlined: kernel units built with and without the extension include this
// header, and no out-of-line copy may be shared between them.
#pragma once

#include <arm_neon.h>
#include <stdint.h>

#include "../../platform/export.h"
#include "../../spec/constants.h"
#include "../../spec/instances.h"
#include "../../spec/round.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the NEON kernel reads 64-bit words in little-endian order; big-endian builds use the portable kernel"
#endif

namespace crypthash::neon {

// One 128-bit lane: 64-bit word 0 (state bytes 0 to 7 of the lane, little-endian) and word 1.
struct Lane {
  uint64x2_t v;
};

CRYPTHASH_ALWAYS_INLINE Lane operator^(Lane a, Lane b) { return {veorq_u64(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator&(Lane a, Lane b) { return {vandq_u64(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator|(Lane a, Lane b) { return {vorrq_u64(a.v, b.v)}; }
#if defined(__ARM_FEATURE_SHA3)
CRYPTHASH_ALWAYS_INLINE Lane xor3(Lane a, Lane b, Lane c) { return {veor3q_u64(a.v, b.v, c.v)}; }
#endif

CRYPTHASH_ALWAYS_INLINE Lane load(const unsigned char *p) { return {vreinterpretq_u64_u8(vld1q_u8(p))}; }
CRYPTHASH_ALWAYS_INLINE void store(unsigned char *p, Lane x) { vst1q_u8(p, vreinterpretq_u8_u64(x.v)); }
// Eight bytes into word 0, word 1 zero.
CRYPTHASH_ALWAYS_INLINE Lane load_low(const unsigned char *p) {
  return {vcombine_u64(vreinterpret_u64_u8(vld1_u8(p)), vdup_n_u64(0))};
}
CRYPTHASH_ALWAYS_INLINE Lane zero() { return {vdupq_n_u64(0)}; }

#define CRYPTHASH_NEON_UNROLLED _Pragma("GCC unroll 16")

// ---- Rotations ---------------------------------------------------------------------------------

// Right rotation of the 128-bit lane by N bits. A multiple of 8 is a byte extraction of the lane
// with itself. Otherwise, below 64: each word shifted right by N, with the low N bits of the
// other word inserted above (the exchanged halves shifted left by 64 - N, then SRI); above 64 the
// same on the exchanged halves, by N - 64.
template <int N>
CRYPTHASH_ALWAYS_INLINE Lane rotr(Lane x) {
  static_assert(N >= 0 && N < 128, "rotation amount out of range");
  if constexpr (N == 0) {
    return x;
  } else if constexpr (N % 8 == 0) {
    const uint8x16_t b = vreinterpretq_u8_u64(x.v);
    return {vreinterpretq_u64_u8(vextq_u8(b, b, N / 8))};
  } else {
    const uint64x2_t swapped = vextq_u64(x.v, x.v, 1);
    if constexpr (N < 64) {
      return {vsriq_n_u64(vshlq_n_u64(swapped, 64 - N), x.v, N)};
    } else {
      return {vsriq_n_u64(vshlq_n_u64(x.v, 128 - N), swapped, N - 64)};
    }
  }
}

// The lane rotation of a round whose index mod 4 is Row: column c of every row by
// kRotation[Row][c] (column 0 never moves).
template <int Row>
CRYPTHASH_ALWAYS_INLINE void rotate_columns(Lane (&x)[16]) {
  CRYPTHASH_NEON_UNROLLED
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
  CRYPTHASH_NEON_UNROLLED
  for (int c = 0; c < 4; ++c) sbox_column(x[c], x[c + 4], x[c + 8], x[c + 12], s[c], s[c + 4], s[c + 8], s[c + 12]);
#if defined(__ARM_FEATURE_SHA3)
  linear_layer_xor3(s, x);
#else
  linear_layer(s, x);
#endif
  rotate_columns<Row>(x);
  x[15] = x[15] ^ Lane{vld1q_u64(constant)};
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
struct KernelNeon {
  static constexpr Instance kInstance = I;
  static constexpr int kRate = I.rate;
  static_assert(kRate % 8 == 0 && kRate < 256, "the rate is whole 8-byte words inside the state");
  struct Lanes {
    Lane x[16];  // lane k: state bytes 16k to 16k + 15
  };

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &s) {
    CRYPTHASH_NEON_UNROLLED
    for (Lane &lane : s.x) lane = zero();
  }
  // Whole lanes, then the low word of the lane that the rate splits: exactly kRate bytes read.
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &s, const unsigned char *block) {
    CRYPTHASH_NEON_UNROLLED
    for (int k = 0; k < kRate / 16; ++k) s.x[k] = s.x[k] ^ load(block + 16 * k);
    if constexpr (kRate % 16 != 0) s.x[kRate / 16] = s.x[kRate / 16] ^ load_low(block + kRate - 8);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &s) { run_rounds<I.rounds>(s.x); }
  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &s, const unsigned char *state) {
    CRYPTHASH_NEON_UNROLLED
    for (int k = 0; k < 16; ++k) s.x[k] = load(state + 16 * k);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &s) {
    CRYPTHASH_NEON_UNROLLED
    for (int k = 0; k < 16; ++k) store(state + 16 * k, s.x[k]);
  }
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &s) {
    static_assert(Offset % 16 == 0 && N % 16 == 0 && Offset + N <= 256, "whole lanes");
    CRYPTHASH_NEON_UNROLLED
    for (int k = 0; k < N / 16; ++k) store(out + 16 * k, s.x[Offset / 16 + k]);
  }

  // The feed-forward of the capacity, state bytes kRate to 255; of the lane that the rate splits
  // only the high word is capacity.
  struct Capacity {
    static constexpr int kFirst = kRate / 16;
    Lane saved[16 - kFirst];
    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &s) {
      saved[0] = kRate % 16 != 0 ? Lane{vsetq_lane_u64(0, s.x[kFirst].v, 0)} : s.x[kFirst];
      CRYPTHASH_NEON_UNROLLED
      for (int k = kFirst + 1; k < 16; ++k) saved[k - kFirst] = s.x[k];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &s) const {
      CRYPTHASH_NEON_UNROLLED
      for (int k = kFirst; k < 16; ++k) s.x[k] = s.x[k] ^ saved[k - kFirst];
    }
  };
  // 0x80 into state byte kRate, the lowest byte of a 64-bit word.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &s) {
    const uint64_t low = kRate % 16 == 0 ? 0x80 : 0, high = kRate % 16 == 0 ? 0 : 0x80;
    s.x[kRate / 16] = s.x[kRate / 16] ^ Lane{vcombine_u64(vcreate_u64(low), vcreate_u64(high))};
  }
};

}  // namespace crypthash::neon
