// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The byte moves of the sponge driver's final block (also used by the kernels on 64-bit words and
// by libcrypthash's hasher), and the base of the kernels that hold the state as its 256 bytes in
// memory (kernels/words64/ and kernels/simd256/). Nothing here calls the runtime library.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__AVX__)
#include <immintrin.h>
#endif
#include <stddef.h>
#include <stdint.h>

#include "../platform/attributes.h"
#include "../definition/instances.h"

namespace crypthash {

// ---- Byte moves ---------------------------------------------------------------------------------
// Plain loads and stores that may alias anything, so that no copy or clear turns into a call of
// memcpy or memset (the freestanding forms have no runtime library).

typedef uint64_t Bytes8 __attribute__((aligned(1), may_alias));
typedef uint32_t Bytes4 __attribute__((aligned(1), may_alias));
typedef uint16_t Bytes2 __attribute__((aligned(1), may_alias));

template <int N>
CRYPTHASH_ALWAYS_INLINE void move_bytes(unsigned char *dst, const unsigned char *src) {
  if constexpr (N >= 16) {
    static_assert(N % 16 == 0, "moves of 16 bytes and more are whole 16-byte units");
#pragma GCC unroll 16
    for (int k = 0; k < N / 16; ++k) {
#if defined(__SSE2__)
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16 * k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * k)));
#else
      // Two word moves, both loads first: the compiler pairs them into one 16-byte move where
      // the target has one.
      const uint64_t lo = *reinterpret_cast<const Bytes8 *>(src + 16 * k);
      const uint64_t hi = *reinterpret_cast<const Bytes8 *>(src + 16 * k + 8);
      *reinterpret_cast<Bytes8 *>(dst + 16 * k) = lo;
      *reinterpret_cast<Bytes8 *>(dst + 16 * k + 8) = hi;
#endif
    }
  } else if constexpr (N == 8) {
    *reinterpret_cast<Bytes8 *>(dst) = *reinterpret_cast<const Bytes8 *>(src);
  } else if constexpr (N == 4) {
    *reinterpret_cast<Bytes4 *>(dst) = *reinterpret_cast<const Bytes4 *>(src);
  } else if constexpr (N == 2) {
    *reinterpret_cast<Bytes2 *>(dst) = *reinterpret_cast<const Bytes2 *>(src);
  } else {
    static_assert(N == 1, "a power of two");
    *dst = *src;
  }
}

// The largest power of two not above n.
constexpr int top_bit(int n) { return n < 2 ? n : 2 * top_bit(n / 2); }

// Copies exactly n < 2 x Chunk bytes, by the binary digits of n from Chunk down: straight code, a
// fixed-size move per digit, and nothing read or written beyond the n bytes.
template <int Chunk>
CRYPTHASH_ALWAYS_INLINE void copy_tail(unsigned char *dst, const unsigned char *src, size_t n) {
  if constexpr (Chunk > 0) {
    if (n & Chunk) {
      move_bytes<Chunk>(dst, src);
      dst += Chunk;
      src += Chunk;
    }
    copy_tail<Chunk / 2>(dst, src, n);
  }
}

// Zeroes a buffer of whole 8-byte words: 32-byte stores where AVX has them, then 16-byte ones (a
// pair of 8-byte stores without SSE2) and at most one 8-byte store. Left to itself the compiler may clear it with 512-bit stores in an
// AVX-512 build, and a 512-bit instruction can move the core to a lower clock for a while after it.
template <int N>
CRYPTHASH_ALWAYS_INLINE void clear(unsigned char (&buffer)[N]) {
  static_assert(N % 8 == 0, "whole 8-byte words");
  int k = 0;
#if defined(__AVX__)
#pragma GCC unroll 16
  for (; k + 32 <= N; k += 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(buffer + k), _mm256_setzero_si256());
  }
#endif
#pragma GCC unroll 16
  for (; k + 16 <= N; k += 16) {
#if defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(buffer + k), _mm_setzero_si128());
#else
    *reinterpret_cast<Bytes8 *>(buffer + k) = 0;
    *reinterpret_cast<Bytes8 *>(buffer + k + 8) = 0;
#endif
  }
  if (k < N) *reinterpret_cast<Bytes8 *>(buffer + k) = 0;
}

// ---- Kernels over the state's 256 bytes ---------------------------------------------------------

// The lanes as the 256 bytes of the state, for kernels whose permutation works in memory. Such a
// kernel derives from ByteStateKernel<Instance> and adds permute (and absorb_block where it XORs
// blocks its own way).
struct alignas(32) StateBytes {
  unsigned char bytes[256];
};

template <const Instance &I>
struct ByteStateKernel {
  static constexpr Instance kInstance = I;
  using Lanes = StateBytes;

  CRYPTHASH_ALWAYS_INLINE static void clear(Lanes &x) { crypthash::clear(x.bytes); }
  CRYPTHASH_ALWAYS_INLINE static void absorb_bytes(Lanes &x, const unsigned char *block, int n) {
    for (int k = 0; k < n; ++k) x.bytes[k] ^= block[k];
  }
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    absorb_bytes(x, block, I.rate);
  }
  CRYPTHASH_ALWAYS_INLINE static void load_state(Lanes &x, const unsigned char *state) {
    move_bytes<256>(x.bytes, state);
  }
  CRYPTHASH_ALWAYS_INLINE static void store_state(unsigned char *state, const Lanes &x) {
    move_bytes<256>(state, x.bytes);
  }
  template <int Offset, int N>
  CRYPTHASH_ALWAYS_INLINE static void store_bytes(unsigned char *out, const Lanes &x) {
    static_assert(Offset >= 0 && N > 0 && Offset + N <= 256, "inside the state");
    copy_tail<top_bit(N)>(out, x.bytes + Offset, N);
  }

  // The capacity, state bytes rate to 255, kept aside across the rounds.
  struct Capacity {
    unsigned char saved[256 - I.rate];
    CRYPTHASH_ALWAYS_INLINE void save(const Lanes &x) {
      for (int k = 0; k < 256 - I.rate; ++k) saved[k] = x.bytes[I.rate + k];
    }
    CRYPTHASH_ALWAYS_INLINE void feed_forward(Lanes &x) const {
      for (int k = 0; k < 256 - I.rate; ++k) x.bytes[I.rate + k] ^= saved[k];
    }
  };
  CRYPTHASH_ALWAYS_INLINE static void mark_last_block(Lanes &x) { x.bytes[I.rate] ^= 0x80; }
};

}  // namespace crypthash
