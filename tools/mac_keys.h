// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The key of --hmac, as the keyed hashes begun on it: one per fixed-output instance. Each MAC
// starts from a copy of its instance's, so the key is read, used and cleared before any input is
// read, and the tool holds no copy of it while it hashes.
#pragma once

#include <string>

#include "../definition/instances.h"
#include "libcrypthash.h"

namespace crypthash::tool {

// The longest key --hmac reads: a key file that never ends (/dev/zero) is refused, not read
// until memory runs out.
inline constexpr size_t kMaxKeyBytes = size_t{1} << 20;

// Whether `file` is the file, pipe or terminal standard input is (the same inode), as
// /dev/stdin and /proc/self/fd/0 are.
bool is_standard_input(const std::string &file);

class MacKeys {
 public:
  MacKeys() = default;
  ~MacKeys();  // clears the keyed hashes
  MacKeys(const MacKeys &) = delete;
  MacKeys &operator=(const MacKeys &) = delete;

  // Reads the key file whole (any bytes, up to kMaxKeyBytes; a pipe too) and begins the MAC of
  // every fixed-output instance on it. 0, or the errno value of opening or reading: EFBIG for a
  // key longer than kMaxKeyBytes.
  int load(const std::string &file);
  // The key was standard input (so it holds no message).
  bool from_stdin() const { return from_stdin_; }

  // The keyed hash to copy for a MAC of the instance; null for one without HMAC.
  const crypthash_hmac_hasher *begun(const Instance &instance) const;

 private:
  crypthash_hmac_hasher begun_[CRYPTHASH_INSTANCE_COUNT];
  bool ready_[CRYPTHASH_INSTANCE_COUNT] = {};
  bool from_stdin_ = false;
};

// Overwrites `bytes` bytes at p in a way the compiler keeps.
void wipe(void *p, size_t bytes);

}  // namespace crypthash::tool
