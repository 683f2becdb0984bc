// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Writes the fuzzer's seed corpus: the known-answer messages of every instance (the empty
// message, "abc", single bits, the counting pattern on both sides of each block boundary, a block
// of zeros) with the known-answer output lengths, and the known permutation start states.
#include <stdio.h>

#include <iterator>
#include <string>
#include <vector>

#include "fuzz_input.h"

using namespace crypthash;
using Bytes = std::vector<uint8_t>;

namespace {

// The cast wraps, so byte 256 is 0 again and a longer pattern repeats every 256 bytes.
Bytes counter(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// An existing file is replaced, so the tool can be run again on the same directory. The directory
// itself must exist, since fopen does not create it.
bool write(const std::string &path, const Bytes &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write, and
  // because buffered bytes may fail only when it flushes them.
  return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  int written = 0;
  bool ok = true;
  for (int index = 0; index < static_cast<int>(std::size(instance::all)); ++index) {
    const Instance &instance = *instance::all[index];
    const uint64_t block = 8 * static_cast<uint64_t>(instance.rate);
    struct Message {
      const char *name;
      Bytes bytes;
      uint64_t bits;
    };
    // Each buffer holds at least as many bytes as its bit count needs, and encode cuts off the
    // rest. With a rate of 136, block + 1 is 1089 bits: encode keeps 137 bytes and stores 7
    // dropped bits.
    const std::vector<Message> messages = {
        {"empty", {}, 0},
        {"abc", {0x61, 0x62, 0x63}, 24},
        {"bit80", {0x80}, 1},
        {"bitFF", {0xFF}, 1},
        {"counter", counter(200), 1600},
        {"counter", counter(200), 1597},
        {"zeros", Bytes(instance.rate, 0), block},
        {"counter", counter(2 * instance.rate + 1), block - 1},
        {"counter", counter(2 * instance.rate + 1), block},
        {"counter", counter(2 * instance.rate + 1), block + 1},
        {"counter", counter(2 * instance.rate + 1), 2 * block},
    };
    // For fixed output the 0 is a placeholder: encode ignores it, and the file name gets no length
    // suffix.
    std::vector<int> lengths = {0};
    if (!instance.fixed_output()) {
      const int b = static_cast<int>(block);
      // decode reduces v modulo 6 * b + 1, so lengths up to 6 * b come back unchanged.
      lengths = {1, 9, 256, b, b + 4, 3 * b};
    }
    for (const Message &m : messages) {
      for (int hashbitlen : lengths) {
        // The bit count keeps the messages that share the name "counter" in separate files.
        const std::string name = dir + "/" + instance.name + "-" + m.name + "-" + std::to_string(m.bits) +
                                 (hashbitlen ? "-" + std::to_string(hashbitlen) : "");
        // write stands before ok so that the remaining files are still attempted after a failure.
        ok = write(name, fuzz::encode(index, m.bytes, m.bits, hashbitlen)) && ok;
        ++written;
      }
    }
  }
  // Permutation cases: h0 bit 7, the round count as v - 3.
  for (int rounds : {1, 2, 20, 24}) {
    for (const char *start : {"zero", "byte0", "counter"}) {
      // For 24 rounds v is 27, and decode gives 27 % 31 - 3 = 24. The zero third byte keeps decode
      // away from class 15, which selects extreme round counts.
      Bytes input = {0x80, 0, 0, static_cast<uint8_t>(rounds + 3), 0};
      const Bytes state = std::string(start) == "counter" ? counter(256) : Bytes(256, 0);
      input.insert(input.end(), state.begin(), state.end());
      if (std::string(start) == "byte0") input[fuzz::kHeader] = 1;
      ok = write(dir + "/permutation-" + start + "-" + std::to_string(rounds), input) && ok;
      ++written;
    }
  }
  if (!ok) {
    fprintf(stderr, "could not write the seed corpus in %s\n", dir.c_str());
    return 1;
  }
  printf("%d seed inputs in %s\n", written, dir.c_str());
  return 0;
}
