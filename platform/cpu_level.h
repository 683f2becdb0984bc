// Which processor level this machine can run, from one probe: CPUID says which instructions the
// processor has, XGETBV which register state the operating system saves across context
// switches (on aarch64 the kernel's AT_HWCAP word says both). Code built for a level may run only when both allow it. The tool, the tests, the
// fuzzer, the benchmark matrix and, through the crypthash_cpu_level program, the scripts all
// ask here.
#pragma once

#include <stdint.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "cpu_features.h"

namespace crypthash::cpu {

// The probe itself (CPUID and XGETBV; on aarch64 AT_HWCAP) is platform/cpu_features.h; this
// reads it.
ProbeWords probe();

#if defined(__x86_64__) || defined(__i386__)
// One CPUID leaf and subleaf; all zero for a leaf above the highest one of its range.
struct Registers {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};
Registers cpuid(uint32_t leaf, uint32_t subleaf = 0);

// What the words say, as features: instruction sets, and the register state the OS saves.
enum class Feature : unsigned {
  sse2,
  avx,
  avx2,
  avx512f,
  avx512vl,
  avx512bw,
  avx512dq,
  avx512vbmi2,
  ymm_state,          // XCR0: XMM and YMM registers
  opmask_zmm_state,   // XCR0: opmask registers, upper halves of ZMM0-15, ZMM16-31
};
inline constexpr Feature kFeatures[] = {
    Feature::sse2,     Feature::avx,      Feature::avx2,        Feature::avx512f,
    Feature::avx512vl, Feature::avx512bw, Feature::avx512dq,    Feature::avx512vbmi2,
    Feature::ymm_state, Feature::opmask_zmm_state};
#elif defined(__aarch64__)
// What the hardware-capability word says, as features.
enum class Feature : unsigned { asimd, sha3 };
inline constexpr Feature kFeatures[] = {Feature::asimd, Feature::sha3};
#elif defined(__wasm__)
// What the unit was compiled with, as features.
enum class Feature : unsigned { simd128 };
inline constexpr Feature kFeatures[] = {Feature::simd128};
#endif

const char *feature_name(Feature feature);  // SSE2, AVX-512F, "saved YMM state", ...

class FeatureSet {
 public:
  constexpr FeatureSet() = default;
  constexpr FeatureSet(std::initializer_list<Feature> features) {
    for (Feature f : features) bits_ |= bit(f);
  }
  constexpr bool has(Feature f) const { return (bits_ & bit(f)) != 0; }
  constexpr bool has_all(FeatureSet other) const { return (bits_ & other.bits_) == other.bits_; }
  constexpr FeatureSet operator|(FeatureSet other) const { return FeatureSet(bits_ | other.bits_); }
  // The features of this set that `available` lacks.
  constexpr FeatureSet missing_from(FeatureSet available) const {
    return FeatureSet(bits_ & ~available.bits_);
  }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(FeatureSet other) const { return bits_ == other.bits_; }
  constexpr bool operator!=(FeatureSet other) const { return bits_ != other.bits_; }

 private:
  constexpr explicit FeatureSet(uint32_t bits) : bits_(bits) {}
  static constexpr uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }
  uint32_t bits_ = 0;
};

FeatureSet features(const ProbeWords &words);
// The names of the features in `set`, comma-separated.
std::string feature_names(FeatureSet set);

// The levels code is built for, in increasing order; each needs the features of the ones before
// it and its own (see level_requirements). A new level is one enumerator here and one row in
// cpu_level.cpp, and its compiler flags in cmake/CryptHash.cmake. Each architecture has its own
// list; the first level is the architecture's baseline, which plain C++ is built for.
#if defined(__x86_64__) || defined(__i386__)
enum class Level { sse2, avx, avx2, avx512, avx512bw, vbmi2 };
inline constexpr Level kLevels[] = {Level::sse2,   Level::avx,      Level::avx2,
                                    Level::avx512, Level::avx512bw, Level::vbmi2};
#elif defined(__aarch64__)
// armv8: ARMv8-A with Advanced SIMD; armv8_sha3: and the SHA3 extension.
enum class Level { armv8, armv8_sha3 };
inline constexpr Level kLevels[] = {Level::armv8, Level::armv8_sha3};
#elif defined(__wasm__)
// wasm32: WebAssembly 1.0; wasm_simd128: and the SIMD128 instructions.
enum class Level { wasm32, wasm_simd128 };
inline constexpr Level kLevels[] = {Level::wasm32, Level::wasm_simd128};
#endif
inline constexpr Level kBaseLevel = kLevels[0];

const char *level_name(Level level);   // the build's spelling: sse2, avx, avx2, avx512, avx512bw, ...
const char *level_title(Level level);  // the processor feature: SSE2, AVX, AVX2, AVX-512VL, ...
std::optional<Level> parse_level(const std::string &name);
FeatureSet level_requirements(Level level);

// The highest level whose features are all present; none if even the baseline's are missing.
std::optional<Level> highest_level(FeatureSet available);
inline std::optional<Level> highest_level(const ProbeWords &words) {
  return highest_level(features(words));
}

// Whether code built for `level` may run, given the highest usable level.
inline bool can_run(Level level, std::optional<Level> highest) {
  return highest.has_value() && level <= *highest;
}

// This machine: the highest level it runs, and whether it runs code built for `level`.
std::optional<Level> machine_level();
inline bool runs_here(Level level) { return can_run(level, machine_level()); }

}  // namespace crypthash::cpu
