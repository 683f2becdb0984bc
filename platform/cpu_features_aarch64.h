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

// The instruction sets code can need, as bits.
enum FeatureBit : uint32_t {
  kAsimd = 1u << 0,
  kSha3 = 1u << 1,
};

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

// The FeatureBit bits this machine can run. The SHA3 instructions are Advanced SIMD
// instructions: without ASIMD neither is usable.
inline uint32_t usable(const Features &f) {
  uint32_t bits = 0;
  if (!f.asimd) return bits;
  bits |= kAsimd;
  if (f.sha3) bits |= kSha3;
  return bits;
}

inline uint32_t usable() { return usable(probe_features()); }

// Whether every bit of `needs` is usable here.
inline bool runs(uint32_t needs, uint32_t usable_bits) { return (needs & ~usable_bits) == 0; }

}  // namespace crypthash::cpu
