// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The chaining values of the tree instances: whole chunks, each hashed on its own over the
// sponge of an extendable-output kernel K, X(S_i || 1 1 0, 512). A kernel unit instantiates them
// over its own kernel types (kernel.h), so the loop over the chunks and their blocks runs with the
// state in registers: one state at a time, or four at a time where the unit has a four-state form.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../sponge/driver.h"
#include "../definition/tree.h"

namespace crypthash::lib {

// The blocks of a chunk after its whole ones: the last kChunk % rate bytes, the pad byte with
// the chunk's suffix bits, zeros.
template <int kRate>
CRYPTHASH_ALWAYS_INLINE void chunk_last_block(unsigned char (&block)[kRate], const unsigned char *tail) {
  constexpr size_t kTail = tree::kChunk % kRate;
  clear(block);
  if constexpr (kTail > 0) memcpy(block, tail, kTail);
  block[kTail] = tree::kChunkPad;
}

// count chunks at data into their chaining values at cvs, one state at a time. cvs may be data:
// a chaining value is written after its chunk was read, and never past it.
template <class K>
void chunks_entry(const unsigned char *data, size_t count, unsigned char *cvs) {
  constexpr int kRate = K::kInstance.rate;
  constexpr uint64_t kBlocks = tree::kChunk / kRate;
  for (size_t i = 0; i < count; ++i) {
    LanesOf<K> x;
    K::clear(x);
    const unsigned char *tail = absorb_blocks<K>(x, data + i * tree::kChunk, kBlocks);
    alignas(32) unsigned char last[kRate];
    chunk_last_block<kRate>(last, tail);
    absorb_last_block<K>(x, last);
    K::template store_bytes<0, tree::kCvBytes>(cvs + i * tree::kCvBytes, x);
  }
}

// The same four chunks at a time on the four-state kernel K4, the rest on K. The four chunks of
// a group are read before their chaining values are written.
template <class K, class K4>
void chunks4_entry(const unsigned char *data, size_t count, unsigned char *cvs) {
  constexpr int kRate = K::kInstance.rate;
  constexpr uint64_t kBlocks = tree::kChunk / kRate;
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const unsigned char *p = data + i * tree::kChunk;
    LanesOf<K4> x4;
    K4::clear(x4);
    typename K4::Blocks blocks = {{p, p + tree::kChunk, p + 2 * tree::kChunk, p + 3 * tree::kChunk}};
    blocks = absorb_blocks<K4>(x4, blocks, kBlocks);
    alignas(64) unsigned char last[4][kRate];
    for (int s = 0; s < 4; ++s) chunk_last_block<kRate>(last[s], blocks.at[s]);
    absorb_last_block<K4>(x4, typename K4::Blocks{{last[0], last[1], last[2], last[3]}});
    alignas(64) unsigned char states[4][256];
    unsigned char *const state[4] = {states[0], states[1], states[2], states[3]};
    K4::store_states(state, x4);
    for (int s = 0; s < 4; ++s) memcpy(cvs + (i + s) * tree::kCvBytes, states[s], tree::kCvBytes);
  }
  chunks_entry<K>(data + i * tree::kChunk, count - i, cvs + i * tree::kCvBytes);
}

}  // namespace crypthash::lib
