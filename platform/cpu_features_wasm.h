// The processor "probe" on WebAssembly (platform/cpu_features.h picks it). A module cannot ask the
// engine what it supports: a module that uses SIMD128 instructions only validates on an engine
// that has them, and one without them runs everywhere. So the usable bits are what this unit was
// compiled with (__wasm_simd128__), and the module's loader picks the module the engine accepts.
#pragma once

#include <stdint.h>

namespace crypthash::cpu {

// What the "probe" reads: nothing at run time.
struct WasmWords {
  bool simd128 = false;  // this unit was compiled with -msimd128
};
using ProbeWords = WasmWords;

struct Features {
  bool simd128 = false;  // 128-bit SIMD (v128 and its operations)
};

// The instruction sets code can need, as bits.
enum FeatureBit : uint32_t {
  kSimd128 = 1u << 0,
};

inline WasmWords read_words() {
  WasmWords w;
#if defined(__wasm_simd128__)
  w.simd128 = true;
#endif
  return w;
}

inline Features parse(const WasmWords &w) {
  Features f;
  f.simd128 = w.simd128;
  return f;
}

inline Features probe_features() { return parse(read_words()); }

inline uint32_t usable(const Features &f) { return f.simd128 ? kSimd128 : 0u; }

inline uint32_t usable() { return usable(probe_features()); }

// Whether every bit of `needs` is usable here.
inline bool runs(uint32_t needs, uint32_t usable_bits) { return (needs & ~usable_bits) == 0; }

}  // namespace crypthash::cpu
