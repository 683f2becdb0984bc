// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The one processor vocabulary and probe of the project, one header per architecture: on x86-64
// CPUID and XGETBV (cpu_features_x86.h), on aarch64 the kernel's hardware capabilities
// (cpu_features_aarch64.h), on WebAssembly what the unit was compiled with
// (cpu_features_wasm.h). Each defines, in crypthash::cpu, the features code can need (Feature,
// one bit() each), the levels code is built for with the features each adds (Level,
// kLevelRows), compiled_features() (what the including unit's flags enable), ProbeWords (what
// the probe reads), read_words(), parse() and usable() (the features this machine can use).
// Below, what follows for every architecture: a level's needs, and whether needs are met.
//
// Header-only, plain functions on plain data, nothing from the C++ runtime library, so that the
// streaming library shares it with the tool, the tests, the fuzzer, the matrix and the scripts
// (through platform/cpu_level.h, which names the levels the libraries are built for).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include "cpu_features_x86.h"
#elif defined(__aarch64__)
#include "cpu_features_aarch64.h"
#elif defined(__wasm__)
#include "cpu_features_wasm.h"
#else
#error "no processor probe for this architecture (platform/cpu_features_*.h)"
#endif

namespace crypthash::cpu {

inline constexpr Level kBaseLevel = kLevels[0];

// The features code built for `level` needs: those it adds and those of every level before it.
constexpr uint32_t needs(Level level) {
  uint32_t bits = 0;
  for (const LevelRow &row : kLevelRows) {
    bits |= row.adds;
    if (row.level == level) break;
  }
  return bits;
}
// Whether `bits` are exactly the needs of a level, as the flags of a unit built for one give.
constexpr bool level_needs(uint32_t bits) {
  for (Level level : kLevels) {
    if (needs(level) == bits) return true;
  }
  return false;
}
static_assert(sizeof kLevelRows / sizeof kLevelRows[0] == sizeof kLevels / sizeof kLevels[0],
              "every level has a row");

// Whether every bit of `needs` is usable here.
inline bool runs(uint32_t needs, uint32_t usable_bits) { return (needs & ~usable_bits) == 0; }

}  // namespace crypthash::cpu
