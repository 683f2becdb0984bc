// Which of the simd512 kernels this processor runs: CPUID for the instruction sets and XGETBV for
// the register state the operating system saves (XMM, YMM, the opmask registers and all 32 ZMM
// registers). Needs no AVX-512 flags, so a dispatcher built for any level can call it.
#pragma once

#include <cpuid.h>
#include <stdint.h>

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

inline Avx512Level avx512_level() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c >> 27 & 1)) return Avx512Level::none;  // OSXSAVE
  uint32_t xcr0_lo, xcr0_hi;
  __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
  constexpr uint32_t kZmmState = 0xE6;  // SSE, AVX, opmask, ZMM0-15 upper halves, ZMM16-31
  if ((xcr0_lo & kZmmState) != kZmmState) return Avx512Level::none;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return Avx512Level::none;
  constexpr unsigned kF = 1u << 16, kDQ = 1u << 17, kBW = 1u << 30, kVL = 1u << 31;
  if ((b & (kF | kDQ | kBW | kVL)) != (kF | kDQ | kBW | kVL)) return Avx512Level::none;
  constexpr unsigned kVbmi2 = 1u << 6;
  return (c & kVbmi2) ? Avx512Level::vbmi2 : Avx512Level::f;
}

}  // namespace crypthash::simd512
