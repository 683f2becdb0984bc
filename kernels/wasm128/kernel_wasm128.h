// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen WebAssembly v128 values for the whole message, as a kernel of the
// sponge driver (sponge/driver.h), for wasm32 with SIMD128. Four rounds per pass, so that every
// rotation amount is an immediate: whole-byte amounts are one byte shuffle (i8x16.shuffle), the
// others two 64-bit shifts, of the lane and of its exchanged halves, OR'ed. The S-box and the
// linear layer are the shared round code (definition/round.h) on a v128 lane type. SIMD128 has no
// three-input XOR, and its bit select would replace no operation of the S-box (every AND or OR
// there feeds an XOR), so the two-input linear layer is the one taken.
//
// Every helper is force-inlined, as in the other kernels: no out-of-line copy may be shared with
// a unit compiled without SIMD128.
#pragma once

#include <stdint.h>
#include <wasm_simd128.h>

#include "../../platform/attributes.h"
#include "../../definition/instances.h"
#include "../../definition/round.h"
#include "../lanes16/kernel16.h"

#if !defined(__wasm_simd128__)
#error "the SIMD128 kernel is built with -msimd128"
#endif

namespace crypthash::wasm128 {

// One 128-bit lane: 64-bit word 0 (state bytes 0 to 7 of the lane, little-endian) and word 1.
struct Lane {
  v128_t v;
};

CRYPTHASH_ALWAYS_INLINE Lane operator^(Lane a, Lane b) { return {wasm_v128_xor(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator&(Lane a, Lane b) { return {wasm_v128_and(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator|(Lane a, Lane b) { return {wasm_v128_or(a.v, b.v)}; }

CRYPTHASH_ALWAYS_INLINE Lane load(const unsigned char *p) { return {wasm_v128_load(p)}; }
CRYPTHASH_ALWAYS_INLINE void store(unsigned char *p, Lane x) { wasm_v128_store(p, x.v); }
// Eight bytes into word 0, word 1 zero.
CRYPTHASH_ALWAYS_INLINE Lane load_low(const unsigned char *p) { return {wasm_v128_load64_zero(p)}; }
CRYPTHASH_ALWAYS_INLINE Lane zero() { return {wasm_i64x2_const(0, 0)}; }

// ---- Rotations ---------------------------------------------------------------------------------

// Right rotation of the 128-bit lane by N bits. A multiple of 8 is a byte shuffle of the lane with
// itself (output byte i is input byte i + N/8 mod 16). Otherwise, below 64: each word shifted
// right by N, OR'ed with the exchanged halves shifted left by 64 - N; above 64 the same with the
// roles of the lane and its exchanged halves swapped, by N - 64.
template <int N>
CRYPTHASH_ALWAYS_INLINE Lane rotr(Lane x) {
  static_assert(N >= 0 && N < 128, "rotation amount out of range");
  if constexpr (N == 0) {
    return x;
  } else if constexpr (N % 8 == 0) {
    constexpr int k = N / 8;
    return {wasm_i8x16_shuffle(x.v, x.v, (k + 0) % 16, (k + 1) % 16, (k + 2) % 16, (k + 3) % 16,
                               (k + 4) % 16, (k + 5) % 16, (k + 6) % 16, (k + 7) % 16,
                               (k + 8) % 16, (k + 9) % 16, (k + 10) % 16, (k + 11) % 16,
                               (k + 12) % 16, (k + 13) % 16, (k + 14) % 16, (k + 15) % 16)};
  } else {
    const v128_t swapped = wasm_i64x2_shuffle(x.v, x.v, 1, 0);
    if constexpr (N < 64) {
      return {wasm_v128_or(wasm_u64x2_shr(x.v, N), wasm_i64x2_shl(swapped, 64 - N))};
    } else {
      return {wasm_v128_or(wasm_u64x2_shr(swapped, N - 64), wasm_i64x2_shl(x.v, 128 - N))};
    }
  }
}

// ---- The kernel --------------------------------------------------------------------------------

struct Ops {
  using Lane = wasm128::Lane;
  CRYPTHASH_ALWAYS_INLINE static Lane load(const unsigned char *p) { return wasm128::load(p); }
  CRYPTHASH_ALWAYS_INLINE static void store(unsigned char *p, Lane x) { wasm128::store(p, x); }
  CRYPTHASH_ALWAYS_INLINE static Lane load_low(const unsigned char *p) { return wasm128::load_low(p); }
  CRYPTHASH_ALWAYS_INLINE static Lane zero() { return wasm128::zero(); }
  CRYPTHASH_ALWAYS_INLINE static Lane load_words(const uint64_t (&w)[2]) { return {wasm_v128_load(w)}; }
  template <uint64_t Low, uint64_t High>
  CRYPTHASH_ALWAYS_INLINE static Lane words() {
    return {wasm_i64x2_const(static_cast<int64_t>(Low), static_cast<int64_t>(High))};
  }
  CRYPTHASH_ALWAYS_INLINE static Lane high_word(Lane x) { return {wasm_i64x2_replace_lane(x.v, 0, 0)}; }
  template <int N>
  CRYPTHASH_ALWAYS_INLINE static Lane rotr(Lane x) { return wasm128::rotr<N>(x); }
  CRYPTHASH_ALWAYS_INLINE static void linear_layer(const Lane (&s)[16], Lane (&x)[16]) {
    ::crypthash::linear_layer(s, x);
  }
};

template <const Instance &I>
using KernelWasm128 = lanes16::Kernel<Ops, I>;

}  // namespace crypthash::wasm128
