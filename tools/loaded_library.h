// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// One library opened with dlopen(RTLD_NOW | RTLD_LOCAL): its names stay out of the global scope,
// so libraries of different instances can be open in one process at once.
#pragma once

#include <stdint.h>

#include <string>

namespace crypthash::tool {

using CryptHashFn = int (*)(int, const unsigned char *, uint64_t, unsigned char *);

class LoadedLibrary {
 public:
  LoadedLibrary() = default;
  ~LoadedLibrary();
  LoadedLibrary(LoadedLibrary &&other) noexcept;
  LoadedLibrary &operator=(LoadedLibrary &&other) noexcept;
  LoadedLibrary(const LoadedLibrary &) = delete;
  LoadedLibrary &operator=(const LoadedLibrary &) = delete;

  // Opens the file at `path` (an absolute path: the dynamic linker does no search) and looks up
  // CryptHash. On failure returns false and sets `error`.
  bool open(const std::string &path, std::string &error);

  CryptHashFn hash() const { return hash_; }

 private:
  void *handle_ = nullptr;
  CryptHashFn hash_ = nullptr;
};

}  // namespace crypthash::tool
