// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What the processor can run, its name, and the timestamp counter the matrix measures with.
#pragma once

#include <stdint.h>

#include <string>

#include "../../platform/cpu_level.h"

namespace crypthash::matrix {

// The processor levels the libraries are built for (cpu::level_name "avx512",
// cpu::level_title "AVX-512VL").
using Level = cpu::Level;

// True when both the processor (CPUID) and the operating system (the register state it saves,
// read with XGETBV) support the level: a library built for it can run here.
inline bool cpu_runs(Level level) { return cpu::runs_here(level); }

// The processor's brand string, e.g. "Intel(R) Xeon(R) Processor @ 2.00GHz".
std::string cpu_brand();

inline uint64_t tsc_now() {
  uint32_t lo, hi;
  __asm__ __volatile__("rdtsc" : "=a"(lo), "=d"(hi));
  return (uint64_t(hi) << 32) | lo;
}

struct TscRate {
  double mhz;      // ticks per microsecond, median of the windows
  bool invariant;  // CPUID says the counter ticks at a constant rate in every power state
};

// Counts timestamp ticks against CLOCK_MONOTONIC over `windows` windows of `seconds` each.
TscRate measure_tsc(int windows, double seconds);

double monotonic_seconds();

}  // namespace crypthash::matrix
