// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "tree_threads.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace crypthash::tool {

TreeThreads::TreeThreads(crypthash_instance instance, unsigned threads)
    : instance_(instance), chunk_(crypthash_tree_chunk_size(instance)) {
  if (threads < 2 || chunk_ == 0) return;
  // Two slots per thread keep every thread busy while the caller reads and feeds; beyond 32 the
  // slots shrink instead of growing in number (4 chunks at least: one call of the kernel's four).
  const size_t count = std::clamp<size_t>(2 * size_t{threads}, 4, 32);
  slot_bytes_ = std::max(4 * chunk_, kTreeSlotBytes / count / chunk_ * chunk_);
  try {
    slots_.resize(count);
    for (Slot &s : slots_) s.bytes.allocate(slot_bytes_);
    const size_t wanted = std::min<size_t>(threads - 1, count - 1);
    helpers_.reserve(wanted);
    for (size_t i = 0; i < wanted; ++i) helpers_.emplace_back([this] { help(); });
  } catch (const std::system_error &) {
    // No further thread can start (a process limit, no room for a stack): fewer helpers.
  } catch (const std::bad_alloc &) {
  }
  if (helpers_.empty()) slots_.clear();
}

TreeThreads::~TreeThreads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  filled_.notify_all();
  for (std::thread &h : helpers_) h.join();
}

void TreeThreads::hash(Slot &s) const {
  // In place: each chunk's chaining value over the start of the slot; the tail of a last slot
  // (a part of a chunk) stays where it is, past them.
  const size_t count = s.size / chunk_;
  s.result = count > 0 ? crypthash_tree_chunks(instance_, s.bytes.get(), count, s.bytes.get())
                       : CRYPTHASH_OK;
}

void TreeThreads::help() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    filled_.wait(lock, [&] { return stopping_ || claimed_ < read_; });
    if (stopping_) return;
    Slot &s = slot(claimed_++);
    lock.unlock();
    hash(s);
    lock.lock();
    s.hashed = true;
    hashed_.notify_all();
  }
}

int TreeThreads::absorb(Input &input, crypthash_tree_hasher &t, int &error) {
  std::unique_lock<std::mutex> lock(mutex_);
  bool ended = false;
  for (;;) {
    // Reading comes first, so that the helpers have work; then feeding the oldest slot; then
    // hashing one, rather than waiting.
    if (!ended && read_ - fed_ < slots_.size()) {
      Slot &s = slot(read_);
      lock.unlock();
      const ptrdiff_t n = input.read(s.bytes.get(), slot_bytes_, error);
      lock.lock();
      if (n < 0) return CRYPTHASH_OK;  // the helpers finish what they took; nothing is fed
      s.size = static_cast<size_t>(n);
      s.hashed = false;
      ++read_;
      ended = s.size < slot_bytes_;
      filled_.notify_one();
      continue;
    }
    if (fed_ == read_) return CRYPTHASH_OK;
    Slot &oldest = slot(fed_);
    if (oldest.hashed) {
      lock.unlock();
      const size_t count = oldest.size / chunk_, tail = oldest.size % chunk_;
      int rc = oldest.result;
      if (rc == CRYPTHASH_OK && count > 0) rc = crypthash_tree_update_cvs(&t, oldest.bytes.get(), count);
      if (rc == CRYPTHASH_OK && tail > 0) {
        rc = crypthash_tree_update(&t, oldest.bytes.get() + count * chunk_, tail);
      }
      lock.lock();
      ++fed_;
      if (rc != CRYPTHASH_OK) return rc;
      continue;
    }
    if (claimed_ < read_) {
      Slot &s = slot(claimed_++);
      lock.unlock();
      hash(s);
      lock.lock();
      s.hashed = true;
      continue;
    }
    hashed_.wait(lock);
  }
}

}  // namespace crypthash::tool
