// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Shared test harness: the table of libraries, a loader, processor checks, and buffers that
// catch stray reads and writes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/cpu_level.h"
#include "../definition/instances.h"
#include "../product/product_table.h"

namespace crypthash::test {

using Bytes = std::vector<uint8_t>;

using cpu::Level;
using product::Accepts;

// One line of the table per library; every suite runs over the table. It is the generated list
// of libraries (product/product_table.h), with the ELF facts its contract implies.
struct LibrarySpec {
  const char *name;  // target name: the file is lib<name>.so
  const Instance *instance;
  const char *form;  // ref, opt, fast, vec, unrolled, ...
  Level level;
  Accepts accepts;
  bool prints_refusal;  // prints "Invalid rate or hash length" when it refuses a length
  bool heap_copy;       // copies the message into a padded heap block
  bool self_contained;  // no runtime library at all
  const char *exports;  // the exact set of exported symbols, space-separated
  std::string needed;   // the exact set of NEEDED entries, space-separated
  std::string imports;  // the undefined (non-weak) symbols it may reference, space-separated
};

const std::vector<LibrarySpec> &all_libraries();
const LibrarySpec &reference_of(const Instance &instance);
std::string library_path(const LibrarySpec &spec);
bool exports(const LibrarySpec &spec, const char *symbol);

// Whether this machine runs code built for the level (the shared CPUID and XGETBV check).
inline bool cpu_supports(Level level) { return cpu::runs_here(level); }
using cpu::level_title;

using CryptHashFn = int (*)(int, const unsigned char *, uint64_t, unsigned char *);
using DriverFn = int (*)(int, int, const unsigned char *, uint64_t, int, unsigned char *);
using PermutationFn = void (*)(unsigned char *, int);
using FixedPermutationFn = void (*)(unsigned char *);

struct Library {
  const LibrarySpec *spec = nullptr;
  void *handle = nullptr;
  CryptHashFn hash = nullptr;
  DriverFn driver = nullptr;                  // hash_sponge or hash_Fsponge, where exported
  PermutationFn permutation = nullptr;        // where exported
  std::vector<FixedPermutationFn> perm20;     // orvo_perm and orvo_perm20, where exported
};

// Opens the library with dlopen(RTLD_NOW | RTLD_LOCAL) once per process.
const Library &load(const LibrarySpec &spec);

// Digest bytes a successful call writes.
size_t output_bytes(const Instance &instance, int hashbitlen);
// The hashbitlen a fixed-output instance is asked for by default; 512 for extendable output.
int default_hashbitlen(const Instance &instance);

// The known digests (tests/known_answers.cpp): `hex` is expected at byte `at` of the output of
// crypthash(hashbitlen) on the databitlen bits of `message`.
struct KnownDigest {
  const Instance *instance;
  Bytes message;
  uint64_t databitlen;
  int hashbitlen;
  size_t at;
  std::string hex;
};
std::vector<KnownDigest> known_digests();

// Calls CryptHash with hashval at `offset` inside a buffer of canary bytes; `intact` tells
// whether exactly [offset, offset + out_len) may have changed.
struct Call {
  int result;
  Bytes out;
  bool intact;
  std::string printed;
};
Call call_hash(const Library &lib, int hashbitlen, const uint8_t *data, uint64_t databitlen,
               size_t out_len, size_t offset = 0);
Call call_driver(const Library &lib, int hashlen, int rate, const uint8_t *data,
                 uint64_t databitlen, int hashbitlen, size_t out_len, size_t offset = 0);

// The lines a shell command prints on standard output (objdump, nm, readelf).
std::vector<std::string> command_lines(const std::string &command);
// Whether a library was built with sanitizer instrumentation (it then imports the runtime's
// symbols, and its code shape and ELF facts differ).
bool instrumented(const std::string &library_path);

// Runs f with standard output redirected and returns what was printed.
std::string capture_stdout(const std::function<void()> &f);

// A read-write region whose end is followed by an inaccessible page.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(const GuardedBuffer &) = delete;
  uint8_t *end() const { return end_; }
  // An address just past which nothing is readable (`n` bytes before the guard).
  uint8_t *last(size_t n) const { return end_ - n; }

 private:
  uint8_t *base_;
  size_t mapped_;
  uint8_t *end_;
};

Bytes counter_bytes(size_t n);  // byte i = i mod 256
Bytes random_bytes(size_t n, uint64_t seed);
Bytes from_hex(const char *hex);
std::string to_hex(const uint8_t *p, size_t n);
inline std::string to_hex(const Bytes &b) { return to_hex(b.data(), b.size()); }

// Parameterised suites run once per library of the table; a library whose processor level the
// machine lacks is skipped with a message naming the level.
class LibraryTest : public ::testing::TestWithParam<const LibrarySpec *> {
 protected:
  void SetUp() override;
  const LibrarySpec &spec() const { return *GetParam(); }
  const Instance &instance() const { return *GetParam()->instance; }
  const Library &lib() const { return load(*GetParam()); }
  const Library &ref() const { return load(reference_of(*GetParam()->instance)); }
};

// Test names and failure messages show a library by its name rather than its address.
inline void PrintTo(const LibrarySpec *spec, std::ostream *os) { *os << spec->name; }

std::vector<const LibrarySpec *> library_params(bool (*keep)(const LibrarySpec &) = nullptr);
std::string library_param_name(const ::testing::TestParamInfo<const LibrarySpec *> &info);

#define CRYPTHASH_LIBRARY_SUITE(suite, ...)                                                  \
  GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(suite);                                      \
  INSTANTIATE_TEST_SUITE_P(Libraries, suite,                                                 \
                           ::testing::ValuesIn(::crypthash::test::library_params(__VA_ARGS__)), \
                           ::crypthash::test::library_param_name)

}  // namespace crypthash::test
