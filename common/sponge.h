// Mode logic shared by the padded-copy drivers: the padded heap copy of the message (its pad
// byte is in padding.h) and the squeeze of extendable output.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "export.h"
#include "padding.h"

namespace crypthash {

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
  return {(bits + 7) / 8, (bits + block_bits - 1) / block_bits,
          static_cast<uint8_t>((0xFF << (8 - kept)) & 0xFF)};
}

// Copies the rate part of `state` out block after block, calling permute between blocks, and
// masks the bits of the last byte beyond the requested length.
template <class Permute>
CRYPTHASH_ALWAYS_INLINE void squeeze(unsigned char *state, int rate, const SqueezeCounts &counts,
                                     unsigned char *hashval, Permute permute) {
  for (int64_t b = 0; b < counts.blocks; ++b) {
    for (int64_t k = 0; k < rate; ++k) {
      const int64_t index = b * rate + k;
      if (index >= counts.bytes) break;
      uint8_t byte = state[k];
      if (index == counts.bytes - 1) byte &= counts.last_mask;
      hashval[index] = byte;
    }
    if (b + 1 < counts.blocks) permute(state);
  }
}

// The extendable-output driver of the padded-copy forms: pad, absorb every block with
// xor_block(state, block) and permute(state), then squeeze. Any rate from 1 to 256 is the same
// construction; others are refused before anything is read or written.
template <class XorBlock, class Permute>
CRYPTHASH_ALWAYS_INLINE int extendable_output(int rate, const unsigned char *data,
                                              uint64_t databitlen, int hashbitlen,
                                              unsigned char *hashval, XorBlock xor_block,
                                              Permute permute) {
  if (rate < 1 || rate > 256) return 1;
  if (hashval == nullptr || (data == nullptr && databitlen != 0)) return 1;
  const PaddedCopy copy = padded_copy(data, databitlen, rate);
  if (copy.blocks == nullptr) return 1;
  alignas(32) unsigned char state[256] = {0};
  for (uint64_t i = 0; i < copy.nblocks; ++i) {
    xor_block(state, copy.blocks + i * static_cast<uint64_t>(rate));
    permute(state);
  }
  free(copy.blocks);
  squeeze(state, rate, squeeze_counts(hashbitlen, rate), hashval, permute);
  return 0;
}

}  // namespace crypthash
