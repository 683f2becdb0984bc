// A second, deliberately different implementation of the three modes for the fuzzer and the
// huge-message test: it streams the message byte by byte straight from the caller's buffer with
// 64-bit positions (no padded copy, no block count) and calls a library's exported permutation.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "../spec/instances.h"

namespace crypthash::test {

using ModelPermutation = void (*)(unsigned char *, int);

// The digest of an accepted call: the instance's digest bytes for fixed output, ceil(hashbitlen /
// 8) bytes for extendable output (none for hashbitlen of zero or less).
inline std::vector<uint8_t> model_hash(const Instance &instance, ModelPermutation permutation,
                                       int hashbitlen, const uint8_t *data, uint64_t databitlen) {
  const int rate = instance.rate;
  unsigned char state[256] = {0};
  auto permute = [&](bool last_block) {
    if (instance.mode != Mode::feed_forward) {
      permutation(state, instance.rounds);
      return;
    }
    if (last_block) state[rate] ^= 0x80;
    unsigned char saved[256];
    memcpy(saved, state + rate, 256 - rate);
    permutation(state, instance.rounds);
    for (int k = rate; k < 256; ++k) state[k] ^= saved[k - rate];
  };

  int at = 0;  // position in the current block
  const uint64_t whole = databitlen / 8;
  for (uint64_t i = 0; i < whole; ++i) {
    state[at] ^= data[i];
    if (++at == rate) {
      permute(false);
      at = 0;
    }
  }
  const unsigned r = static_cast<unsigned>(databitlen % 8);
  const uint8_t pad = r == 0 ? 0x80 : static_cast<uint8_t>((data[whole] >> (8 - r) << (8 - r)) | (0x80 >> r));
  state[at] ^= pad;
  permute(true);

  if (instance.fixed_output()) {
    return std::vector<uint8_t>(state + instance.digest_offset(),
                                state + instance.digest_offset() + instance.digest);
  }
  const int64_t bytes = static_cast<int64_t>(bytes_of_bits(hashbitlen));
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int64_t i = 0; i < bytes; ++i) {
    if (i > 0 && i % rate == 0) permutation(state, instance.rounds);
    out[static_cast<size_t>(i)] = state[i % rate];
  }
  if (bytes > 0 && hashbitlen % 8 != 0) out.back() &= static_cast<uint8_t>(0xFF00 >> (hashbitlen % 8));
  return out;
}

}  // namespace crypthash::test
