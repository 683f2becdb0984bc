// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The processor probe on aarch64 Linux (platform/cpu_features.h picks it). The kernel publishes
// what the processor has, and what it lets user code run, as the hardware-capability word
// AT_HWCAP of the auxiliary vector: Advanced SIMD (ASIMD) on every ARMv8-A core that Linux runs
// on, and the SHA3 extension (EOR3, BCAX, RAX1, XAR) on some ARMv8.2-A cores and later. Reading
// it takes no instruction the processor might lack (an MRS of the ID registers would trap on old
// kernels).
#pragma once

#include <stdint.h>
#include <sys/auxv.h>

namespace crypthash::cpu {

// The bits of AT_HWCAP the probe reads (the kernel's <asm/hwcap.h> values).
inline constexpr uint64_t kHwcapAsimd = 1ull << 1;
inline constexpr uint64_t kHwcapSha3 = 1ull << 17;

// What the probe reads.
struct HwcapWords {
  uint64_t hwcap = 0;  // getauxval(AT_HWCAP)
};
using ProbeWords = HwcapWords;

// What the word says.
struct Features {
  bool asimd = false;  // Advanced SIMD (NEON)
  bool sha3 = false;   // EOR3, BCAX (needs ASIMD as well)
};

// The processor's features as code needs them, one bit each (bit()).
enum class Feature : unsigned { asimd, sha3 };
inline constexpr Feature kFeatures[] = {Feature::asimd, Feature::sha3};
constexpr uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }

// The levels code is built for, in increasing order, with the features each adds to those of
// the levels before it; their compiler flags are in cmake/CryptHash.cmake. armv8: ARMv8-A with
// Advanced SIMD; armv8_sha3: and the SHA3 extension.
enum class Level { armv8, armv8_sha3 };
inline constexpr Level kLevels[] = {Level::armv8, Level::armv8_sha3};
struct LevelRow {
  Level level;
  const char *name;   // the build's spelling
  const char *title;  // the processor feature, for people
  uint32_t adds;
};
inline constexpr LevelRow kLevelRows[] = {
    {Level::armv8, "armv8", "ARMv8-A Advanced SIMD", bit(Feature::asimd)},
    {Level::armv8_sha3, "armv8_sha3", "ARMv8.2-A SHA3", bit(Feature::sha3)},
};

namespace {
// The features the including unit's compiler flags let it use, which its code therefore needs
// (internal to each unit, as each has its own flags).
constexpr uint32_t compiled_features() {
  uint32_t bits = 0;
#if defined(__ARM_NEON)
  bits |= bit(Feature::asimd);
#endif
#if defined(__ARM_FEATURE_SHA3)
  bits |= bit(Feature::sha3);
#endif
  return bits;
}
}  // namespace

inline HwcapWords read_words() {
  HwcapWords w;
  w.hwcap = getauxval(AT_HWCAP);
  return w;
}

inline Features parse(const HwcapWords &w) {
  Features f;
  f.asimd = (w.hwcap & kHwcapAsimd) != 0;
  f.sha3 = (w.hwcap & kHwcapSha3) != 0;
  return f;
}

inline Features probe_features() { return parse(read_words()); }

// The features this machine can use. The SHA3 instructions are Advanced SIMD instructions:
// without ASIMD neither is usable.
inline uint32_t usable(const Features &f) {
  uint32_t bits = 0;
  if (!f.asimd) return bits;
  bits |= bit(Feature::asimd);
  if (f.sha3) bits |= bit(Feature::sha3);
  return bits;
}

inline uint32_t usable() { return usable(probe_features()); }

}  // namespace crypthash::cpu
