// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "loaded_library.h"

#include <dlfcn.h>

#include <utility>

namespace crypthash::tool {

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

// The source is left with two nulls, so one object owns the handle and the moved-from destructor
// closes nothing.
LoadedLibrary::LoadedLibrary(LoadedLibrary &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), hash_(std::exchange(other.hash_, nullptr)) {}

LoadedLibrary &LoadedLibrary::operator=(LoadedLibrary &&other) noexcept {
  // Moving an object onto itself must skip the dlclose, or it would keep a handle it has just
  // given up.
  if (this != &other) {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    hash_ = std::exchange(other.hash_, nullptr);
  }
  return *this;
}

bool LoadedLibrary::open(const std::string &path, std::string &error) {
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror usually starts with the path itself; name it once.
    const char *text = dlerror();
    std::string why = text ? text : "";
    // For path "/x.so" the text "/x.so: bad" loses 7 characters, path and ": ", and leaves "bad".
    if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
    error = "cannot load " + path + ": " + (why.empty() ? "unknown error" : why);
    return false;
  }
  void *symbol = dlsym(handle, "CryptHash");
  if (symbol == nullptr) {
    dlclose(handle);
    error = path + " does not export CryptHash";
    return false;
  }
  // The previous library is closed once the new one has loaded and yielded its symbol, so a failed
  // open leaves the object as it was.
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = handle;
  hash_ = reinterpret_cast<CryptHashFn>(symbol);
  return true;
}

}  // namespace crypthash::tool
