// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// How the differential fuzzer reads one input, and how the seed corpus writes one.
//
// Five header bytes, then the message:
//   h0  bit 7: permutation case instead of a hash case; bits 0-6 modulo the number of
//       instances: the instance
//   h1  bits 0-2: bits dropped from the last message byte; bits 3-5: data offset;
//       bit 6: NULL data for the empty message; bit 7: NULL hashval (with out offset 15)
//   h2  bits 0-3: hashval offset; bits 4-7: how hashbitlen is chosen from v
//   h3, h4  v, little-endian
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <iterator>
#include <vector>

#include "../../definition/instances.h"

namespace crypthash::fuzz {

inline constexpr size_t kHeader = 5;

struct Input {
  bool permutation_case;
  const Instance *instance;
  const uint8_t *message;
  size_t message_bytes;
  uint64_t databitlen;
  size_t data_offset;
  bool null_data;
  bool null_hashval;
  size_t out_offset;
  int hashbitlen;
  int rounds;  // permutation case
};

// The classes of h2 bits 4-7.
inline constexpr int kExactDigest = 13;  // fixed output: 8 x digest bytes
inline constexpr int kBlocks = 0;        // extendable output: v mod (6 blocks + 1) bits

inline int choose_hashbitlen(const Instance &instance, int cls, unsigned v) {
  static const int kFamily[] = {384, 512, 768, 1024};
  if (instance.fixed_output()) {
    const int digest_bits = 8 * instance.digest;
    if (cls <= 9) return digest_bits - 8 + static_cast<int>(v % 24);  // refused, accepted, refused
    if (cls <= 11) return kFamily[v % 4] + static_cast<int>(v / 4 % 8);
    if (cls == 12) {
      static const int kOdd[] = {0, -1, -768, INT32_MIN, INT32_MAX, 1, 8, digest_bits + 256};
      return kOdd[v % 8];
    }
    return digest_bits;
  }
  const int block_bits = 8 * instance.rate;
  if (cls <= 11) return static_cast<int>(v % (6 * block_bits + 1));
  if (cls <= 13) return static_cast<int>(v % 64) - 32;
  if (cls == 14) {
    const int odd[] = {INT32_MIN, -1, 0, 1, block_bits - 1, block_bits, block_bits + 1, 2 * block_bits + 7};
    return odd[v % 8];
  }
  return 8 * static_cast<int>(v % 800);
}

inline Input decode(const uint8_t *data, size_t size) {
  uint8_t h[kHeader] = {0};
  for (size_t i = 0; i < kHeader && i < size; ++i) h[i] = data[i];
  Input in{};
  in.permutation_case = h[0] & 0x80;
  in.instance = instance::all[(h[0] & 0x7F) % std::size(instance::all)];
  in.message = data + (size < kHeader ? size : kHeader);
  in.message_bytes = size < kHeader ? 0 : size - kHeader;
  const unsigned drop = h[1] & 7;
  in.databitlen = in.message_bytes == 0 ? 0 : 8 * static_cast<uint64_t>(in.message_bytes) - drop;
  in.data_offset = (h[1] >> 3) & 7;
  in.null_data = in.databitlen == 0 && (h[1] & 0x40);
  in.out_offset = h[2] & 15;
  in.null_hashval = (h[1] & 0x80) && in.out_offset == 15;
  const unsigned v = h[3] | static_cast<unsigned>(h[4]) << 8;
  in.hashbitlen = choose_hashbitlen(*in.instance, h[2] >> 4, v);
  in.rounds = (h[2] >> 4) == 15 ? (v & 1 ? INT32_MAX : INT32_MIN) : static_cast<int>(v % 31) - 3;
  return in;
}

// A hash case of the instance with index `instance_index` in instance::all: the message's
// databitlen bits, hashval and data aligned, hashbitlen the instance's digest for fixed output.
inline std::vector<uint8_t> encode(int instance_index, const std::vector<uint8_t> &message,
                                   uint64_t databitlen, int hashbitlen) {
  const Instance &instance = *instance::all[instance_index];
  const uint64_t bytes = (databitlen + 7) / 8;
  std::vector<uint8_t> out(kHeader);
  out[0] = static_cast<uint8_t>(instance_index);
  out[1] = static_cast<uint8_t>(8 * bytes - databitlen);
  if (instance.fixed_output()) {
    out[2] = kExactDigest << 4;
  } else {
    out[2] = kBlocks << 4;
    out[3] = static_cast<uint8_t>(hashbitlen);
    out[4] = static_cast<uint8_t>(hashbitlen >> 8);
  }
  out.insert(out.end(), message.begin(), message.begin() + static_cast<ptrdiff_t>(bytes));
  return out;
}

}  // namespace crypthash::fuzz
