// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen 128-bit lanes in sixteen vector registers for the whole message, as a kernel of the
// sponge driver (sponge/driver.h), over the lane operations of one instruction set: NEON
// (kernels/neon/) and WebAssembly SIMD128 (kernels/wasm128/). Four rounds per pass, so that every
// rotation amount is an immediate; the S-box and the linear layer are the shared round code
// (definition/round.h) on the lane type.
//
// Ops gives: the type Lane (with ^, & and |); load and store of 16 bytes; load_low (8 bytes into
// word 0, word 1 zero); zero(); load_words (two 64-bit words); words<Low, High>() (a constant
// lane); high_word (word 0 cleared); rotr<N> (right rotation of the lane by N bits); and
// linear_layer (definition/round.h's, or a variant of it with three-input operations).
//
// Every helper is force-inlined: kernel units built for different extensions include this header,
// and no out-of-line copy may be shared between them.
#pragma once

#include <stdint.h>

#include "../../platform/attributes.h"
#include "../../definition/constants.h"
#include "../../definition/instances.h"
#include "../../definition/round.h"

namespace crypthash::lanes16 {

#define CRYPTHASH_LANES16_UNROLLED _Pragma("GCC unroll 16")

// ---- Rotations ---------------------------------------------------------------------------------

// The lane rotation of a round whose index mod 4 is Row: column c of every row by
// kRotation[Row][c] (column 0 never moves).
template <class Ops, int Row, class Lane = typename Ops::Lane>
CRYPTHASH_ALWAYS_INLINE void rotate_columns(Lane (&x)[16]) {
  CRYPTHASH_LANES16_UNROLLED
  for (int r = 0; r < 4; ++r) {
    x[4 * r + 1] = Ops::template rotr<kRotation[Row][1]>(x[4 * r + 1]);
    x[4 * r + 2] = Ops::template rotr<kRotation[Row][2]>(x[4 * r + 2]);
    x[4 * r + 3] = Ops::template rotr<kRotation[Row][3]>(x[4 * r + 3]);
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
template <class Ops, int Row, class Lane = typename Ops::Lane>
CRYPTHASH_ALWAYS_INLINE void round_of_row(Lane (&x)[16], const uint64_t (&constant)[2]) {
  Lane s[16];
  CRYPTHASH_LANES16_UNROLLED
  for (int c = 0; c < 4; ++c) sbox_column(x[c], x[c + 4], x[c + 8], x[c + 12], s[c], s[c + 4], s[c + 8], s[c + 12]);
  Ops::linear_layer(s, x);
  rotate_columns<Ops, Row>(x);
  x[15] = x[15] ^ Ops::load_words(constant);
}

// Rounds in passes of four from round 0, so that each round's rotation row is a constant.
template <class Ops, int Rounds, class Lane = typename Ops::Lane>
CRYPTHASH_ALWAYS_INLINE void run_rounds(Lane (&x)[16]) {
  static_assert(Rounds % 4 == 0 && Rounds > 0 && Rounds <= kMaxRounds, "passes of four rounds");
  const uint64_t(*constants)[2] = RCON2.entry;
  const uint64_t(*const end)[2] = RCON2.entry + Rounds;
  do {
    round_of_row<Ops, 0>(x, constants[0]);
    round_of_row<Ops, 1>(x, constants[1]);
    round_of_row<Ops, 2>(x, constants[2]);
    round_of_row<Ops, 3>(x, constants[3]);
    constants += 4;
  } while (constants != end);
}

// ---- The kernel --------------------------------------------------------------------------------

template <class Ops, const Instance &I>
struct Kernel {
  using Lane = typename Ops::Lane;
  static constexpr Instance kInstance = I;
  static constexpr int kRate = I.rate;
  static_assert(kRate % 8 == 0 && kRate < 256, "the rate is whole 8-byte words inside the state");
  struct Lanes {
    Lane x[16];  // lane k: state bytes 16k to 16k + 15
  };

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &s) {
    CRYPTHASH_LANES16_UNROLLED
    for (Lane &lane : s.x) lane = Ops::zero();
  }
  // Whole lanes, then the low word of the lane that the rate splits: exactly kRate bytes read.
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &s, const unsigned char *block) {
    CRYPTHASH_LANES16_UNROLLED
    for (int k = 0; k < kRate / 16; ++k) s.x[k] = s.x[k] ^ Ops::load(block + 16 * k);
    if constexpr (kRate % 16 != 0) s.x[kRate / 16] = s.x[kRate / 16] ^ Ops::load_low(block + kRate - 8);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &s) { run_rounds<Ops, I.rounds>(s.x); }
  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &s, const unsigned char *state) {
    CRYPTHASH_LANES16_UNROLLED
    for (int k = 0; k < 16; ++k) s.x[k] = Ops::load(state + 16 * k);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &s) {
    CRYPTHASH_LANES16_UNROLLED
    for (int k = 0; k < 16; ++k) Ops::store(state + 16 * k, s.x[k]);
  }
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &s) {
    static_assert(Offset % 16 == 0 && N % 16 == 0 && Offset + N <= 256, "whole lanes");
    CRYPTHASH_LANES16_UNROLLED
    for (int k = 0; k < N / 16; ++k) Ops::store(out + 16 * k, s.x[Offset / 16 + k]);
  }

  // The feed-forward of the capacity, state bytes kRate to 255; of the lane that the rate splits
  // only the high word is capacity.
  struct Capacity {
    static constexpr int kFirst = kRate / 16;
    Lane saved[16 - kFirst];
    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &s) {
      saved[0] = kRate % 16 != 0 ? Ops::high_word(s.x[kFirst]) : s.x[kFirst];
      CRYPTHASH_LANES16_UNROLLED
      for (int k = kFirst + 1; k < 16; ++k) saved[k - kFirst] = s.x[k];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &s) const {
      CRYPTHASH_LANES16_UNROLLED
      for (int k = kFirst; k < 16; ++k) s.x[k] = s.x[k] ^ saved[k - kFirst];
    }
  };
  // 0x80 into state byte kRate, the lowest byte of a 64-bit word.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &s) {
    constexpr uint64_t low = kRate % 16 == 0 ? 0x80 : 0, high = kRate % 16 == 0 ? 0 : 0x80;
    s.x[kRate / 16] = s.x[kRate / 16] ^ Ops::template words<low, high>();
  }
};

}  // namespace crypthash::lanes16
