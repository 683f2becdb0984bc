// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A second permutation, written apart from every library's: each lane one 128-bit integer, the
// S-box a table of its sixteen values applied to one bit column at a time, the linear layer taken
// term by term from the table of terms. The reference libraries are checked against it (never
// against themselves), and the test vectors of product/test_vectors.json were computed with it.
// It shares only the constant tables with the libraries; the known answers check those.
#pragma once

#include <stdint.h>

#include "../definition/constants.h"

namespace crypthash::test {

using Lane128 = unsigned __int128;

// The S-box on one column: input bit k is row k's bit, output bit k goes to row k. (From the
// round's definition: y1 = x0 ^ (x1 | x2), y3 = x1 ^ (x2 & x3), y0 = x3 ^ (x0 & y3),
// y2 = x2 ^ (x3 & y1), tabulated.)
inline constexpr uint8_t kModelSbox[16] = {0x0, 0x2, 0xA, 0x9, 0x6, 0x4, 0xE, 0xD,
                                           0x1, 0x7, 0xF, 0x8, 0xB, 0xC, 0x3, 0x5};

inline Lane128 model_rotate_right(Lane128 x, int n) {
  n &= 127;
  return n == 0 ? x : (x >> n) | (x << (128 - n));
}

// Lane k is bytes 16k to 16k+15 of the state, least significant byte first.
inline void model_round(Lane128 (&lane)[16], int round) {
  Lane128 s[16] = {};
  for (int column = 0; column < 4; ++column) {
    for (int bit = 0; bit < 128; ++bit) {
      unsigned in = 0;
      for (int row = 0; row < 4; ++row) in |= static_cast<unsigned>(lane[4 * row + column] >> bit & 1) << row;
      const unsigned out = kModelSbox[in];
      for (int row = 0; row < 4; ++row) s[4 * row + column] |= static_cast<Lane128>(out >> row & 1) << bit;
    }
  }
  for (int i = 0; i < 16; ++i) {
    Lane128 sum = 0;
    for (int k = 0; k < 16; ++k) {
      if (kLinearTerms[i] & (1u << k)) sum ^= s[k];
    }
    lane[i] = model_rotate_right(sum, kRotation[round % 4][i % 4]);
  }
  lane[15] ^= kRoundConstants[round];
}

// The exported permutation's contract: rounds 0 to rounds-1, and a count outside 1 to 24 leaves
// the state as it was.
inline void model_permutation(unsigned char *state, int rounds) {
  if (rounds < 1 || rounds > kMaxRounds) return;
  Lane128 lane[16];
  for (int k = 0; k < 16; ++k) {
    lane[k] = 0;
    for (int b = 15; b >= 0; --b) lane[k] = lane[k] << 8 | state[16 * k + b];
  }
  for (int j = 0; j < rounds; ++j) model_round(lane, j);
  for (int k = 0; k < 16; ++k) {
    for (int b = 0; b < 16; ++b) state[16 * k + b] = static_cast<unsigned char>(lane[k] >> (8 * b));
  }
}

}  // namespace crypthash::test
