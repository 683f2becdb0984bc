// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Rounds in a loop over the round index, for the kernel on 128-bit lanes: each round branches on
// its index mod 4 into one of four straight rotation paths with the amounts as instruction
// constants, then adds its constant into lane 15.
#pragma once

#include <stdint.h>

#include "../../platform/attributes.h"
#include "round128.h"

namespace crypthash::simd128 {

// Round t: S-box and linear layer, the rotation of row t mod 4 in one of four straight paths,
// then the round constant into lane 15.
CRYPTHASH_ALWAYS_INLINE void loop_round(Vec (&x)[16], uint64_t t) {
  sbox_layer(x);
  linear_layer(x);
  switch (t % 4) {
    case 0: rotate_columns<0>(x); break;
    case 1: rotate_columns<1>(x); break;
    case 2: rotate_columns<2>(x); break;
    default: rotate_columns<3>(x); break;
  }
  x[15] = add_round_constant(x[15], RCON8[static_cast<int>(t)]);
}

// Rounds 0 to rounds - 1; the caller keeps rounds within the 24 constants.
CRYPTHASH_ALWAYS_INLINE void run_rounds(Vec (&x)[16], uint64_t rounds) {
  for (uint64_t t = 0; t < rounds; ++t) loop_round(x, t);
}

// The Rounds policy of Kernel128 (kernel128.h).
struct RoundLoop {
  template <int Rounds>
  CRYPTHASH_ALWAYS_INLINE static void run(Vec (&x)[16]) { run_rounds(x, Rounds); }
};

}  // namespace crypthash::simd128
