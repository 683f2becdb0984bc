/*
 * Turns the processor's CPUID and XCR0 words into the highest level whose code may run, and maps
 * levels to and from their names. probe_cpu only gathers raw words and highest_level only
 * interprets them, so the decision works on any CpuFeatures value without touching the hardware. A
 * word that cannot be read stays zero and therefore counts as missing features.
 */
#include "cpu_level.h"

#include <cpuid.h>

namespace crypthash::tool {

namespace {

// CPUID.1:EDX, CPUID.1:ECX and CPUID.(7,0):EBX feature bits.
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kOsxsave = 1u << 27;
constexpr uint32_t kAvx = 1u << 28;
constexpr uint32_t kAvx2 = 1u << 5;
constexpr uint32_t kAvx512f = 1u << 16;
constexpr uint32_t kAvx512vl = 1u << 31;

// XCR0 state components: XMM and YMM for AVX; opmask, upper ZMM halves and ZMM16-31 for AVX-512.
constexpr uint64_t kXmmYmm = 0x6;
constexpr uint64_t kZmm = 0xE0;

// Needs all of `bits`: with kAvx512f | kAvx512vl, a word holding just one of the two fails.
bool has(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

}  // namespace

const char *level_name(Level level) {
  switch (level) {
    case Level::sse2: return "sse2";
    case Level::avx: return "avx";
    case Level::avx2: return "avx2";
    case Level::avx512: return "avx512";
  }
  return "?";
}

const char *level_title(Level level) {
  switch (level) {
    case Level::sse2: return "SSE2";
    case Level::avx: return "AVX";
    case Level::avx2: return "AVX2";
    case Level::avx512: return "AVX-512VL";
  }
  return "?";
}

std::optional<Level> parse_level(const std::string &name) {
  for (Level level : kLevels) {
    if (name == level_name(level)) return level;
  }
  return std::nullopt;
}

CpuFeatures probe_cpu() {
  CpuFeatures cpu;
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return cpu;
  cpu.max_leaf = eax;
  if (cpu.max_leaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
    cpu.leaf1_ecx = ecx;
    cpu.leaf1_edx = edx;
  }
  if (cpu.max_leaf >= 7 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) {
    cpu.leaf7_ebx = ebx;
  }
  // XGETBV faults unless the OS has set CR4.OSXSAVE, which CPUID reports as OSXSAVE.
  if (has(cpu.leaf1_ecx, kOsxsave)) {
    uint32_t lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    cpu.xcr0 = (static_cast<uint64_t>(hi) << 32) | lo;
  }
  return cpu;
}

std::optional<Level> highest_level(const CpuFeatures &cpu) {
  if (!has(cpu.leaf1_edx, kSse2)) return std::nullopt;
  // An XCR0 of 0x7 contains 0x6, so YMM state is saved; 0x3 lacks bit 2, which caps the result at
  // SSE2.
  const bool ymm_saved = has(cpu.leaf1_ecx, kOsxsave) && (cpu.xcr0 & kXmmYmm) == kXmmYmm;
  if (!ymm_saved || !has(cpu.leaf1_ecx, kAvx)) return Level::sse2;
  const uint32_t leaf7 = cpu.max_leaf >= 7 ? cpu.leaf7_ebx : 0;
  if (!has(leaf7, kAvx2)) return Level::avx;
  // The mask is 0xE6: an XCR0 of 0xE7 passes, while 0x7 stops at AVX2 whatever leaf 7 reports.
  const bool zmm_saved = (cpu.xcr0 & (kXmmYmm | kZmm)) == (kXmmYmm | kZmm);
  if (!zmm_saved || !has(leaf7, kAvx512f | kAvx512vl)) return Level::avx2;
  return Level::avx512;
}

}  // namespace crypthash::tool
