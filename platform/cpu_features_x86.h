// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The processor probe on x86-64 (platform/cpu_features.h picks it). CPUID says which instructions
// this x86-64 processor has;
// XGETBV says which register state the operating system saves across context switches (XCR0).
// An instruction set is usable only when both agree: AVX and AVX2 need the XMM and YMM state,
// AVX-512 the opmask and all of the ZMM state as well.
//
// Header-only, plain functions on plain data, nothing from the C++ runtime library, so that the
// streaming library shares it with the tool, the tests, the fuzzer, the matrix and the scripts
// (through platform/cpu_level.h, which names the levels the libraries are built for).
#pragma once

#include <cpuid.h>
#include <stdint.h>

namespace crypthash::cpu {

// The words the probe reads. Leaf 7 is meaningful only when max_leaf reaches it, XCR0 only when
// the OS has enabled XSAVE (CPUID.1:ECX OSXSAVE); the probe leaves them zero otherwise.
struct CpuidWords {
  uint32_t max_leaf = 0;   // CPUID leaf 0 EAX: the highest basic leaf
  uint32_t leaf1_ecx = 0;  // CPUID leaf 1
  uint32_t leaf1_edx = 0;
  uint32_t leaf7_ebx = 0;  // CPUID leaf 7, subleaf 0
  uint32_t leaf7_ecx = 0;
  uint64_t xcr0 = 0;       // XGETBV(0)
};

// What the words say.
struct Features {
  // The processor has the instructions.
  bool sse2 = false;
  bool avx = false;
  bool avx2 = false;
  bool avx512f = false;
  bool avx512vl = false;
  bool avx512bw = false;
  bool avx512dq = false;
  bool avx512vbmi2 = false;
  // The operating system saves the registers.
  bool os_xmm = false;     // SSE state
  bool os_ymm = false;     // the upper halves of YMM
  bool os_avx512 = false;  // opmask, the upper halves of ZMM0-15 and ZMM16-31
};

// The processor's features as code needs them: the instruction sets, and the register state the
// operating system saves (AVX needs the YMM state, AVX-512 the opmask and ZMM state as well).
// One bit each (bit()) in a word of needs or of usable features.
enum class Feature : unsigned {
  sse2,
  avx,
  avx2,
  avx512f,
  avx512vl,
  avx512bw,
  avx512dq,
  avx512vbmi2,
  ymm_state,         // XCR0: XMM and YMM registers
  opmask_zmm_state,  // XCR0: opmask registers, upper halves of ZMM0-15, ZMM16-31
};
inline constexpr Feature kFeatures[] = {
    Feature::sse2,     Feature::avx,      Feature::avx2,      Feature::avx512f,
    Feature::avx512vl, Feature::avx512bw, Feature::avx512dq,  Feature::avx512vbmi2,
    Feature::ymm_state, Feature::opmask_zmm_state};
constexpr uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }

// The levels code is built for, in increasing order, with the features each adds to those of
// the levels before it; their compiler flags are in cmake/CryptHash.cmake, in the same order.
enum class Level { sse2, avx, avx2, avx512, avx512bw, vbmi2 };
inline constexpr Level kLevels[] = {Level::sse2,   Level::avx,      Level::avx2,
                                    Level::avx512, Level::avx512bw, Level::vbmi2};
struct LevelRow {
  Level level;
  const char *name;   // the build's spelling
  const char *title;  // the processor feature, for people
  uint32_t adds;
};
inline constexpr LevelRow kLevelRows[] = {
    {Level::sse2, "sse2", "SSE2", bit(Feature::sse2)},
    {Level::avx, "avx", "AVX", bit(Feature::avx) | bit(Feature::ymm_state)},
    {Level::avx2, "avx2", "AVX2", bit(Feature::avx2)},
    {Level::avx512, "avx512", "AVX-512VL",
     bit(Feature::avx512f) | bit(Feature::avx512vl) | bit(Feature::opmask_zmm_state)},
    {Level::avx512bw, "avx512bw", "AVX-512BW/DQ", bit(Feature::avx512bw) | bit(Feature::avx512dq)},
    {Level::vbmi2, "vbmi2", "AVX-512 VBMI2", bit(Feature::avx512vbmi2)},
};

namespace {
// The features the including unit's compiler flags let it use, which its code therefore needs.
// Each unit has its own flags, so this is internal to each (no definition is shared). A unit
// built with a level's flags gets exactly that level's needs().
constexpr uint32_t compiled_features() {
  uint32_t bits = 0;
#if defined(__SSE2__)
  bits |= bit(Feature::sse2);
#endif
#if defined(__AVX__)
  bits |= bit(Feature::avx) | bit(Feature::ymm_state);
#endif
#if defined(__AVX2__)
  bits |= bit(Feature::avx2);
#endif
#if defined(__AVX512F__)
  bits |= bit(Feature::avx512f) | bit(Feature::opmask_zmm_state);
#endif
#if defined(__AVX512VL__)
  bits |= bit(Feature::avx512vl);
#endif
#if defined(__AVX512BW__)
  bits |= bit(Feature::avx512bw);
#endif
#if defined(__AVX512DQ__)
  bits |= bit(Feature::avx512dq);
#endif
#if defined(__AVX512VBMI2__)
  bits |= bit(Feature::avx512vbmi2);
#endif
  return bits;
}
}  // namespace

namespace detail {
inline bool bit(uint64_t word, int n) { return (word >> n & 1) != 0; }
}  // namespace detail

// Runs CPUID (and XGETBV where the operating system has enabled it) afresh on each call.
inline CpuidWords read_words() {
  CpuidWords w;
  uint32_t a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return w;
  w.max_leaf = a;
  if (w.max_leaf >= 1) {
    __cpuid(1, a, b, c, d);
    w.leaf1_ecx = c;
    w.leaf1_edx = d;
  }
  if (w.max_leaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    w.leaf7_ebx = b;
    w.leaf7_ecx = c;
  }
  // XGETBV faults unless the OS has set CR4.OSXSAVE, which CPUID reports as OSXSAVE.
  if (detail::bit(w.leaf1_ecx, 27)) {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    w.xcr0 = static_cast<uint64_t>(hi) << 32 | lo;
  }
  return w;
}

inline Features parse(const CpuidWords &w) {
  Features f;
  if (w.max_leaf < 1) return f;
  f.sse2 = detail::bit(w.leaf1_edx, 26);
  f.avx = detail::bit(w.leaf1_ecx, 28);
  if (w.max_leaf >= 7) {
    f.avx2 = detail::bit(w.leaf7_ebx, 5);
    f.avx512f = detail::bit(w.leaf7_ebx, 16);
    f.avx512dq = detail::bit(w.leaf7_ebx, 17);
    f.avx512bw = detail::bit(w.leaf7_ebx, 30);
    f.avx512vl = detail::bit(w.leaf7_ebx, 31);
    f.avx512vbmi2 = detail::bit(w.leaf7_ecx, 6);
  }
  if (detail::bit(w.leaf1_ecx, 27)) {  // OSXSAVE: XCR0 was read
    f.os_xmm = (w.xcr0 & 0x2) == 0x2;
    f.os_ymm = (w.xcr0 & 0x6) == 0x6;
    f.os_avx512 = (w.xcr0 & 0xE6) == 0xE6;
  } else {
    // Without XSAVE the operating system still saves the SSE registers (FXSAVE), which every
    // x86-64 system does; nothing wider.
    f.os_xmm = f.sse2;
  }
  return f;
}

inline Features probe_features() { return parse(read_words()); }

// The features this machine can use: an instruction set only where the registers it uses are
// saved as well (SSE2 with the XMM state; AVX and above need ymm_state, AVX-512
// opmask_zmm_state, which the levels name).
inline uint32_t usable(const Features &f) {
  uint32_t bits = 0;
  const auto add = [&bits](bool present, Feature feature) {
    if (present) bits |= bit(feature);
  };
  add(f.sse2 && f.os_xmm, Feature::sse2);
  add(f.avx, Feature::avx);
  add(f.avx2, Feature::avx2);
  add(f.avx512f, Feature::avx512f);
  add(f.avx512vl, Feature::avx512vl);
  add(f.avx512bw, Feature::avx512bw);
  add(f.avx512dq, Feature::avx512dq);
  add(f.avx512vbmi2, Feature::avx512vbmi2);
  add(f.os_ymm, Feature::ymm_state);
  add(f.os_avx512, Feature::opmask_zmm_state);
  return bits;
}

inline uint32_t usable() { return usable(probe_features()); }

// The processor's vendor, family and model (CPUID leaf 0's vendor string, leaf 1's EAX with the
// extended family and model folded in), for choices that measurements make per family.
enum class Vendor { other, intel, amd };
struct Family {
  Vendor vendor = Vendor::other;
  uint32_t family = 0;
  uint32_t model = 0;
};

inline Family processor_family() {
  Family f;
  uint32_t a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0 || a < 1) return f;
  if (b == 0x756E6547 && d == 0x49656E69 && c == 0x6C65746E) f.vendor = Vendor::intel;  // GenuineIntel
  if (b == 0x68747541 && d == 0x69746E65 && c == 0x444D4163) f.vendor = Vendor::amd;    // AuthenticAMD
  __cpuid(1, a, b, c, d);
  const uint32_t base = a >> 8 & 0xF;
  f.family = base == 0xF ? base + (a >> 20 & 0xFF) : base;
  f.model = base == 0x6 || base == 0xF ? (a >> 12 & 0xF0) | (a >> 4 & 0xF) : a >> 4 & 0xF;
  return f;
}

// The words the probe reads, by the name the architecture-neutral code uses.
using ProbeWords = CpuidWords;

}  // namespace crypthash::cpu
