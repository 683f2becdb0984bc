// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// One input of a tree instance hashed on several threads: the calling thread reads it into a
// ring of slots of whole chunks, the helpers (and the caller, when it has nothing to read or to
// feed) turn each slot's chunks into chaining values with crypthash_tree_chunks, and the caller
// feeds those to the hasher in the input's order. Memory is bounded whatever the thread count.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "input.h"
#include "libcrypthash.h"

namespace crypthash::tool {

// What the slots of one input hold at most, together.
inline constexpr size_t kTreeSlotBytes = 1 << 20;

class TreeThreads {
 public:
  // Up to `threads` - 1 helpers. Throws nothing: without memory for the slots or any helper
  // that can start, it is not `started()` and the caller hashes on alone.
  TreeThreads(crypthash_instance instance, unsigned threads);
  ~TreeThreads();
  TreeThreads(const TreeThreads &) = delete;
  TreeThreads &operator=(const TreeThreads &) = delete;

  bool started() const { return !helpers_.empty(); }
  unsigned helpers() const { return static_cast<unsigned>(helpers_.size()); }

  // Reads `input` to its end into `t`, whose input so far is a whole number of chunks (one at
  // least). The library's code; a read error stops it with the errno value in `error`.
  int absorb(Input &input, crypthash_tree_hasher &t, int &error);

 private:
  struct Slot {
    ReadBuffer bytes;
    size_t size = 0;
    bool hashed = false;
    int result = CRYPTHASH_OK;
  };
  Slot &slot(uint64_t number) { return slots_[number % slots_.size()]; }
  void hash(Slot &s) const;
  void help();

  const crypthash_instance instance_;
  const size_t chunk_;
  size_t slot_bytes_ = 0;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable filled_, hashed_;
  uint64_t read_ = 0, claimed_ = 0, fed_ = 0;  // slots read, taken to hash, fed, in order
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

}  // namespace crypthash::tool
