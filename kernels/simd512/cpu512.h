// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Which of the simd512 kernels this processor runs, read from the project's one probe
// (platform/cpu_features.h). Needs no AVX-512 flags, so code built for any level can call it.
#pragma once

#include "../../platform/cpu_features.h"

namespace crypthash::simd512 {

enum class Avx512Level {
  none,   // no AVX-512 kernel runs here
  f,      // AVX-512F/VL/BW/DQ: RotationAvx512F
  vbmi2,  // also AVX512-VBMI2: RotationVbmi2
};

inline const char *level_name(Avx512Level level) {
  switch (level) {
    case Avx512Level::none: return "none";
    case Avx512Level::f: return "AVX-512F/VL/BW/DQ";
    case Avx512Level::vbmi2: return "AVX-512F/VL/BW/DQ + VBMI2";
  }
  return "?";
}

// The rotations run where the processor levels they are built at do: RotationAvx512F at
// avx512bw, RotationVbmi2 at vbmi2.
inline Avx512Level avx512_level() {
  const uint32_t usable = cpu::usable();
  if (!cpu::runs(cpu::needs(cpu::Level::avx512bw), usable)) return Avx512Level::none;
  return cpu::runs(cpu::needs(cpu::Level::vbmi2), usable) ? Avx512Level::vbmi2 : Avx512Level::f;
}

}  // namespace crypthash::simd512
