// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Four states at once on 512-bit vectors: register k holds lane k of the four states, state s in
// 128-bit slot s. The S-box and the linear layer are then the lane-by-lane definition on whole
// registers (the linear layer as plain three-input XORs), every register rotates by one constant
// amount, and loading the four states' blocks is a 4x4 transpose of 128-bit slots.
//
// Kernel512x4<Instance, Rotation> shares the rotation policies and helpers of kernel512.h. It is a
// kernel of sponge/driver.h whose Lanes are the four states and whose Blocks are the addresses of
// the four states' blocks, so the mode (block loop, feed-forward, last-block mark) is the driver's.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <utility>

#include "kernel512.h"

namespace crypthash::simd512 {

namespace detail {

// ---- The linear layer as three-input XORs -------------------------------------------------------
//
// 26 gates: values 0 to 15 are the S-box output lanes, value 16 + g is gate g, the XOR of two or
// three earlier values (a third input of -1 is none). Output lane i is value kLinearOutputs[i].
// The static_assert below checks the schedule against kLinearTerms.

inline constexpr int kLinearGateCount = 26;
inline constexpr int8_t kLinearGates[kLinearGateCount][3] = {
    {9, 14, 15},  {11, 12, 13}, {8, 9, -1},   {10, 11, -1}, {3, 4, 5},    {1, 6, 7},
    {2, 3, 13},   {0, 1, 15},   {3, 7, 16},   {4, 5, 16},   {2, 8, 24},   {5, 10, 17},
    {14, 19, 20}, {12, 18, 21}, {0, 1, 27},   {6, 7, 17},   {15, 20, 29}, {18, 22, 23},
    {7, 18, 30},  {19, 22, 23}, {18, 22, -1}, {5, 19, 26},  {19, 23, -1}, {17, 25, -1},
    {13, 21, 28}, {16, 31, -1},
};
inline constexpr int8_t kLinearOutputs[16] = {36, 35, 38, 33, 29, 40, 28, 32,
                                              30, 37, 26, 34, 25, 41, 31, 39};

struct LinearValues {
  uint16_t lanes[16 + kLinearGateCount];
};
constexpr LinearValues linear_values() {
  LinearValues v{};
  for (int k = 0; k < 16; ++k) v.lanes[k] = static_cast<uint16_t>(1u << k);
  for (int g = 0; g < kLinearGateCount; ++g) {
    uint16_t x = 0;
    for (int i = 0; i < 3; ++i) {
      const int in = kLinearGates[g][i];
      if (in >= 0) x ^= v.lanes[in];
    }
    v.lanes[16 + g] = x;
  }
  return v;
}
constexpr bool gates_match() {
  const LinearValues v = linear_values();
  for (int g = 0; g < kLinearGateCount; ++g) {
    for (int i = 0; i < 3; ++i) {
      if (kLinearGates[g][i] >= 16 + g || kLinearGates[g][i] < (i == 2 ? -1 : 0)) return false;
    }
  }
  for (int i = 0; i < 16; ++i) {
    if (v.lanes[kLinearOutputs[i]] != kLinearTerms[i]) return false;
  }
  return true;
}
static_assert(gates_match(), "the gate schedule of the linear layer is wrong");

// Lane 15 takes the round constant as the third input of its gate, which has two inputs and
// feeds no other gate.
constexpr bool lane15_gate_takes_constant() {
  const int gate = kLinearOutputs[15] - 16;
  if (gate < 0 || kLinearGates[gate][2] != -1) return false;
  for (int g = 0; g < kLinearGateCount; ++g) {
    for (int i = 0; i < 3; ++i) {
      if (kLinearGates[g][i] == kLinearOutputs[15]) return false;
    }
  }
  return true;
}
static_assert(lane15_gate_takes_constant(), "lane 15's gate cannot take the round constant");

// The input of gate g that no later gate reads and that is no output (-1 if there is none): a
// three-input operation overwrites its first input, which then needs no copy.
constexpr int dead_input(int g) {
  for (int i = 0; i < 3; ++i) {
    const int in = kLinearGates[g][i];
    if (in < 0) continue;
    bool read_later = false;
    for (int h = g + 1; h < kLinearGateCount; ++h) {
      for (int j = 0; j < 3; ++j) read_later |= kLinearGates[h][j] == in;
    }
    for (int k = 0; k < 16; ++k) read_later |= kLinearOutputs[k] == in;
    if (!read_later) return i;
  }
  return -1;
}
constexpr int last_read_input(int g) { return dead_input(g) < 0 ? 0 : dead_input(g); }

// ---- Operand placement --------------------------------------------------------------------------
//
// The destination operand of each three-input operation, by rotation row, where the latest input
// goes there (kLatestInDestination in kernel512.h). Arrival times are modelled in steady state: 2
// cycles through the destination, 3 through another operand, 2 per rotation instruction, with the
// rounds repeated until each row starts from the times the row before it leaves. An operation off
// the critical path keeps the input that nothing reads later where that delays no output lane, so
// it needs no copy.

struct RowPlacement {
  int8_t sbox[4][4];  // by column: y1, y3, then the new lanes x2 and x0 (Kernel512x4::sbox)
  int8_t gate[kLinearGateCount];
};
struct Placements {
  RowPlacement row[4];
};

constexpr int rotation_time(int n) { return n == 0 ? 0 : n == 64 || n % 8 == 0 ? 2 : 4; }

// One operation: its inputs' value numbers (-1 for the round constant), how many, and the input
// nothing reads later (-1 if every input is read again).
struct Operation {
  int in[3], n, dead;
};
constexpr int latest_input(const int (&t)[3], int n, int preferred) {
  int best = preferred;
  for (int i = 0; i < n; ++i) best = t[i] > t[best] ? i : best;
  return best;
}
constexpr int result_time(const int (&t)[3], int n, int dest) {
  int r = t[dest] + 2;
  for (int i = 0; i < n; ++i) r = i != dest && t[i] + 3 > r ? t[i] + 3 : r;
  return r;
}

// Values: 0 to 15 the lanes before the S-box, 16 + 4c + k the S-box's results in column c (k = 0:
// y1, 1: y3, 2: new x2, 3: new x0), 32 + g gate g. Operations: 4c + k the S-box's, 16 + g the gates.
inline constexpr int kSboxValues = 16, kGateValues = 32, kOperations = 16 + kLinearGateCount;
constexpr int linear_input(int value) {  // the linear layer's lane k is an S-box result
  const int c = value % 4, r = value / 4;
  return value < 16 ? kSboxValues + 4 * c + (r == 0 ? 3 : r == 1 ? 0 : r == 2 ? 2 : 1)
                    : kGateValues + value - 16;
}
constexpr Operation operation(int o) {
  if (o < 16) {
    const int c = o / 4, k = o % 4, y1 = kSboxValues + 4 * c, y3 = y1 + 1;
    const int x0 = c, x1 = c + 4, x2 = c + 8, x3 = c + 12;
    return k == 0 ? Operation{{x0, x1, x2}, 3, -1}
           : k == 1 ? Operation{{x1, x2, x3}, 3, 0}
           : k == 2 ? Operation{{x2, x3, y1}, 3, 0}
                    : Operation{{x3, x0, y3}, 3, 0};
  }
  const int g = o - 16;
  Operation op{{0, 0, 0}, 0, -1};
  for (int i = 0; i < 3; ++i) {
    if (kLinearGates[g][i] >= 0) op.in[op.n++] = linear_input(kLinearGates[g][i]);
  }
  if (16 + g == kLinearOutputs[15]) {  // the round constant, ready
    op.n = 3;
    op.in[2] = -1;
  }
  op.dead = dead_input(g);
  return op;
}

constexpr Placements placements() {
  Placements p{};
  int lane[16] = {};
  for (int pass = 0; pass < 4; ++pass) {
    for (int row = 0; row < 4; ++row) {
      int dest[kOperations] = {};
      int v[kGateValues + kLinearGateCount] = {};
      for (int k = 0; k < 16; ++k) v[k] = lane[k];
      auto times = [&](const Operation &op, int (&t)[3]) {
        for (int i = 0; i < op.n; ++i) t[i] = op.in[i] < 0 ? 0 : v[op.in[i]];
      };
      auto result = [](int o) { return o < 16 ? kSboxValues + o : kGateValues + o - 16; };
      // Forward: the latest input in the destination.
      for (int o = 0; o < kOperations; ++o) {
        const Operation op = operation(o);
        int t[3] = {};
        times(op, t);
        if (op.n == 2) {
          v[result(o)] = std::max(t[0], t[1]) + 2;
          continue;
        }
        const int registers = op.in[op.n - 1] < 0 ? op.n - 1 : op.n;  // not the round constant
        dest[o] = latest_input(t, registers, op.dead < 0 ? 0 : op.dead);
        v[result(o)] = result_time(t, op.n, dest[o]);
      }
      // Backward: every value's latest time that delays no output lane; an operation whose dead
      // input in the destination meets it takes that input.
      int required[kGateValues + kLinearGateCount] = {};
      for (int &r : required) r = 1 << 20;
      for (int k = 0; k < 16; ++k) {
        required[linear_input(kLinearOutputs[k])] = v[linear_input(kLinearOutputs[k])];
      }
      for (int o = kOperations - 1; o >= 0; --o) {
        const Operation op = operation(o);
        const int need = required[result(o)];
        int t[3] = {};
        times(op, t);
        if (op.n == 3 && op.dead >= 0 && op.dead != dest[o] &&
            result_time(t, op.n, op.dead) <= need) {
          dest[o] = op.dead;
        }
        for (int i = 0; i < op.n; ++i) {
          if (op.in[i] < 0) continue;
          const int latency = op.n == 2 || i == dest[o] ? 2 : 3;
          required[op.in[i]] = std::min(required[op.in[i]], need - latency);
        }
      }
      for (int o = 0; o < kOperations; ++o) {
        if (o < 16) p.row[row].sbox[o / 4][o % 4] = static_cast<int8_t>(dest[o]);
        else p.row[row].gate[o - 16] = static_cast<int8_t>(dest[o]);
      }
      int earliest = 1 << 20;
      for (int k = 0; k < 16; ++k) {
        lane[k] = v[linear_input(kLinearOutputs[k])] + rotation_time(kRotation[row][k % 4]);
        earliest = std::min(earliest, lane[k]);
      }
      for (int &t : lane) t -= earliest;
    }
  }
  return p;
}
inline constexpr Placements kPlacements = placements();

// The round constants pre-rotated, one copy per slot.
struct alignas(64) RoundConstants4 {
  Words round[kMaxRounds];
};
constexpr RoundConstants4 round_constants4() {
  RoundConstants4 table{};
  for (int j = 0; j < kMaxRounds; ++j) {
    const Lane128 c = prerotated_constant(j);
    for (int s = 0; s < 4; ++s) {
      table.round[j].q[2 * s] = c.lo;
      table.round[j].q[2 * s + 1] = c.hi;
    }
  }
  return table;
}
inline constexpr RoundConstants4 kRoundConstants4 = round_constants4();

// Slot t of the result is slot s of input t and the other way round: four vectors of four slots
// transposed. The same call transposes back.
CRYPTHASH_ALWAYS_INLINE void transpose_slots(Vec &a, Vec &b, Vec &c, Vec &d) {
  const Vec ab01 = shuffle_slots<0x44>(a, b), ab23 = shuffle_slots<0xEE>(a, b);
  const Vec cd01 = shuffle_slots<0x44>(c, d), cd23 = shuffle_slots<0xEE>(c, d);
  a = shuffle_slots<0x88>(ab01, cd01);
  b = shuffle_slots<0xDD>(ab01, cd01);
  c = shuffle_slots<0x88>(ab23, cd23);
  d = shuffle_slots<0xDD>(ab23, cd23);
}

}  // namespace detail

template <const Instance &I, class Rotation>
struct Kernel512x4 {
  static constexpr Instance kInstance = I;
  static_assert(I.rate % 8 == 0 && I.rate > 0 && I.rate < 256, "the rate is whole 64-bit words");
  static_assert(I.rounds <= kMaxRounds, "24 round constants");

  static constexpr int kStates = 4;

  struct Lanes4 {
    Vec lane[16];
  };
  using Lanes = Lanes4;
  using Pointers = const unsigned char *const (&)[4];

  // The addresses of one block of each of the four states; += steps all four.
  struct Blocks {
    const unsigned char *at[4];

    CRYPTHASH_ALWAYS_INLINE Blocks &operator+=(int bytes) {
      CRYPTHASH_UNROLLED
      for (auto &q : at) q += bytes;
      return *this;
    }
  };

  // ---- One round ----

  template <int Row, int G>
  CRYPTHASH_ALWAYS_INLINE static void gate(Vec (&v)[16 + detail::kLinearGateCount],
                                           const Words &constant) {
    constexpr int first = Rotation::kLatestInDestination ? detail::kPlacements.row[Row].gate[G]
                                                         : detail::last_read_input(G);
    constexpr int a = detail::kLinearGates[G][first];
    constexpr int b = detail::kLinearGates[G][first == 0 ? 1 : 0];
    constexpr int c = detail::kLinearGates[G][first == 2 ? 1 : 2];
    if constexpr (c >= 0) {
      v[16 + G] = xor3(v[a], v[b], v[c]);
    } else if constexpr (16 + G == detail::kLinearOutputs[15]) {
      v[16 + G] = xor3(v[a], v[b], vec(constant));
    } else {
      v[16 + G] = xor_(v[a], v[b]);
    }
  }

  template <int Row, size_t... G>
  CRYPTHASH_ALWAYS_INLINE static void linear_layer(Lanes4 &x, const Words &constant,
                                                   std::index_sequence<G...>) {
    Vec v[16 + detail::kLinearGateCount];
    CRYPTHASH_UNROLLED
    for (int k = 0; k < 16; ++k) v[k] = x.lane[k];
    (gate<Row, G>(v, constant), ...);
    CRYPTHASH_UNROLLED
    for (int k = 0; k < 16; ++k) x.lane[k] = v[detail::kLinearOutputs[k]];
  }

  template <int Row, size_t... K>
  CRYPTHASH_ALWAYS_INLINE static void rotate(Lanes4 &x, std::index_sequence<K...>) {
    ((x.lane[K] = Rotation::template rotr<kRotation[Row][K % 4]>(x.lane[K])), ...);
  }

  static constexpr int sbox_destination(int row, int column, int op) {
    return Rotation::kLatestInDestination ? detail::kPlacements.row[row].sbox[column][op] : 0;
  }

  // The S-box on column C: x0 ^ (x1 | x2), x1 ^ (x2 & x3), x2 ^ (x3 & y1), x3 ^ (x0 & y3).
  // Without placement each overwrites its first input, so the last three overwrite inputs they
  // are the last to read.
  template <int Row, int C>
  CRYPTHASH_ALWAYS_INLINE static void sbox(Lanes4 &x) {
    const Vec x0 = x.lane[C], x1 = x.lane[C + 4], x2 = x.lane[C + 8], x3 = x.lane[C + 12];
    const Vec y1 = ternary<0x1E, sbox_destination(Row, C, 0)>(x0, x1, x2);
    const Vec y3 = ternary<0x78, sbox_destination(Row, C, 1)>(x1, x2, x3);
    x.lane[C + 8] = ternary<0x78, sbox_destination(Row, C, 2)>(x2, x3, y1);
    x.lane[C] = ternary<0x78, sbox_destination(Row, C, 3)>(x3, x0, y3);
    x.lane[C + 4] = y1;
    x.lane[C + 12] = y3;
  }

  // One round whose round index mod 4 is Row; `constant` is its pre-rotated round constant.
  template <int Row>
  CRYPTHASH_ALWAYS_INLINE static void round(Lanes4 &x, const Words &constant) {
    sbox<Row, 0>(x);
    sbox<Row, 1>(x);
    sbox<Row, 2>(x);
    sbox<Row, 3>(x);
    linear_layer<Row>(x, constant, std::make_index_sequence<detail::kLinearGateCount>());
    rotate<Row>(x, std::make_index_sequence<16>());
  }

  // ---- The four states ----

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes4 &x) {
    CRYPTHASH_UNROLLED
    for (Vec &v : x.lane) v = zero();
  }

  // The first `rounds` rounds, 0 to 24.
  CRYPTHASH_ALWAYS_INLINE static void permute_rounds(Lanes4 &x, int rounds) {
    const Words *constants = detail::kRoundConstants4.round;
    int j = 0;
    for (; j + 4 <= rounds; j += 4) {
      round<0>(x, constants[j]);
      round<1>(x, constants[j + 1]);
      round<2>(x, constants[j + 2]);
      round<3>(x, constants[j + 3]);
    }
    if (j < rounds) round<0>(x, constants[j++]);
    if (j < rounds) round<1>(x, constants[j++]);
    if (j < rounds) round<2>(x, constants[j++]);
  }

  // The instance's rounds.
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes4 &x) {
    static_assert(I.rounds % 4 == 0, "whole passes of four rounds");
    const Words *constants = detail::kRoundConstants4.round;
    for (int j = 0; j < I.rounds; j += 4) {
      round<0>(x, constants[j]);
      round<1>(x, constants[j + 1]);
      round<2>(x, constants[j + 2]);
      round<3>(x, constants[j + 3]);
    }
  }

  // The capacity of the four states, lanes rate / 16 to 15; the lane that the rate splits keeps
  // only its high words.
  struct Capacity {
    static constexpr int kFirst = I.rate / 16;
    static constexpr __mmask8 kSplit = I.rate % 16 != 0 ? 0xAA : 0xFF;
    Vec saved[16 - kFirst];

    CRYPTHASH_ALWAYS_INLINE void save(const Lanes4 &x) {
      saved[0] = _mm512_maskz_mov_epi64(kSplit, x.lane[kFirst]);
      CRYPTHASH_UNROLLED
      for (int k = kFirst + 1; k < 16; ++k) saved[k - kFirst] = x.lane[k];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes4 &x) const {
      CRYPTHASH_UNROLLED
      for (int k = kFirst; k < 16; ++k) x.lane[k] = xor_(x.lane[k], saved[k - kFirst]);
    }
  };

  // 0x80 into state byte rate of each state, the feed-forward sponge's last-block mark.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes4 &x) { mark_last_blocks(x, 0xF); }
  // The same into the states whose bits are set in `states`: the mark's word in their slots.
  CRYPTHASH_ALWAYS_INLINE static void mark_last_blocks(Lanes4 &x, unsigned states) {
    constexpr int k = I.rate / 16, word = I.rate % 16 != 0 ? 1 : 0;
    unsigned words = 0;
    for (int s = 0; s < 4; ++s) words |= (states >> s & 1) << (2 * s + word);
    x.lane[k] = xor_(x.lane[k], _mm512_maskz_set1_epi64(static_cast<__mmask8>(words), 0x80));
  }

  // XORs the block at blocks.at[s] (exactly rate bytes read) into state s.
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes4 &x, const Blocks &blocks) {
    constexpr int kLanes = (I.rate + 15) / 16;
    CRYPTHASH_UNROLLED
    for (int g = 0; 4 * g < kLanes; ++g) {
      Vec z[4];
      const int bytes = I.rate - 64 * g < 64 ? I.rate - 64 * g : 64;
      CRYPTHASH_UNROLLED
      for (int s = 0; s < 4; ++s) {
        z[s] = bytes == 64 ? load(blocks.at[s] + 64 * g)
                           : load_words(blocks.at[s] + 64 * g,
                                        static_cast<__mmask8>((1 << bytes / 8) - 1));
      }
      detail::transpose_slots(z[0], z[1], z[2], z[3]);
      CRYPTHASH_UNROLLED
      for (int i = 0; i < 4; ++i) {
        if (4 * g + i < kLanes) x.lane[4 * g + i] = xor_(x.lane[4 * g + i], z[i]);
      }
    }
  }

  // State s from / to its 256 bytes at states[s].
  CRYPTHASH_ALWAYS_INLINE static void load_states(Lanes4 &x, Pointers states) {
    CRYPTHASH_UNROLLED
    for (int g = 0; g < 4; ++g) {
      Vec z[4];
      CRYPTHASH_UNROLLED
      for (int s = 0; s < 4; ++s) z[s] = load(states[s] + 64 * g);
      detail::transpose_slots(z[0], z[1], z[2], z[3]);
      CRYPTHASH_UNROLLED
      for (int i = 0; i < 4; ++i) x.lane[4 * g + i] = z[i];
    }
  }
  CRYPTHASH_ALWAYS_INLINE static void store_states(unsigned char *const (&states)[4],
                                                   const Lanes4 &x) {
    CRYPTHASH_UNROLLED
    for (int g = 0; g < 4; ++g) {
      Vec z[4];
      CRYPTHASH_UNROLLED
      for (int i = 0; i < 4; ++i) z[i] = x.lane[4 * g + i];
      detail::transpose_slots(z[0], z[1], z[2], z[3]);
      CRYPTHASH_UNROLLED
      for (int s = 0; s < 4; ++s) store(states[s] + 64 * g, z[s]);
    }
  }
};

}  // namespace crypthash::simd512
