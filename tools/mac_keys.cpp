// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "mac_keys.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "hashing.h"
#include "input.h"

namespace crypthash::tool {
namespace {

// A buffer for the key that is cleared whenever it is given up: it grows by copying into a
// larger one and wiping the old, never with realloc, which may leave the bytes behind.
class KeyBuffer {
 public:
  ~KeyBuffer() { release(); }
  unsigned char *data() { return bytes_; }
  size_t size() const { return size_; }

  // Reads the input to its end; 0 or an errno value: EFBIG past `limit` bytes.
  int read_all(Input &input, size_t hint, size_t limit) {
    if (hint > limit) return EFBIG;
    for (;;) {
      if (size_ == capacity_) {
        if (size_ > limit) return EFBIG;
        // One byte past the limit tells a key of exactly `limit` bytes from a longer one.
        const size_t want = std::min(
            capacity_ == 0 ? (hint < 4096 ? 4096 : hint + 1) : 2 * capacity_, limit + 1);
        unsigned char *larger = static_cast<unsigned char *>(malloc(want));
        if (larger == nullptr) return ENOMEM;
        const size_t held = size_;
        if (held > 0) memcpy(larger, bytes_, held);
        release();
        bytes_ = larger;
        size_ = held;
        capacity_ = want;
      }
      int error = 0;
      const ptrdiff_t n = input.read(bytes_ + size_, capacity_ - size_, error);
      if (n < 0) return error;
      size_ += static_cast<size_t>(n);
      if (size_ > limit) return EFBIG;
      if (size_ < capacity_) return 0;
    }
  }

 private:
  void release() {
    if (bytes_ != nullptr) wipe(bytes_, capacity_);
    free(bytes_);
    bytes_ = nullptr;
    size_ = capacity_ = 0;
  }

  unsigned char *bytes_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace

void wipe(void *p, size_t bytes) { explicit_bzero(p, bytes); }

bool is_standard_input(const std::string &file) {
  struct stat named, in;
  return stat(file.c_str(), &named) == 0 && fstat(STDIN_FILENO, &in) == 0 &&
         named.st_dev == in.st_dev && named.st_ino == in.st_ino;
}

MacKeys::~MacKeys() {
  for (size_t i = 0; i < CRYPTHASH_INSTANCE_COUNT; ++i) {
    if (ready_[i]) crypthash_hmac_wipe(&begun_[i]);
  }
  wipe(begun_, sizeof begun_);
}

int MacKeys::load(const std::string &file) {
  from_stdin_ = is_standard_input(file);
  Input input;
  if (const int error = input.open(file)) return error;
  KeyBuffer key;
  const uint64_t hint = input.size_hint();
  if (const int error = key.read_all(input, hint > kMaxKeyBytes ? kMaxKeyBytes + 1 : hint,
                                     kMaxKeyBytes)) {
    return error;
  }
  for (const Instance *instance : instance::all) {
    const int i = crypthash_instance_by_name(instance->name);
    if (i < 0 || !instance->fixed_output()) continue;
    ready_[i] = crypthash_hmac_init(&begun_[i], static_cast<crypthash_instance>(i), key.data(),
                                    key.size()) == CRYPTHASH_OK;
  }
  return 0;
}

const crypthash_hmac_hasher *MacKeys::begun(const Instance &instance) const {
  const int i = crypthash_instance_by_name(instance.name);
  return i >= 0 && i < CRYPTHASH_INSTANCE_COUNT && ready_[i] ? &begun_[i] : nullptr;
}

}  // namespace crypthash::tool
