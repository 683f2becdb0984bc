// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A second, deliberately different implementation of the three modes for the fuzzer, the
// huge-message test and the test vectors: it streams the message byte by byte straight from the
// caller's buffer with 64-bit positions (no padded copy, no block count) and calls a given
// permutation (a library's exported one, or tests/model_permutation.h's). HMAC and the saved form
// of a hash in progress are written here on top of it from their definitions, for the vectors.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "../definition/instances.h"

namespace crypthash::test {

using ModelPermutation = void (*)(unsigned char *, int);

// One hash in progress: absorb whole bytes, then end the message (with a partial byte or none),
// then read output bytes.
struct ModelSponge {
  const Instance &instance;
  ModelPermutation permutation;
  unsigned char state[256] = {0};
  int at = 0;                // position in the current block (message or output)
  uint64_t absorbed = 0;     // message bits absorbed
  bool squeezing = false;

  ModelSponge(const Instance &in, ModelPermutation p) : instance(in), permutation(p) {}

  void permute(bool last_block) {
    if (instance.mode != Mode::feed_forward) {
      permutation(state, instance.rounds);
      return;
    }
    if (last_block) state[instance.rate] ^= 0x80;
    unsigned char saved[256];
    memcpy(saved, state + instance.rate, 256 - instance.rate);
    permutation(state, instance.rounds);
    for (int k = instance.rate; k < 256; ++k) state[k] ^= saved[k - instance.rate];
  }

  void absorb(const uint8_t *data, uint64_t bytes) {
    for (uint64_t i = 0; i < bytes; ++i) {
      state[at] ^= data[i];
      absorbed += 8;
      if (++at == instance.rate) {
        permute(false);
        at = 0;
      }
    }
  }

  // The pad byte: the r leading bits of `partial` (r = 0 to 7), then a single 1 bit.
  void finish(uint8_t partial, unsigned r) {
    const uint8_t pad = r == 0 ? 0x80 : static_cast<uint8_t>((partial >> (8 - r) << (8 - r)) | (0x80 >> r));
    state[at] ^= pad;
    absorbed += r;
    permute(true);
    at = 0;
    squeezing = true;
  }

  // Extendable output, from where the last call stopped.
  uint8_t squeeze_byte() {
    if (at == instance.rate) {
      permutation(state, instance.rounds);
      at = 0;
    }
    return state[at++];
  }

  std::vector<uint8_t> digest() const {
    return std::vector<uint8_t>(state + instance.digest_offset(),
                                state + instance.digest_offset() + instance.digest);
  }
};

// The digest of an accepted call: the instance's digest bytes for fixed output, ceil(hashbitlen /
// 8) bytes for extendable output (none for hashbitlen of zero or less).
inline std::vector<uint8_t> model_hash(const Instance &instance, ModelPermutation permutation,
                                       int64_t hashbitlen, const uint8_t *data, uint64_t databitlen) {
  ModelSponge sponge(instance, permutation);
  const uint64_t whole = databitlen / 8;
  sponge.absorb(data, whole);
  const unsigned r = static_cast<unsigned>(databitlen % 8);
  sponge.finish(r == 0 ? 0 : data[whole], r);
  if (instance.fixed_output()) return sponge.digest();
  const int64_t bytes = static_cast<int64_t>(bytes_of_bits(hashbitlen));
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int64_t i = 0; i < bytes; ++i) out[static_cast<size_t>(i)] = sponge.squeeze_byte();
  if (bytes > 0 && hashbitlen % 8 != 0) out.back() &= static_cast<uint8_t>(0xFF00 >> (hashbitlen % 8));
  return out;
}

// HMAC as defined, with the rate as the block: a key longer than the block is replaced by its
// whole digest (longer than the block for fsponge1024), the key is zero-padded to the block, and
// MAC = H((K ^ opad) || H((K ^ ipad) || message)).
inline std::vector<uint8_t> model_hmac(const Instance &instance, ModelPermutation permutation,
                                       const std::vector<uint8_t> &key,
                                       const std::vector<uint8_t> &message) {
  const size_t block = static_cast<size_t>(instance.rate);
  std::vector<uint8_t> k = key;
  if (k.size() > block) k = model_hash(instance, permutation, 0, key.data(), 8 * uint64_t{key.size()});
  const size_t padded = k.size() > block ? k.size() : block;
  k.resize(padded, 0);
  std::vector<uint8_t> inner(k), outer(k);
  for (size_t i = 0; i < padded; ++i) {
    inner[i] ^= 0x36;
    outer[i] ^= 0x5C;
  }
  inner.insert(inner.end(), message.begin(), message.end());
  const std::vector<uint8_t> first = model_hash(instance, permutation, 0, inner.data(), 8 * uint64_t{inner.size()});
  outer.insert(outer.end(), first.begin(), first.end());
  return model_hash(instance, permutation, 0, outer.data(), 8 * uint64_t{outer.size()});
}

}  // namespace crypthash::test
