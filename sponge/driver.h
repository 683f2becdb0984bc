// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The mode of the sponge, written once over a form's kernel: the parameter checks and the refusal
// line, the padding and the final block, the block loop with the feed-forward of the capacity, the
// digest and the squeeze. A form supplies only its kernel: how it holds the lanes, absorbs a block
// and runs the rounds.
//
// A kernel K serves one instance and provides, all force-inlined:
//   K::kInstance                     the instance (definition/instances.h)
//   typename K::Lanes                the state as the form holds it (registers, or 256 bytes)
//   typename K::Blocks               a kernel of several states only: one block address of each,
//                                      stepped by += rate; the block loop then serves them all
//   K::clear(x)                      the all-zero state
//   K::absorb_block(x, block)        XORs kInstance.rate bytes into the start of the state (of
//                                      each state)
//   K::permute(x)                    the instance's rounds
//   K::load_state(x, bytes)          the state from / to its 256-byte encoding, for callers that
//   K::store_state(bytes, x)         hand the state back between calls
//   K::store_bytes<Offset, N>(out, x)  writes exactly state bytes Offset to Offset + N - 1
//   typename K::Capacity             feed-forward instances: save(x) before and feed_forward(x)
//   K::mark_last_block(x)              after the rounds; the last-block mark in state byte rate
// Nothing here calls the runtime library except the padded copy (calloc, memcpy, free), the
// refusal line (puts) and the streaming library's partial output block (memcpy), which only the
// code that has them instantiates; the freestanding forms include this header too.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../kernels/bytes.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../definition/padding.h"
#include "contract.h"

namespace crypthash {

template <class K>
using LanesOf = typename K::Lanes;

// ---- Blocks -------------------------------------------------------------------------------------

// One block's permutation in the instance's mode: the feed-forward sponge saves the capacity
// before the rounds and XORs it back after them.
template <class K>
CRYPTHASH_ALWAYS_INLINE void permute_block(LanesOf<K> &x) {
  if constexpr (K::kInstance.mode == Mode::feed_forward) {
    typename K::Capacity capacity;
    capacity.save(x);
    K::permute(x);
    capacity.feed_forward(x);
  } else {
    K::permute(x);
  }
}

// n full blocks from `blocks`, read in place. Returns the address after them (blocks itself when
// n is 0, so a NULL message with nothing to read stays NULL). Blocks is a block's address, or for
// a kernel of several states (K::Blocks) the addresses of one block of each.
template <class K, class Blocks>
CRYPTHASH_ALWAYS_INLINE Blocks absorb_blocks(LanesOf<K> &x, Blocks blocks, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i, blocks += K::kInstance.rate) {
    K::absorb_block(x, blocks);
    permute_block<K>(x);
  }
  return blocks;
}

// The message's last block, already padded: the feed-forward sponge marks it first.
template <class K, class Block>
CRYPTHASH_ALWAYS_INLINE void absorb_last_block(LanesOf<K> &x, Block block) {
  K::absorb_block(x, block);
  if constexpr (K::kInstance.mode == Mode::feed_forward) K::mark_last_block(x);
  permute_block<K>(x);
}

// The final block from the rembits < 8 x rate bits left at `tail`: their whole bytes, the pad
// byte, zeros. It always has room for the pad byte. No address is formed past `tail` unless a
// byte is to be read there.
template <int kRate>
CRYPTHASH_ALWAYS_INLINE void fill_final_block(unsigned char (&last)[kRate],
                                              const unsigned char *tail, uint64_t rembits) {
  clear(last);
  const size_t whole = static_cast<size_t>(rembits / 8);
  if (whole > 0) copy_tail<top_bit(kRate - 1)>(last, tail, whole);
  last[whole] = pad_byte(rembits % 8 != 0 ? tail + whole : nullptr, rembits);
}

template <class K>
CRYPTHASH_ALWAYS_INLINE void absorb_final_block(LanesOf<K> &x, const unsigned char *tail,
                                                uint64_t rembits) {
  alignas(32) unsigned char last[K::kInstance.rate];
  fill_final_block(last, tail, rembits);
  absorb_last_block<K>(x, last);
}

// ---- Staging the message ------------------------------------------------------------------------

// Streaming: full blocks straight from the caller's buffer, only the final block assembled.
template <class K>
CRYPTHASH_ALWAYS_INLINE void absorb_streamed(LanesOf<K> &x, const unsigned char *data,
                                             uint64_t databitlen) {
  const uint64_t block_bits = 8 * static_cast<uint64_t>(K::kInstance.rate);
  K::clear(x);
  const unsigned char *tail = absorb_blocks<K>(x, data, databitlen / block_bits);
  absorb_final_block<K>(x, tail, databitlen % block_bits);
}

// The message followed by its padding, in nblocks zero-filled blocks of `rate` bytes.
struct PaddedCopy {
  unsigned char *blocks;  // NULL when the allocation failed
  uint64_t nblocks;
};

// nblocks = databitlen div (8 x rate) + 1 never wraps, and calloc refuses a product that does not
// fit, so a length near 2^64 fails cleanly instead of overrunning a short block. `data` is read
// only where the message has bytes.
inline PaddedCopy padded_copy(const unsigned char *data, uint64_t databitlen, int rate) {
  const uint64_t nblocks = databitlen / (8 * static_cast<uint64_t>(rate)) + 1;
  unsigned char *blocks = static_cast<unsigned char *>(calloc(nblocks, static_cast<size_t>(rate)));
  if (blocks == nullptr) return {nullptr, 0};
  const uint64_t whole = databitlen / 8;
  if (whole > 0) memcpy(blocks, data, whole);
  blocks[whole] = pad_byte(data + whole, databitlen);
  return {blocks, nblocks};
}

// Padded copy: the message and its padding copied into a zero-filled heap block first, then
// absorbed from there. False when there is no memory for the copy.
template <class K>
CRYPTHASH_ALWAYS_INLINE bool absorb_padded_copy(LanesOf<K> &x, const unsigned char *data,
                                                uint64_t databitlen) {
  constexpr int kRate = K::kInstance.rate;
  const PaddedCopy copy = padded_copy(data, databitlen, kRate);
  if (copy.blocks == nullptr) return false;
  K::clear(x);
  const unsigned char *last = absorb_blocks<K>(x, copy.blocks, copy.nblocks - 1);
  absorb_last_block<K>(x, last);
  free(copy.blocks);
  return true;
}

enum class Staging { streamed, padded_copy };

// ---- Fixed output -------------------------------------------------------------------------------

// Every driver's pointer checks: a NULL hashval, or a NULL data with bits to read.
CRYPTHASH_ALWAYS_INLINE bool pointers_refused(const unsigned char *data, uint64_t databitlen,
                                              const unsigned char *hashval) {
  return hashval == nullptr || (data == nullptr && databitlen != 0);
}

// The drivers' check of the (rate, digest length) pair, with the refusal line where the form
// prints it.
template <class K, bool kPrintsRefusal>
CRYPTHASH_ALWAYS_INLINE bool pair_refused(int hashlen, int rate) {
  if (rate == K::kInstance.rate && hashlen == K::kInstance.digest) return false;
  if constexpr (kPrintsRefusal) puts(kRefusal);
  return true;
}

// The digest of a fixed-output instance, after the length checks: a NULL hashval, or a NULL data
// with bits to read, is refused with 1; so is a padded copy without memory. Exactly the digest
// bytes are written, and only on success.
template <class K, Staging kStaging>
CRYPTHASH_ALWAYS_INLINE int fixed_output(const unsigned char *data, uint64_t databitlen,
                                         unsigned char *hashval) {
  static_assert(K::kInstance.fixed_output(), "a fixed-output instance");
  if (pointers_refused(data, databitlen, hashval)) return 1;
  LanesOf<K> x;
  if constexpr (kStaging == Staging::padded_copy) {
    if (!absorb_padded_copy<K>(x, data, databitlen)) return 1;
  } else {
    absorb_streamed<K>(x, data, databitlen);
  }
  K::template store_bytes<K::kInstance.digest_offset(), K::kInstance.digest>(hashval, x);
  return 0;
}

// The exported fixed-output driver (hash_sponge, hash_Fsponge) of the forms that check the pair:
// the (rate, digest length) pair first, refused with the refusal line, then the pointers.
template <class K, Staging kStaging>
CRYPTHASH_ALWAYS_INLINE int fixed_output_driver(int hashlen, int rate, const unsigned char *data,
                                                uint64_t databitlen, unsigned char *hashval) {
  if (pair_refused<K, true>(hashlen, rate)) return 1;
  return fixed_output<K, kStaging>(data, databitlen, hashval);
}

// ---- Extendable output --------------------------------------------------------------------------

// Extendable-output counts, in 64-bit arithmetic so that every positive 32-bit hashbitlen is
// served and exactly ceil(hashbitlen / 8) bytes are written.
struct SqueezeCounts {
  int64_t bytes;
  int64_t blocks;  // zero for hashbitlen of zero or less
  uint8_t last_mask;
};

inline SqueezeCounts squeeze_counts(int hashbitlen, int rate) {
  const int64_t bits = hashbitlen;
  const int64_t block_bits = 8 * static_cast<int64_t>(rate);
  if (bits <= 0) return {0, 0, 0};
  const int kept = bits % 8 == 0 ? 8 : static_cast<int>(bits % 8);
  return {static_cast<int64_t>(ceil_bytes(bits)), (bits + block_bits - 1) / block_bits,
          static_cast<uint8_t>((0xFF << (8 - kept)) & 0xFF)};
}

// Writes counts.bytes bytes of output: the first `rate` bytes of the state block after block, a
// permutation between blocks, the bits of the last byte past the requested length cleared.
template <class K>
CRYPTHASH_ALWAYS_INLINE void squeeze(LanesOf<K> &x, int rate, const SqueezeCounts &counts,
                                     unsigned char *out) {
  for (int64_t b = 0; b < counts.blocks; ++b) {
    alignas(32) unsigned char state[256];
    K::store_state(state, x);
    for (int64_t k = 0; k < rate; ++k) {
      const int64_t index = b * rate + k;
      if (index >= counts.bytes) break;
      uint8_t byte = state[k];
      if (index == counts.bytes - 1) byte &= counts.last_mask;
      out[index] = byte;
    }
    if (b + 1 < counts.blocks) K::permute(x);
  }
}

// The padded-copy extendable-output driver: pad, absorb every block, free the copy, squeeze. A
// kernel whose K::kAnyRate is true absorbs any rate from 1 to 256 (K::absorb_bytes(x, block,
// rate)), the same construction at every rate; other rates are refused before anything is read or
// written, as is every rate but the instance's for the other kernels.
template <class K>
CRYPTHASH_ALWAYS_INLINE int extendable_output(int rate, const unsigned char *data,
                                              uint64_t databitlen, int hashbitlen,
                                              unsigned char *hashval) {
  static_assert(K::kInstance.mode == Mode::extendable, "an extendable-output instance");
  if constexpr (K::kAnyRate) {
    if (rate < 1 || rate > 256) return 1;
  } else {
    if (rate != K::kInstance.rate) return 1;
  }
  if (pointers_refused(data, databitlen, hashval)) return 1;
  const PaddedCopy copy = padded_copy(data, databitlen, rate);
  if (copy.blocks == nullptr) return 1;
  LanesOf<K> x;
  K::clear(x);
  for (uint64_t i = 0; i < copy.nblocks; ++i) {
    const unsigned char *block = copy.blocks + i * static_cast<uint64_t>(rate);
    if constexpr (K::kAnyRate) {
      K::absorb_bytes(x, block, rate);
    } else {
      K::absorb_block(x, block);
    }
    K::permute(x);
  }
  free(copy.blocks);
  squeeze<K>(x, rate, squeeze_counts(hashbitlen, rate), hashval);
  return 0;
}

// Streamed extendable output at the instance's rate, in the reference's order of checks: the
// pointers, then the message, then ceil(hashbitlen / 8) bytes (none for zero or less).
template <class K>
CRYPTHASH_ALWAYS_INLINE int extendable_streamed(const unsigned char *data, uint64_t databitlen,
                                                int hashbitlen, unsigned char *hashval) {
  static_assert(K::kInstance.mode == Mode::extendable, "an extendable-output instance");
  if (pointers_refused(data, databitlen, hashval)) return 1;
  LanesOf<K> x;
  absorb_streamed<K>(x, data, databitlen);
  squeeze<K>(x, K::kInstance.rate, squeeze_counts(hashbitlen, K::kInstance.rate), hashval);
  return 0;
}

// The streaming library's output from a state held in the kernel's form: `bytes` whole bytes, the
// first `rate` state bytes block after block, a permutation before every block but the first.
template <class K>
CRYPTHASH_ALWAYS_INLINE void squeeze_bytes(LanesOf<K> &x, unsigned char *out, size_t bytes) {
  constexpr int kRate = K::kInstance.rate;
  for (;;) {
    if (bytes < static_cast<size_t>(kRate)) {
      if (bytes > 0) {
        alignas(32) unsigned char state[256];
        K::store_state(state, x);
        memcpy(out, state, bytes);
      }
      return;
    }
    K::template store_bytes<0, kRate>(out, x);
    out += kRate;
    bytes -= kRate;
    if (bytes == 0) return;
    K::permute(x);
  }
}

// ---- The state handed back between calls --------------------------------------------------------

// For callers that keep the state as its 256 bytes between calls (the streaming library): n full
// blocks at `blocks` absorbed with the state held in the kernel's form throughout; when `last` is
// set the n-th block is the message's final, padded block.
template <class K>
CRYPTHASH_ALWAYS_INLINE void absorb_into(unsigned char *state, const unsigned char *blocks,
                                         uint64_t n, bool last) {
  LanesOf<K> x;
  K::load_state(x, state);
  if (last && n > 0) {
    blocks = absorb_blocks<K>(x, blocks, n - 1);
    absorb_last_block<K>(x, blocks);
  } else {
    absorb_blocks<K>(x, blocks, n);
  }
  K::store_state(state, x);
}

// n further blocks of output from the 256-byte state: each a permutation, then the rate bytes of
// the state, the state held in the kernel's form throughout.
template <class K>
CRYPTHASH_ALWAYS_INLINE void squeeze_blocks(unsigned char *state, unsigned char *out, uint64_t n) {
  constexpr int kRate = K::kInstance.rate;
  LanesOf<K> x;
  K::load_state(x, state);
  for (uint64_t i = 0; i < n; ++i, out += kRate) {
    K::permute(x);
    K::template store_bytes<0, kRate>(out, x);
  }
  K::store_state(state, x);
}

// The instance's permutation (without feed-forward) of the 256-byte state, for the squeeze.
template <class K>
CRYPTHASH_ALWAYS_INLINE void permute_state(unsigned char *state) {
  LanesOf<K> x;
  K::load_state(x, state);
  K::permute(x);
  K::store_state(state, x);
}

}  // namespace crypthash
