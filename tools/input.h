// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// One input, read with read() in chunks: a named file, or standard input for "-". Nothing is
// mapped, so a file that shrinks while it is read just ends early (as it would for sha512sum),
// and pipes, terminals and the files of /proc and sysfs (whose size says nothing) read alike.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace crypthash::tool {

// A buffer for read() to fill, 64-byte aligned: the kernel copies file data into it several times
// faster than at malloc's 16-byte alignment on some processors (from the page cache on an AMD
// Zen 3, 11 GB/s against 2.5). Taken from malloc, so that memory that runs out shows as it does
// for new[]: allocate() throws std::bad_alloc.
class ReadBuffer {
 public:
  void allocate(size_t bytes);
  unsigned char *get() const { return data_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  static constexpr size_t kAlign = 64;
  struct Free {
    void operator()(unsigned char *p) const { free(p); }
  };
  std::unique_ptr<unsigned char, Free> raw_;
  unsigned char *data_ = nullptr;
};

class Input {
 public:
  Input() = default;
  ~Input();
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;

  // Opens `name` read-only ("-": standard input, left open afterwards); 0 or the errno value.
  int open(const std::string &name);

  // Reads until `capacity` bytes are in `buffer` or the input ends; the count (less than
  // `capacity` only at the end), or -1 with the errno value in `error`.
  ptrdiff_t read(unsigned char *buffer, size_t capacity, int &error);

  // The size the file system reports for a regular file, 0 otherwise (a hint only).
  uint64_t size_hint() const;

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// Reads a regular file on a thread of its own, a few chunks ahead of the caller, so that the
// kernel's copying of the data overlaps the caller's hashing of it. (Not for pipes: a read there
// may block for ever, and the writer sets the pace anyway.)
class ReadAhead {
 public:
  // Throws nothing: without the memory for the chunks or a thread to read them, it is not
  // `started()` and the caller reads the file itself.
  ReadAhead(Input &input, size_t chunk, size_t slots);
  ~ReadAhead();
  ReadAhead(const ReadAhead &) = delete;
  ReadAhead &operator=(const ReadAhead &) = delete;

  bool started() const { return reader_.joinable(); }

  // The next chunk, valid until the following call: its size (0 at the end), or -1 with the
  // errno value in `error`.
  ptrdiff_t next(const unsigned char *&data, int &error);

 private:
  struct Slot {
    ReadBuffer bytes;
    ptrdiff_t size = 0;
    int error = 0;
  };
  void fill();

  Input &input_;
  const size_t chunk_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t produced_ = 0, released_ = 0;
  bool holding_ = false, done_ = false, stopping_ = false;
  std::thread reader_;
};

// A buffer grown with realloc for a message that must be whole in memory (the one-shot
// libraries): allocation failure is an answer, never an exception.
class Message {
 public:
  const unsigned char *data() const { return bytes_ ? bytes_.get() : &empty_; }
  size_t size() const { return size_; }

  // Reads the input to its end. 0, or an errno value: ENOMEM when the message does not fit in
  // memory (`size()` then tells how much was read).
  int read_all(Input &input);

 private:
  struct Free {
    void operator()(unsigned char *p) const { free(p); }
  };
  std::unique_ptr<unsigned char, Free> bytes_;
  size_t size_ = 0, capacity_ = 0;
  unsigned char empty_ = 0;
};

// The lines of an input, read in chunks: memory holds one chunk and the longest line.
class LineReader {
 public:
  explicit LineReader(Input &input) : input_(input) {}

  // The next line without its newline; false at the end, or after a read error (then `error()`
  // is its errno value). A line that does not fit in memory is skipped to its end and given as
  // an empty line with `lost()` true.
  bool next(std::string &line);
  int error() const { return error_; }
  bool lost() const { return lost_; }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  Input &input_;
  std::unique_ptr<unsigned char[]> chunk_;
  size_t at_ = 0, end_ = 0;
  bool done_ = false, lost_ = false;
  int error_ = 0;
};

}  // namespace crypthash::tool
