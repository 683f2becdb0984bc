// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The AVX-512 intrinsics of kernels/simd512/ without the hardware, for the test build that checks
// those kernels on any x86-64 processor: SIMDe's portable definitions under the usual names, and
// the few that SIMDe 0.7 lacks written here on arrays of words. Slow, exact, test-only.
#pragma once

#include <stdint.h>
#include <string.h>

#define SIMDE_ENABLE_NATIVE_ALIASES
// Out of line: the kernels force-inline their own code, and inlining every emulated operation as
// well takes the compiler many minutes.
#define SIMDE_NO_INLINE
#include <simde/x86/avx512.h>

#if defined(SIMDE_X86_AVX512F_NATIVE)
#error "the emulated build is for processors without AVX-512: build it without the AVX-512 flags"
#endif

// The mask types, which the compiler's own headers declare only with AVX-512 enabled.
typedef simde__mmask8 __mmask8;
typedef simde__mmask16 __mmask16;
typedef simde__mmask64 __mmask64;

namespace crypthash::emulated {

struct Words {
  uint64_t q[8];
};
struct Bytes {
  uint8_t b[64];
};
inline Words words(simde__m512i v) {
  Words w;
  memcpy(w.q, &v, 64);
  return w;
}
inline Bytes bytes(simde__m512i v) {
  Bytes b;
  memcpy(b.b, &v, 64);
  return b;
}
template <class T>
inline simde__m512i vector(const T &t) {
  simde__m512i v;
  memcpy(&v, &t, 64);
  return v;
}

// Words k of a where bit k of the mask is set, of src elsewhere.
inline simde__m512i merge_words(simde__m512i src, uint8_t k, simde__m512i a) {
  Words s = words(src);
  const Words w = words(a);
  for (int i = 0; i < 8; ++i) {
    if (k >> i & 1) s.q[i] = w.q[i];
  }
  return vector(s);
}

// Words imm to imm + 7 of the sixteen words b (low), a (high).
inline simde__m512i mask_alignr_epi64(simde__m512i src, uint8_t k, simde__m512i a,
                                      simde__m512i b, int imm) {
  const Words hi = words(a), lo = words(b);
  Words r;
  for (int i = 0; i < 8; ++i) {
    const int j = i + (imm & 7);
    r.q[i] = j < 8 ? lo.q[j] : hi.q[j - 8];
  }
  return merge_words(src, k, vector(r));
}

// In each 128-bit slot: bytes imm to imm + 15 of the 32 bytes b (low), a (high), zeros past them.
inline simde__m512i mask_alignr_epi8(simde__m512i src, uint64_t k, simde__m512i a,
                                     simde__m512i b, int imm) {
  const Bytes hi = bytes(a), lo = bytes(b);
  Bytes s = bytes(src);
  for (int i = 0; i < 64; ++i) {
    const int slot = i / 16 * 16, j = i % 16 + imm;
    const uint8_t byte = j < 16 ? lo.b[slot + j] : j < 32 ? hi.b[slot + j - 16] : 0;
    if (k >> i & 1) s.b[i] = byte;
  }
  return vector(s);
}

// In each 128-bit slot: dword j is dword (imm >> 2j) & 3 of the slot.
inline simde__m512i mask_shuffle_epi32(simde__m512i src, uint16_t k, simde__m512i a, int imm) {
  uint32_t in[16], out[16];
  memcpy(in, &a, 64);
  memcpy(out, &src, 64);
  for (int i = 0; i < 16; ++i) {
    if (k >> i & 1) out[i] = in[i / 4 * 4 + (imm >> 2 * (i % 4) & 3)];
  }
  return vector(out);
}

// Only the bytes (words) of the mask are written (read); the others are left (zero).
inline void mask_storeu_epi8(void *p, uint64_t k, simde__m512i a) {
  const Bytes b = bytes(a);
  for (int i = 0; i < 64; ++i) {
    if (k >> i & 1) static_cast<uint8_t *>(p)[i] = b.b[i];
  }
}
inline simde__m512i maskz_loadu_epi64(uint8_t k, const void *p) {
  Words w{};
  for (int i = 0; i < 8; ++i) {
    if (k >> i & 1) memcpy(&w.q[i], static_cast<const uint8_t *>(p) + 8 * i, 8);
  }
  return vector(w);
}

// The low 64 bits of (b:a) shifted right by n mod 64, word by word.
inline uint64_t shrd(uint64_t a, uint64_t b, uint64_t n) {
  n &= 63;
  return n == 0 ? a : a >> n | b << (64 - n);
}
inline simde__m512i shrdi_epi64(simde__m512i a, simde__m512i b, int imm) {
  const Words x = words(a), y = words(b);
  Words r;
  for (int i = 0; i < 8; ++i) r.q[i] = shrd(x.q[i], y.q[i], static_cast<uint64_t>(imm));
  return vector(r);
}
inline simde__m512i shrdv_epi64(simde__m512i a, simde__m512i b, simde__m512i c) {
  const Words x = words(a), y = words(b), n = words(c);
  Words r;
  for (int i = 0; i < 8; ++i) r.q[i] = shrd(x.q[i], y.q[i], n.q[i]);
  return vector(r);
}

}  // namespace crypthash::emulated

#undef _mm512_mask_alignr_epi64
#undef _mm512_mask_alignr_epi8
#undef _mm512_mask_shuffle_epi32
#undef _mm512_mask_storeu_epi8
#undef _mm512_maskz_loadu_epi64
#undef _mm512_shrdi_epi64
#undef _mm512_shrdv_epi64
#define _mm512_mask_alignr_epi64 ::crypthash::emulated::mask_alignr_epi64
#define _mm512_mask_alignr_epi8 ::crypthash::emulated::mask_alignr_epi8
#define _mm512_mask_shuffle_epi32 ::crypthash::emulated::mask_shuffle_epi32
#define _mm512_mask_storeu_epi8 ::crypthash::emulated::mask_storeu_epi8
#define _mm512_maskz_loadu_epi64 ::crypthash::emulated::maskz_loadu_epi64
#define _mm512_shrdi_epi64 ::crypthash::emulated::shrdi_epi64
#define _mm512_shrdv_epi64 ::crypthash::emulated::shrdv_epi64
#ifndef _mm512_mask_shuffle_i64x2
#define _mm512_mask_shuffle_i64x2 simde_mm512_mask_shuffle_i64x2
#endif
#ifndef _MM_PERM_BADC
#define _MM_PERM_BADC 0x4E
#endif
