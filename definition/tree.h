// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The tree instances as data (the list is in include/crypthash_instances.h) and the constants of
// their coding: the chunk size, the chaining values and the suffix bits that end each kind of
// node. libcrypthash/README.md has the definition.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../include/crypthash_instances.h"
#include "instances.h"

namespace crypthash {

namespace tree {

inline constexpr size_t kChunk = 8192;   // B: bytes of every chunk but the last
inline constexpr size_t kCvBytes = 64;   // a chaining value: 512 bits of the chunk's output

// The last byte of each kind of node: its suffix bits, then the family's pad bit, as pad_byte
// would make it of a message ending in those bits.
inline constexpr uint8_t kSinglePad = 0xE0;  // S || 1 1, the whole input in one node
inline constexpr uint8_t kChunkPad = 0xD0;   // S_i || 1 1 0, a chunk after the first
inline constexpr uint8_t kFinalPad = 0x60;   // N || 0 1, the final node over the chaining values

// After the first chunk in the final node: C0 00 00 00 00 00 00 00; after the last chaining value
// and the length of their count: FF FF.
inline constexpr unsigned char kChunkMarker[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0};
inline constexpr unsigned char kFinalMarker[2] = {0xFF, 0xFF};

// length_encode(x): the big-endian bytes of x without leading zero bytes, then their number
// (length_encode(0) is the single byte 00). Writes at most 9 bytes and returns their count.
constexpr size_t length_encode(uint64_t x, unsigned char out[9]) {
  size_t n = 0;
  for (uint64_t v = x; v != 0; v >>= 8) ++n;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(x >> (8 * (n - 1 - i)));
  out[n] = static_cast<unsigned char>(n);
  return n + 1;
}

struct Tree {
  const char *name;
  const Instance *sponge;  // the extendable-output instance whose sponge every node runs on
};

#define CRYPTHASH_TREE_VALUE_(name, ENUM, Type, sponge) \
  inline constexpr Tree name{#name, &instance::sponge};
CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_VALUE_)
#undef CRYPTHASH_TREE_VALUE_
#define CRYPTHASH_TREE_ADDRESS_(name, ENUM, Type, sponge) &name,
inline constexpr const Tree *all[] = {CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_ADDRESS_)};
#undef CRYPTHASH_TREE_ADDRESS_

constexpr bool sponges_extendable() {
  for (const Tree *t : all) {
    if (t->sponge->fixed_output()) return false;
  }
  return true;
}
static_assert(sponges_extendable(), "every tree runs on an extendable-output sponge");
static_assert(kCvBytes < 128, "a chaining value lies within the first output block");

}  // namespace tree

}  // namespace crypthash
