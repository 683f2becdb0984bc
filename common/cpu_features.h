// What this x86-64 processor and its operating system let a program run. CPUID says which
// instructions the processor has; XGETBV says which register state the operating system saves
// across context switches (XCR0). An instruction set is usable only when both agree: AVX and AVX2
// need the XMM and YMM state, AVX-512 the opmask and all of the ZMM state as well.
//
// Header-only, plain functions on plain data, nothing from the C++ runtime library, so that the
// streaming library, the tools and the tests share one probe.
#pragma once

#include <cpuid.h>
#include <stdint.h>

namespace crypthash::cpu {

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
  // The operating system saves the registers (XCR0, read only where CPUID reports OSXSAVE).
  bool os_xmm = false;     // SSE state
  bool os_ymm = false;     // the upper halves of YMM
  bool os_avx512 = false;  // opmask, the upper halves of ZMM0-15 and ZMM16-31
};

// The instruction sets a kernel can need, as bits: each is set only when the processor has the
// instructions and the operating system saves the registers they use.
enum Feature : uint32_t {
  kSse2 = 1u << 0,
  kAvx = 1u << 1,
  kAvx2 = 1u << 2,
  kAvx512f = 1u << 3,
  kAvx512vl = 1u << 4,
  kAvx512bw = 1u << 5,
  kAvx512dq = 1u << 6,
  kAvx512vbmi2 = 1u << 7,
};

namespace detail {
inline bool bit(uint32_t word, int n) { return (word >> n & 1) != 0; }

inline uint64_t read_xcr0() {
  uint32_t lo, hi;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return static_cast<uint64_t>(hi) << 32 | lo;
}
}  // namespace detail

// Runs CPUID (and XGETBV where the operating system has enabled it) afresh on each call.
inline Features probe() {
  Features f;
  uint32_t a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return f;
  const uint32_t max_leaf = a;
  if (max_leaf < 1) return f;
  __cpuid(1, a, b, c, d);
  f.sse2 = detail::bit(d, 26);
  f.avx = detail::bit(c, 28);
  const bool osxsave = detail::bit(c, 27);
  if (max_leaf >= 7) {
    uint32_t b7 = 0, c7 = 0;
    __cpuid_count(7, 0, a, b7, c7, d);
    f.avx2 = detail::bit(b7, 5);
    f.avx512f = detail::bit(b7, 16);
    f.avx512dq = detail::bit(b7, 17);
    f.avx512bw = detail::bit(b7, 30);
    f.avx512vl = detail::bit(b7, 31);
    f.avx512vbmi2 = detail::bit(c7, 6);
  }
  if (osxsave) {
    const uint64_t xcr0 = detail::read_xcr0();
    f.os_xmm = (xcr0 & 0x2) == 0x2;
    f.os_ymm = (xcr0 & 0x6) == 0x6;
    f.os_avx512 = (xcr0 & 0xE6) == 0xE6;
  } else {
    // Without XSAVE the operating system still saves the SSE registers (FXSAVE), which every
    // x86-64 system does; nothing wider.
    f.os_xmm = f.sse2;
  }
  return f;
}

// The Feature bits this machine can run.
inline uint32_t usable(const Features &f) {
  uint32_t bits = 0;
  if (f.sse2 && f.os_xmm) bits |= kSse2;
  if (!(f.avx && f.os_ymm)) return bits;
  bits |= kAvx;
  if (f.avx2) bits |= kAvx2;
  if (!(f.avx512f && f.os_avx512)) return bits;
  bits |= kAvx512f;
  if (f.avx512vl) bits |= kAvx512vl;
  if (f.avx512bw) bits |= kAvx512bw;
  if (f.avx512dq) bits |= kAvx512dq;
  if (f.avx512vbmi2) bits |= kAvx512vbmi2;
  return bits;
}

inline uint32_t usable() { return usable(probe()); }

// Whether every bit of `needs` is usable here.
inline bool runs(uint32_t needs, uint32_t usable_bits) { return (needs & ~usable_bits) == 0; }

}  // namespace crypthash::cpu
