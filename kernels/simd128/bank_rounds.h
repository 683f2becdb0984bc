// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Rounds whose lane rotation is a routine of its own, for the kernel on 128-bit lanes: columns 1
// to 3 pass through a bank in memory for the rotation, column 0 stays in registers, and the
// rounds run four per pass.
#pragma once

#include <stdint.h>

#include "../../platform/attributes.h"
#include "round128.h"

namespace crypthash::simd128 {

// The bank through which the rotation routine reads and writes the lanes, in register order.
struct alignas(64) Regs128 {
  Vec r[16];
};

// The lane rotation of one round: type = round index mod 4 selects the amounts (types 0, 1 and
// 2 rows 0 to 2, every other value row 3). Registers 4 to 15 are rotated in place; column 0,
// registers 0 to 3, is never touched. A routine of its own, never inlined or specialised for a
// constant type. Its loads are kept inside each path (no hoisting above the switch), where they
// fold into the shift and exchange instructions and the routine needs only two vector registers,
// so the caller keeps its other values in registers across the call. Local to the library that
// includes it, so that the caller knows which registers it uses. noclone and the optimize
// attribute are GCC's; clang, which knows neither, gets noinline alone, as it did when it
// ignored them.
#if defined(__clang__)
__attribute__((noinline))
#else
__attribute__((noinline, noclone, optimize("no-code-hoisting")))
#endif
static void shiftrows_regs128(Regs128 &regs, uint32_t type) {
  switch (type) {
    case 0: rotate_columns<0>(regs.r); break;
    case 1: rotate_columns<1>(regs.r); break;
    case 2: rotate_columns<2>(regs.r); break;
    default: rotate_columns<3>(regs.r); break;
  }
}

// Round t on the lanes in x. Columns 1 to 3 pass through the bank for the rotation; column 0
// stays in registers.
CRYPTHASH_ALWAYS_INLINE void bank_round(Vec (&x)[16], Regs128 &bank, uint32_t t) {
  sbox_layer(x);
  linear_layer(x);
  CRYPTHASH_UNROLLED
  for (int i = 4; i < 16; ++i) bank.r[i] = x[i];
  shiftrows_regs128(bank, t & 3);
  CRYPTHASH_UNROLLED
  for (int i = 4; i < 16; ++i) x[i] = bank.r[i];
  x[15] = add_round_constant(x[15], RCON8[t]);
}

// The Rounds policy of Kernel128 (kernel128.h): the rounds of a hash permutation, four per pass.
struct BankRounds {
  template <int Rounds>
  CRYPTHASH_ALWAYS_INLINE static void run(Vec (&x)[16]) {
    static_assert(Rounds % 4 == 0, "passes of four rounds");
    Regs128 bank;
    for (uint32_t t = 0; t < Rounds; t += 4) {
      bank_round(x, bank, t);
      bank_round(x, bank, t + 1);
      bank_round(x, bank, t + 2);
      bank_round(x, bank, t + 3);
    }
  }
};

}  // namespace crypthash::simd128
