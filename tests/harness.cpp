// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "harness.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <random>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Without the valgrind header this is constantly 0, so the AVX-512 skip in LibraryTest::SetUp
// never applies.
#define RUNNING_ON_VALGRIND 0
#endif

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif

#ifndef __has_feature
// Compilers without this operator could not parse the condition below, even when its first half is
// already true.
#define __has_feature(x) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
// The padded-copy suites ask for copies that cannot be allocated and expect calloc to say so.
extern "C" const char *__asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace crypthash::test {

// Instances are matched by address, not by content. A table without a "ref" row for the instance
// ends the process, since there is no reference to return.
const LibrarySpec &reference_of(const Instance &instance) {
  for (const LibrarySpec &spec : all_libraries()) {
    if (spec.instance == &instance && strcmp(spec.form, "ref") == 0) return spec;
  }
  abort();
}

std::string library_path(const LibrarySpec &spec) {
  return std::string(CRYPTHASH_LIBRARY_DIR) + "/lib" + spec.name + ".so";
}

bool exports(const LibrarySpec &spec, const char *symbol) {
  return product::words_contain(spec.exports, symbol);
}

// Handles are never closed, and std::map keeps its elements in place, so the returned reference
// stays valid while other libraries are added. A failed dlopen is stored too: the failure is
// reported once, and later callers get the same entry with null pointers.
const Library &load(const LibrarySpec &spec) {
  static std::mutex mutex;
  static std::map<const LibrarySpec *, Library> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(&spec);
  if (it != loaded.end()) return it->second;

  Library lib;
  lib.spec = &spec;
  const std::string path = library_path(spec);
  lib.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib.handle == nullptr) {
    ADD_FAILURE() << "dlopen " << path << ": " << dlerror();
    return loaded.emplace(&spec, lib).first->second;
  }
  // Only symbols listed in the spec are looked up, so a null pointer can also mean that the table
  // does not list the export.
  auto symbol = [&](const char *name) { return exports(spec, name) ? dlsym(lib.handle, name) : nullptr; };
  lib.hash = reinterpret_cast<CryptHashFn>(symbol("CryptHash"));
  void *driver = symbol("hash_sponge");
  if (driver == nullptr) driver = symbol("hash_Fsponge");
  lib.driver = reinterpret_cast<DriverFn>(driver);
  lib.permutation = reinterpret_cast<PermutationFn>(symbol("permutation"));
  for (const char *name : {"orvo_perm", "orvo_perm20"}) {
    if (void *p = symbol(name)) lib.perm20.push_back(reinterpret_cast<FixedPermutationFn>(p));
  }
  if (lib.hash == nullptr) ADD_FAILURE() << spec.name << " does not export CryptHash";
  return loaded.emplace(&spec, lib).first->second;
}

size_t output_bytes(const Instance &instance, int hashbitlen) {
  return static_cast<size_t>(instance.output_bytes(hashbitlen));
}

int default_hashbitlen(const Instance &instance) {
  return instance.fixed_output() ? 8 * instance.digest : 512;
}

namespace {

constexpr size_t kMargin = 32;
constexpr uint8_t kCanary = 0xA5;

template <class F>
Call canaried(size_t out_len, size_t offset, F f) {
  // The output sits between two canary margins, and the offset bytes count as margin too. With
  // offset 3 and out_len 32 the buffer has 99 bytes and the output fills indices 35 to 66; a
  // changed byte elsewhere clears `intact`. Output bytes that f leaves unwritten still read 0xA5.
  Bytes buffer(kMargin + offset + out_len + kMargin, kCanary);
  uint8_t *out = buffer.data() + kMargin + offset;
  Call call{};
  call.printed = capture_stdout([&] { call.result = f(out); });
  call.out.assign(out, out + out_len);
  call.intact = true;
  for (size_t i = 0; i < buffer.size(); ++i) {
    const bool inside = i >= kMargin + offset && i < kMargin + offset + out_len;
    if (!inside && buffer[i] != kCanary) call.intact = false;
  }
  return call;
}

}  // namespace

Call call_hash(const Library &lib, int hashbitlen, const uint8_t *data, uint64_t databitlen,
               size_t out_len, size_t offset) {
  return canaried(out_len, offset,
                  [&](uint8_t *out) { return lib.hash(hashbitlen, data, databitlen, out); });
}

// The library must export a driver: lib.driver is called without a null check.
Call call_driver(const Library &lib, int hashlen, int rate, const uint8_t *data,
                 uint64_t databitlen, int hashbitlen, size_t out_len, size_t offset) {
  return canaried(out_len, offset, [&](uint8_t *out) {
    return lib.driver(hashlen, rate, data, databitlen, hashbitlen, out);
  });
}

// Each line keeps its newline, and one longer than 4095 characters arrives in several pieces. If
// popen fails the list is empty.
std::vector<std::string> command_lines(const std::string &command) {
  std::vector<std::string> lines;
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return lines;
  char line[4096];
  while (fgets(line, sizeof line, p)) lines.emplace_back(line);
  pclose(p);
  return lines;
}

bool instrumented(const std::string &library_path) {
  for (const std::string &line : command_lines("nm -D --undefined-only '" + library_path + "' 2>/dev/null")) {
    for (const char *prefix : {"__asan_", "__ubsan_", "__tsan_", "__msan_", "__sanitizer_"}) {
      if (line.find(prefix) != std::string::npos) return true;
    }
  }
  return false;
}

// Redirects the descriptor itself, so output from the whole process lands in the sink while f
// runs. The first flush keeps earlier buffered text out of it; the second pushes f's text in
// before the descriptor is restored.
std::string capture_stdout(const std::function<void()> &f) {
  fflush(stdout);
  FILE *sink = tmpfile();
  const int saved = dup(STDOUT_FILENO);
  dup2(fileno(sink), STDOUT_FILENO);
  f();
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string text;
  // The duplicated descriptor shares its file offset with the sink, so after the writes that
  // offset is at the end.
  rewind(sink);
  char chunk[256];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, sink)) > 0) text.append(chunk, n);
  fclose(sink);
  return text;
}

GuardedBuffer::GuardedBuffer(size_t size) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds size up to whole pages and adds the guard page. With 4096-byte pages, size 5000 takes 2
  // + 1 pages, end_ is base_ + 8192 and last(5000) is base_ + 3192. Size 0 leaves only the guard.
  const size_t pages = (size + page - 1) / page + 1;
  mapped_ = pages * page;
  void *p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) abort();
  base_ = static_cast<uint8_t *>(p);
  end_ = base_ + mapped_ - page;
  if (mprotect(end_, page, PROT_NONE) != 0) abort();
}

GuardedBuffer::~GuardedBuffer() { munmap(base_, mapped_); }

Bytes counter_bytes(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

// The standard fixes this generator's sequence, so a seed gives the same bytes on every platform.
// Each byte is the low byte of one 64-bit draw.
Bytes random_bytes(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes b(n);
  for (auto &x : b) x = static_cast<uint8_t>(rng());
  return b;
}

Bytes from_hex(const char *hex) {
  Bytes b;
  // Spaces between pairs are skipped, so "61 62" gives 0x61, 0x62. A lone last digit is dropped.
  for (const char *p = hex; p[0] && p[1];) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    char pair[3] = {p[0], p[1], 0};
    b.push_back(static_cast<uint8_t>(strtoul(pair, nullptr, 16)));
    p += 2;
  }
  return b;
}

std::string to_hex(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

void LibraryTest::SetUp() {
#if defined(__x86_64__)
  // Relies on Level being ordered, with the levels from avx512 upward needing AVX-512.
  if (RUNNING_ON_VALGRIND && spec().level >= Level::avx512) {
    GTEST_SKIP() << spec().name << " is built for AVX-512VL, which valgrind cannot execute";
  }
#endif
  // Skipping returns from SetUp before lib() is called, so a library this processor cannot run is
  // not opened here.
  if (!cpu_supports(spec().level)) {
    GTEST_SKIP() << spec().name << " needs " << level_title(spec().level)
                 << ", which this processor lacks";
  }
  ASSERT_NE(lib().hash, nullptr);
}

std::vector<const LibrarySpec *> library_params(bool (*keep)(const LibrarySpec &)) {
  // The memcheck runs cover the libraries with a padded heap copy only.
  const char *only = getenv("CRYPTHASH_PADDED_COPY_ONLY");
  // Only the exact value "1" turns the filter on, and it applies before `keep`; a null `keep`
  // accepts every remaining library.
  const bool padded_copy_only = only != nullptr && strcmp(only, "1") == 0;
  std::vector<const LibrarySpec *> params;
  for (const LibrarySpec &spec : all_libraries()) {
    if (padded_copy_only && !spec.heap_copy) continue;
    if (keep == nullptr || keep(spec)) params.push_back(&spec);
  }
  return params;
}

// googletest needs these names to be unique and made of letters, digits and underscores, which
// therefore binds the names in the table.
std::string library_param_name(const ::testing::TestParamInfo<const LibrarySpec *> &info) {
  return info.param->name;
}

}  // namespace crypthash::test
