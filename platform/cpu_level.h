// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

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
#endif

// The features (Feature, kFeatures) and the levels (Level, kLevels) are those of
// platform/cpu_features.h, the architecture's one vocabulary.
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
  // The set of the features whose bit() is set in `bits`, and back.
  static constexpr FeatureSet of_bits(uint32_t bits) { return FeatureSet(bits); }
  constexpr uint32_t bits() const { return bits_; }

 private:
  constexpr explicit FeatureSet(uint32_t bits) : bits_(bits) {}
  uint32_t bits_ = 0;
};

FeatureSet features(const ProbeWords &words);
// The names of the features in `set`, comma-separated.
std::string feature_names(FeatureSet set);

// Each level needs the features of the ones before it and its own (see level_requirements). A
// new level is one enumerator and one row in platform/cpu_features_<arch>.h, and its compiler
// flags in cmake/CryptHash.cmake. The first level is the architecture's baseline (kBaseLevel),
// which plain C++ is built for.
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
