// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen of the 32 NEON registers for the whole message, as a kernel of the
// sponge driver (sponge/driver.h), for aarch64. Four rounds per pass, so that every rotation
// amount is an immediate: whole-byte amounts are one byte extraction (EXT), the others a shift of
// the exchanged halves and a shift-and-insert (SHL, SRI). The S-box and the linear layer are the
// shared round code (definition/round.h) on a NEON lane type; a unit compiled with the SHA3 extension
// (__ARM_FEATURE_SHA3) takes the linear layer with three-input XORs (EOR3).
//
// Every helper is force-inlined: kernel units built with and without the extension include this
// header, and no out-of-line copy may be shared between them.
#pragma once

#include <arm_neon.h>
#include <stdint.h>

#include "../../platform/attributes.h"
#include "../../definition/instances.h"
#include "../../definition/round.h"
#include "../lanes16/kernel16.h"

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the NEON kernel reads 64-bit words in little-endian order; big-endian builds use the portable kernel"
#endif

namespace crypthash::neon {

// One 128-bit lane: 64-bit word 0 (state bytes 0 to 7 of the lane, little-endian) and word 1.
struct Lane {
  uint64x2_t v;
};

CRYPTHASH_ALWAYS_INLINE Lane operator^(Lane a, Lane b) { return {veorq_u64(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator&(Lane a, Lane b) { return {vandq_u64(a.v, b.v)}; }
CRYPTHASH_ALWAYS_INLINE Lane operator|(Lane a, Lane b) { return {vorrq_u64(a.v, b.v)}; }
#if defined(__ARM_FEATURE_SHA3)
CRYPTHASH_ALWAYS_INLINE Lane xor3(Lane a, Lane b, Lane c) { return {veor3q_u64(a.v, b.v, c.v)}; }
#endif

CRYPTHASH_ALWAYS_INLINE Lane load(const unsigned char *p) { return {vreinterpretq_u64_u8(vld1q_u8(p))}; }
CRYPTHASH_ALWAYS_INLINE void store(unsigned char *p, Lane x) { vst1q_u8(p, vreinterpretq_u8_u64(x.v)); }
// Eight bytes into word 0, word 1 zero.
CRYPTHASH_ALWAYS_INLINE Lane load_low(const unsigned char *p) {
  return {vcombine_u64(vreinterpret_u64_u8(vld1_u8(p)), vdup_n_u64(0))};
}
CRYPTHASH_ALWAYS_INLINE Lane zero() { return {vdupq_n_u64(0)}; }

// ---- Rotations ---------------------------------------------------------------------------------

// Right rotation of the 128-bit lane by N bits. A multiple of 8 is a byte extraction of the lane
// with itself. Otherwise, below 64: each word shifted right by N, with the low N bits of the
// other word inserted above (the exchanged halves shifted left by 64 - N, then SRI); above 64 the
// same on the exchanged halves, by N - 64.
template <int N>
CRYPTHASH_ALWAYS_INLINE Lane rotr(Lane x) {
  static_assert(N >= 0 && N < 128, "rotation amount out of range");
  if constexpr (N == 0) {
    return x;
  } else if constexpr (N % 8 == 0) {
    const uint8x16_t b = vreinterpretq_u8_u64(x.v);
    return {vreinterpretq_u64_u8(vextq_u8(b, b, N / 8))};
  } else {
    const uint64x2_t swapped = vextq_u64(x.v, x.v, 1);
    if constexpr (N < 64) {
      return {vsriq_n_u64(vshlq_n_u64(swapped, 64 - N), x.v, N)};
    } else {
      return {vsriq_n_u64(vshlq_n_u64(x.v, 128 - N), swapped, N - 64)};
    }
  }
}

// ---- The kernel --------------------------------------------------------------------------------

// The lane operations of every ARMv8-A core; with the SHA3 extension, the linear layer takes
// three-input XORs. Two types, so that the two units' kernels are distinct instantiations.
struct Ops {
  using Lane = neon::Lane;
  CRYPTHASH_ALWAYS_INLINE static Lane load(const unsigned char *p) { return neon::load(p); }
  CRYPTHASH_ALWAYS_INLINE static void store(unsigned char *p, Lane x) { neon::store(p, x); }
  CRYPTHASH_ALWAYS_INLINE static Lane load_low(const unsigned char *p) { return neon::load_low(p); }
  CRYPTHASH_ALWAYS_INLINE static Lane zero() { return neon::zero(); }
  CRYPTHASH_ALWAYS_INLINE static Lane load_words(const uint64_t (&w)[2]) { return {vld1q_u64(w)}; }
  template <uint64_t Low, uint64_t High>
  CRYPTHASH_ALWAYS_INLINE static Lane words() {
    return {vcombine_u64(vcreate_u64(Low), vcreate_u64(High))};
  }
  CRYPTHASH_ALWAYS_INLINE static Lane high_word(Lane x) { return {vsetq_lane_u64(0, x.v, 0)}; }
  template <int N>
  CRYPTHASH_ALWAYS_INLINE static Lane rotr(Lane x) { return neon::rotr<N>(x); }
  CRYPTHASH_ALWAYS_INLINE static void linear_layer(const Lane (&s)[16], Lane (&x)[16]) {
    ::crypthash::linear_layer(s, x);
  }
};

#if defined(__ARM_FEATURE_SHA3)
struct OpsSha3 : Ops {
  CRYPTHASH_ALWAYS_INLINE static void linear_layer(const Lane (&s)[16], Lane (&x)[16]) {
    linear_layer_xor3(s, x);
  }
};
template <const Instance &I>
using KernelNeon = lanes16::Kernel<OpsSha3, I>;
#else
template <const Instance &I>
using KernelNeon = lanes16::Kernel<Ops, I>;
#endif

}  // namespace crypthash::neon
