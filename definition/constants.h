// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The one copy of the permutation's constants. Every form derives its own encoding
// (64-bit words, bytes, 128-bit entries, vectors) from these tables at compile time.
#pragma once

#include <stdint.h>

namespace crypthash {

inline constexpr int kMaxRounds = 24;

// The first 24 bytes of the fractional part of pi, one per round.
inline constexpr uint8_t kRoundConstants[kMaxRounds] = {
    0x24, 0x3F, 0x6A, 0x88, 0x85, 0xA3, 0x08, 0xD3, 0x13, 0x19, 0x8A, 0x2E,
    0x03, 0x70, 0x73, 0x44, 0xA4, 0x09, 0x38, 0x22, 0x29, 0x9F, 0x31, 0xD0,
};

// Right-rotation amounts of a lane, indexed by [round index mod 4][column].
inline constexpr int kRotation[4][4] = {
    {0, 14, 20, 22},
    {0, 13, 68, 91},
    {0, 27, 42, 106},
    {0, 32, 48, 80},
};

// The round constants in another word type, for forms that add them as wider words.
template <class Word>
struct RoundConstantTable {
  Word value[kMaxRounds];
  constexpr const Word &operator[](int round) const { return value[round]; }
};

template <class Word>
constexpr RoundConstantTable<Word> round_constants() {
  RoundConstantTable<Word> table{};
  for (int j = 0; j < kMaxRounds; ++j) table.value[j] = kRoundConstants[j];
  return table;
}

template <class... Lane>
constexpr uint16_t lane_set(Lane... lane) {
  return static_cast<uint16_t>((0u | ... | (1u << lane)));
}

// Linear layer: output lane i is the XOR of the S-box output lanes in kLinearTerms[i].
inline constexpr uint16_t kLinearTerms[16] = {
    lane_set(2, 3, 8, 9, 13),
    lane_set(0, 1, 2, 3, 10, 11, 13, 15),
    lane_set(0, 1, 10, 11, 15),
    lane_set(0, 1, 2, 3, 8, 9, 13, 15),
    lane_set(1, 6, 7, 8, 9, 12),
    lane_set(1, 3, 4, 5, 6, 7, 10, 11, 13, 14),
    lane_set(3, 4, 5, 10, 11, 14),
    lane_set(1, 3, 4, 5, 6, 7, 8, 9, 12, 15),
    lane_set(0, 1, 5, 10, 11, 12, 13),
    lane_set(2, 3, 5, 7, 8, 9, 10, 11, 14, 15),
    lane_set(2, 3, 7, 8, 9, 14, 15),
    lane_set(0, 1, 5, 7, 8, 9, 10, 11, 12, 13),
    lane_set(4, 5, 9, 14, 15),
    lane_set(6, 7, 9, 11, 12, 13, 14, 15),
    lane_set(6, 7, 11, 12, 13),
    lane_set(4, 5, 9, 11, 12, 13, 14, 15),
};

}  // namespace crypthash
