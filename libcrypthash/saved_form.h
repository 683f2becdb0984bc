// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What the two saved forms share, a hasher's (saved_state.cpp) and a tree hasher's (tree.cpp): the
// magic and format version of the header, little-endian fields, the check value, and byte loops
// of our own (the library calls no libc routine beyond memcpy and memset).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "../definition/instances.h"
#include "../include/libcrypthash.h"

namespace crypthash::lib::saved {

inline constexpr unsigned char kMagic[8] = {'c', 'r', 'h', 's', 't', 'a', 't', 'e'};
inline constexpr unsigned kFormatVersion = 1;
inline constexpr size_t kCheckBytes = 32;

inline void put16(unsigned char *p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline unsigned get16(const unsigned char *p) { return p[0] | unsigned{p[1]} << 8; }
inline void put64(unsigned char *p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline uint64_t get64(const unsigned char *p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The check value over the first `covered` bytes of a saved form: the start of their sponge384
// digest.
inline void check_value(const unsigned char *saved, size_t covered, unsigned char out[kCheckBytes]) {
  unsigned char digest[instance::sponge384.digest];
  crypthash_hash(CRYPTHASH_SPONGE384, saved, 8 * uint64_t{covered}, digest, 8 * sizeof digest);
  memcpy(out, digest, kCheckBytes);
}

inline bool same(const unsigned char *a, const unsigned char *b, size_t n) {
  unsigned char diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= a[i] ^ b[i];
  return diff == 0;
}

inline bool all_zero(const unsigned char *p, size_t n) {
  unsigned char any = 0;
  for (size_t i = 0; i < n; ++i) any |= p[i];
  return any == 0;
}

}  // namespace crypthash::lib::saved
