// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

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

// The features code can need, one bit each (bit()).
enum class Feature : unsigned { simd128 };
inline constexpr Feature kFeatures[] = {Feature::simd128};
constexpr uint32_t bit(Feature f) { return 1u << static_cast<unsigned>(f); }

// The levels code is built for, in increasing order, with the features each adds to those of
// the levels before it; their compiler flags are in cmake/CryptHash.cmake. wasm32: WebAssembly
// 1.0; wasm_simd128: and the SIMD128 instructions.
enum class Level { wasm32, wasm_simd128 };
inline constexpr Level kLevels[] = {Level::wasm32, Level::wasm_simd128};
struct LevelRow {
  Level level;
  const char *name;   // the build's spelling
  const char *title;  // the processor feature, for people
  uint32_t adds;
};
inline constexpr LevelRow kLevelRows[] = {
    {Level::wasm32, "wasm32", "WebAssembly", 0},
    {Level::wasm_simd128, "wasm_simd128", "WebAssembly SIMD128", bit(Feature::simd128)},
};

namespace {
// The features the including unit's compiler flags let it use (internal to each unit).
constexpr uint32_t compiled_features() {
#if defined(__wasm_simd128__)
  return bit(Feature::simd128);
#else
  return 0;
#endif
}
}  // namespace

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

inline uint32_t usable(const Features &f) { return f.simd128 ? bit(Feature::simd128) : 0u; }

inline uint32_t usable() { return usable(probe_features()); }

}  // namespace crypthash::cpu
