// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "input.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

namespace crypthash::tool {

// Standard input is used but not owned, so it stays open for the rest of the process. An Input
// that never opened anything has `owned_` false too, so close() never sees -1.
Input::~Input() {
  if (owned_) close(fd_);
}

int Input::open(const std::string &name) {
  if (name == "-") {
    fd_ = STDIN_FILENO;
    owned_ = false;
  } else {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return errno;
    owned_ = true;
  }
  // A hint only; it fails harmlessly on pipes and terminals.
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

// malloc may return any address, so 63 spare bytes leave room to step forward to a multiple of 64.
// An address with remainder 16 moves on by 48, and one with remainder 0 stays put thanks to the
// outer modulo. `raw_` keeps the original pointer because free() accepts only that one.
void ReadBuffer::allocate(size_t bytes) {
  void *p = malloc(bytes + kAlign - 1);
  if (p == nullptr) throw std::bad_alloc();
  raw_.reset(static_cast<unsigned char *>(p));
  data_ = raw_.get() + (kAlign - reinterpret_cast<uintptr_t>(p) % kAlign) % kAlign;
}

// One read() on a pipe or terminal may return less than asked, so the loop goes on until the
// buffer is full or read() gives 0. The callers in this file rely on this: they take a count below
// `capacity` as the end of the input.
ptrdiff_t Input::read(unsigned char *buffer, size_t capacity, int &error) {
  size_t used = 0;
  while (used < capacity) {
    const ssize_t n = ::read(fd_, buffer + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return -1;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  return static_cast<ptrdiff_t>(used);
}

uint64_t Input::size_hint() const {
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

ReadAhead::ReadAhead(Input &input, size_t chunk, size_t slots) : input_(input), chunk_(chunk) {
  try {
    // The slots are sized and allocated before the thread starts and are not resized while it
    // runs, so fill() can keep a reference to a slot without the lock.
    slots_.resize(slots);
    for (Slot &slot : slots_) slot.bytes.allocate(chunk_);
    reader_ = std::thread([this] { fill(); });
  } catch (const std::exception &) {
    // std::bad_alloc, or std::system_error when no thread can start (EAGAIN under a process
    // limit, or no memory for its stack).
    slots_.clear();
  }
}

// `stopping_` is set under the mutex so that fill() cannot miss it between testing its condition
// and going to sleep. A read in progress finishes before join() returns, and only then may the
// slots be destroyed.
ReadAhead::~ReadAhead() {
  if (!started()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  reader_.join();
}

void ReadAhead::fill() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Both counters only grow, and their difference is the number of slots in use. With 3 slots,
    // produced 3 and released 0 makes the reader wait; once released is 1, chunk 3 goes into slot
    // 3 % 3 = 0.
    changed_.wait(lock, [&] { return stopping_ || produced_ - released_ < slots_.size(); });
    if (stopping_) return;
    Slot &slot = slots_[produced_ % slots_.size()];
    // The read runs unlocked so that next() can hand out finished chunks meanwhile. The slot is
    // still the reader's alone, as `produced_` has not counted it yet.
    lock.unlock();
    slot.error = 0;
    slot.size = input_.read(slot.bytes.get(), chunk_, slot.error);
    lock.lock();
    ++produced_;
    // A failed read has size -1, so it ends the thread just as a short chunk does.
    const bool last = slot.size < static_cast<ptrdiff_t>(chunk_);
    done_ = last;
    changed_.notify_all();
    if (last) return;
  }
}

ptrdiff_t ReadAhead::next(const unsigned char *&data, int &error) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The previous chunk is given back only now, because the caller reads it without the lock;
  // releasing it earlier would let fill() overwrite it.
  if (holding_) {
    ++released_;
    holding_ = false;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return produced_ > released_ || done_; });
  if (produced_ == released_) return 0;
  const Slot &slot = slots_[released_ % slots_.size()];
  holding_ = true;
  data = slot.bytes.get();
  error = slot.error;
  return slot.size;
}

int Message::read_all(Input &input) {
  constexpr size_t kFirst = 64 * 1024;
  // A regular file's size plus one byte, so that its end is seen without growing again.
  const uint64_t hint = input.size_hint();
  // For a file of 200000 bytes the buffer gets 200001, and the read of 200000 falls short of it,
  // which proves the end. With no usable hint it starts at 65536 and doubles each time it fills.
  size_t want = hint > 0 && hint < SIZE_MAX / 2 ? static_cast<size_t>(hint) + 1 : kFirst;
  for (;;) {
    if (capacity_ - size_ < 4096 || capacity_ == 0) {
      if (capacity_ > 0) want = capacity_ < SIZE_MAX / 2 ? 2 * capacity_ : SIZE_MAX;
      void *grown = realloc(bytes_.get(), want);
      if (grown == nullptr) return ENOMEM;
      // realloc has already freed or moved the old block, so the pointer is dropped without
      // freeing it. When realloc fails, the old block is untouched and still owned.
      bytes_.release();
      bytes_.reset(static_cast<unsigned char *>(grown));
      capacity_ = want;
    }
    int error = 0;
    const ptrdiff_t n = input.read(bytes_.get() + size_, capacity_ - size_, error);
    if (n < 0) return error;
    size_ += static_cast<size_t>(n);
    if (size_ < capacity_) return 0;
  }
}

bool LineReader::next(std::string &line) {
  line.clear();
  lost_ = false;
  if (!chunk_) {
    chunk_.reset(new (std::nothrow) unsigned char[kChunk]);
    if (!chunk_) {
      error_ = ENOMEM;
      done_ = true;
      return false;
    }
  }
  for (;;) {
    if (at_ == end_) {
      // A last line without a newline still counts: "a\nb" gives "a", then "b", then false.
      if (done_) return !line.empty() || lost_;
      const ptrdiff_t n = input_.read(chunk_.get(), kChunk, error_);
      if (n < 0) {
        done_ = true;
        return false;
      }
      at_ = 0;
      end_ = static_cast<size_t>(n);
      done_ = end_ < kChunk;
      if (end_ == 0) return !line.empty() || lost_;
    }
    const unsigned char *start = chunk_.get() + at_;
    const void *newline = memchr(start, '\n', end_ - at_);
    const size_t take = newline ? static_cast<const unsigned char *>(newline) - start : end_ - at_;
    if (!lost_) {
      try {
        line.append(reinterpret_cast<const char *>(start), take);
      } catch (const std::bad_alloc &) {
        // The swap gives the partial line's memory back at once; clear() could keep the capacity.
        // The loop then goes on to the newline without storing anything, so the following line
        // starts in the right place.
        std::string().swap(line);
        lost_ = true;
      }
    }
    at_ += take;
    if (newline) {
      ++at_;
      return true;
    }
  }
}

}  // namespace crypthash::tool
