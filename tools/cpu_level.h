// Which processor level this machine can run: CPUID says what the processor has, XGETBV says
// which register state the operating system saves across context switches. Both must agree
// before a library built for a level may be loaded.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>

namespace crypthash::tool {

// The levels libraries are built for, in increasing order; each includes the ones before it.
enum class Level { sse2, avx, avx2, avx512 };

inline constexpr Level kLevels[] = {Level::sse2, Level::avx, Level::avx2, Level::avx512};

const char *level_name(Level level);   // the build's spelling: sse2, avx, avx2, avx512
const char *level_title(Level level);  // the processor feature: SSE2, AVX, AVX2, AVX-512VL
std::optional<Level> parse_level(const std::string &name);

// The words that decide the level: CPUID leaf 0 EAX (highest leaf), leaf 1 ECX and EDX,
// leaf 7 subleaf 0 EBX, and XCR0 (zero when the OS has not enabled XSAVE).
struct CpuFeatures {
  uint32_t max_leaf = 0;
  uint32_t leaf1_ecx = 0;
  uint32_t leaf1_edx = 0;
  uint32_t leaf7_ebx = 0;
  uint64_t xcr0 = 0;
};

CpuFeatures probe_cpu();

// The highest level whose instructions the processor has and whose registers the OS saves;
// none if even SSE2 is missing.
std::optional<Level> highest_level(const CpuFeatures &cpu);

// Whether a library built for `level` may run, given the highest usable level.
inline bool can_run(Level level, std::optional<Level> highest) {
  return highest.has_value() && level <= *highest;
}

}  // namespace crypthash::tool
