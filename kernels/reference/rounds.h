// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The reference rounds: plain loops over arrays of lanes, each lane two 64-bit words, as the
// rounds are defined, and the moves between lanes and state bytes. Ordinary functions local to
// the one library that includes it, not force-inlined; the library's exported permutation runs
// them.
#pragma once

#include <stdint.h>

#include "../../definition/constants.h"

namespace crypthash::reference {

// A 128-bit lane as two 64-bit words, word 0 the low half.
struct Lane {
  uint64_t w[2];
};

// 256 bytes: lane k is bytes 16k to 16k+15, row k div 4, column k mod 4.
struct State {
  Lane lane[16];
};

namespace {

constexpr auto kRoundConstants64 = round_constants<uint64_t>();

uint64_t load_word(const unsigned char *p) {
  uint64_t w = 0;
  for (int m = 7; m >= 0; --m) w = (w << 8) | p[m];
  return w;
}

void store_word(unsigned char *p, uint64_t w) {
  for (int m = 0; m < 8; ++m) p[m] = static_cast<unsigned char>(w >> (8 * m));
}

Lane rotate_right(Lane in, int n) {
  if (n >= 64) {
    in = Lane{{in.w[1], in.w[0]}};
    n -= 64;
  }
  if (n == 0) return in;
  return Lane{{(in.w[0] >> n) | (in.w[1] << (64 - n)), (in.w[1] >> n) | (in.w[0] << (64 - n))}};
}

void round_function(State &s, int j) {
  State sbox, linear, rotated;
  for (int c = 0; c < 4; ++c) {
    for (int w = 0; w < 2; ++w) {
      const uint64_t x0 = s.lane[c].w[w], x1 = s.lane[c + 4].w[w];
      const uint64_t x2 = s.lane[c + 8].w[w], x3 = s.lane[c + 12].w[w];
      const uint64_t y1 = x0 ^ (x1 | x2);
      const uint64_t y3 = x1 ^ (x2 & x3);
      const uint64_t y0 = x3 ^ (x0 & y3);
      const uint64_t y2 = x2 ^ (x3 & y1);
      sbox.lane[c].w[w] = y0;
      sbox.lane[c + 4].w[w] = y1;
      sbox.lane[c + 8].w[w] = y2;
      sbox.lane[c + 12].w[w] = y3;
    }
  }
  for (int i = 0; i < 16; ++i) {
    linear.lane[i] = Lane{{0, 0}};
    for (int k = 0; k < 16; ++k) {
      if (kLinearTerms[i] >> k & 1) {
        linear.lane[i].w[0] ^= sbox.lane[k].w[0];
        linear.lane[i].w[1] ^= sbox.lane[k].w[1];
      }
    }
  }
  for (int i = 0; i < 16; ++i) rotated.lane[i] = rotate_right(linear.lane[i], kRotation[j % 4][i % 4]);
  rotated.lane[15].w[0] ^= kRoundConstants64[j];
  s = rotated;
}

}  // namespace

}  // namespace crypthash::reference
