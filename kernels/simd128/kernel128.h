// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen 128-bit registers as a kernel of the sponge driver
// (sponge/driver.h). A form chooses how the rounds run, through a Rounds policy with
//   template <int Rounds> static void run(Vec (&x)[16]);
// everything else (absorb, capacity, mark, state and digest moves) is the same in every
// register-resident form.
#pragma once

#include <stdint.h>

#include "../../definition/instances.h"
#include "round128.h"

namespace crypthash::simd128 {

// A 16-byte lane value as a read-only table.
struct alignas(16) LaneBytes {
  uint8_t byte[16];
};

// The lane that the rate splits: the capacity mask keeps its capacity bytes, and the last-block
// marker adds 0x80 to its first capacity byte, state byte Rate.
template <int Rate>
constexpr LaneBytes capacity_mask() {
  LaneBytes mask{};
  for (int b = Rate % 16; b < 16; ++b) mask.byte[b] = 0xFF;
  return mask;
}
template <int Rate>
constexpr LaneBytes last_block_marker() {
  LaneBytes marker{};
  marker.byte[Rate % 16] = 0x80;
  return marker;
}
template <int Rate>
struct RateConstants {
  static constexpr LaneBytes kCapacityMask = capacity_mask<Rate>();
  static constexpr LaneBytes kLastBlockMarker = last_block_marker<Rate>();
};

// The round constants as 16-byte entries, XORed whole into lane 15.
inline constexpr RoundConstants128 RCON128 = round_constants128();

// Rounds four per pass, so every rotation amount is an immediate and the whole-byte ones are one
// byte rotation each; a pointer walks through RCON128 four entries per pass.
struct FourRoundPasses {
  template <int Rounds>
  CRYPTHASH_ALWAYS_INLINE static void run(Vec (&x)[16]) {
    static_assert(Rounds % 4 == 0 && Rounds > 0 && Rounds <= kMaxRounds, "passes of four rounds");
    const uint8_t(*constants)[16] = RCON128.entry;
    const uint8_t(*const end)[16] = RCON128.entry + Rounds;
    do {
      four_rounds<ByteRotations::yes>(x, constants);
      constants += 4;
    } while (constants != end);
  }
};

template <const Instance &I, class Rounds>
struct Kernel128 {
  static constexpr Instance kInstance = I;
  static constexpr int kRate = I.rate;
  static_assert(kRate % 8 == 0 && kRate < 256, "the rate is whole 8-byte words inside the state");
  using Lanes = Vec[16];

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &x) {
    CRYPTHASH_UNROLLED
    for (Vec &lane : x) lane = zero();
  }
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    simd128::absorb_block<kRate>(x, block);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) { Rounds::template run<I.rounds>(x); }
  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &x, const unsigned char *state) {
    simd128::load_state(x, state);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &x) {
    simd128::store_state(state, x);
  }
  // Whole lanes, one 16-byte store each.
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &x) {
    static_assert(Offset % 16 == 0 && N % 16 == 0 && Offset + N <= 256, "whole lanes");
    CRYPTHASH_UNROLLED
    for (int k = 0; k < N / 16; ++k) store(out + 16 * k, x[reg(Offset / 16 + k)]);
  }

  // The feed-forward of the capacity; the split lane is saved through the capacity mask.
  struct Capacity {
    simd128::Capacity<kRate> saved;
    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &x) {
      saved.save(x, load(RateConstants<kRate>::kCapacityMask.byte));
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &x) const { saved.feed_forward(x); }
  };
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &x) {
    simd128::mark_last_block<kRate>(x, load(RateConstants<kRate>::kLastBlockMarker.byte));
  }
};

}  // namespace crypthash::simd128
