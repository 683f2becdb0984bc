// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The product table of this build as CMake generates it (crypthash_write_lists in
// cmake/CryptHash.cmake) from the crypthash_form, crypthash_library and crypthash_program lines
// of the top-level CMakeLists.txt: the libraries with their forms' contracts
// (generated/crypthash_libraries.inc, and crypthash_test_libraries.inc for the test-only builds)
// and the speed-test programs (crypthash_programs.inc). The including target needs the generated
// directory on its include path. Every program that opens the
// libraries or runs the programs reads them here: the tests, the fuzzer, the tool and the
// benchmark matrix.
#pragma once

#include <stddef.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "../platform/cpu_level.h"
#include "../definition/accepts.h"
#include "../definition/instances.h"

namespace crypthash::product {

// Which hashbitlen values CryptHash accepts (the type the sponge's length check takes).
using ::crypthash::Accepts;

enum class Output { fixed, extendable };

struct Library {
  const char *name;  // the file is lib<name>.so
  const Instance *instance;
  const char *form;  // ref, opt, fast, vec, unrolled, ...
  cpu::Level level;  // the processor level it is built for
  Output output;
  Accepts accepts;
  bool refusal_line;    // prints "Invalid rate or hash length" when it refuses a length
  bool heap_copy;       // copies the message into a padded heap block
  bool self_contained;  // no runtime library: no NEEDED entry, nothing imported
  int preference;       // the form's place in the tool's default choice, 1 first; 0: by name only
  const char *exports;  // the exact set of exported symbols, space-separated
  const char *imports;  // C library routines the form may call beyond those the contract
                        // implies, space-separated
};

#define CRYPTHASH_LIBRARY(name, instance_name, form, level, output, accepts, refusal, heap_copy, \
                          self_contained, preference, exports, imports)                        \
  {#name, &::crypthash::instance::instance_name, #form, ::crypthash::cpu::Level::level,        \
   Output::output, Accepts::accepts, refusal, heap_copy, self_contained, preference, exports,   \
   imports},

inline constexpr Library libraries[] = {
#include "crypthash_libraries.inc"
};

// May be empty; a zero-length array is not C++, so the list ends in a terminator.
inline constexpr Library test_library_list[] = {
#include "crypthash_test_libraries.inc"
    {nullptr, nullptr, nullptr, cpu::kBaseLevel, Output::fixed, Accepts::digest_bytes, false,
     false, false, 0, nullptr, nullptr},
};

#undef CRYPTHASH_LIBRARY

// A speed-test program: build/bin/<name>, the speed test on one instance's register-resident
// code built for one level.
struct Program {
  const char *name;
  const Instance *instance;
  cpu::Level level;
};

// The speed-test programs are x86-64 code only; other builds have none.
#if defined(__x86_64__) || defined(__i386__)
#define CRYPTHASH_PROGRAM(name, instance_name, level) \
  {#name, &::crypthash::instance::instance_name, ::crypthash::cpu::Level::level},
inline constexpr Program programs[] = {
#include "crypthash_programs.inc"
};
#undef CRYPTHASH_PROGRAM
#endif

// A [begin, end) view of one of the lists.
struct Span {
  const Library *first;
  size_t count;
  const Library *begin() const { return first; }
  const Library *end() const { return first + count; }
  size_t size() const { return count; }
};
inline constexpr Span test_libraries{test_library_list,
                                sizeof test_library_list / sizeof test_library_list[0] - 1};

// Whether `word` is one of the space-separated `words`.
inline constexpr bool words_contain(const char *words, const char *word) {
  for (const char *p = words; *p != '\0';) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    const char *w = word;
    while (*p != '\0' && *p != ' ' && *p == *w) {
      ++p;
      ++w;
    }
    if (*w == '\0' && (*p == ' ' || *p == '\0')) return true;
    while (*p != '\0' && *p != ' ') ++p;
  }
  return false;
}

inline bool exports(const Library &entry, const char *symbol) {
  return words_contain(entry.exports, symbol);
}

// The forms of the deliverables, each once: by PREFERENCE, 1 first, then those without a place in
// the default choice in the order of the list.
inline std::vector<const Library *> forms_by_preference() {
  std::vector<const Library *> firsts;  // the first library of each form
  for (const Library &lib : libraries) {
    bool seen = false;
    for (const Library *f : firsts) seen = seen || strcmp(f->form, lib.form) == 0;
    if (!seen) firsts.push_back(&lib);
  }
  std::stable_sort(firsts.begin(), firsts.end(), [](const Library *a, const Library *b) {
    return a->preference > 0 && (b->preference == 0 || a->preference < b->preference);
  });
  return firsts;
}

// What CMake read from the instance list (include/crypthash_instances.h, through
// cmake/CryptHashInstanceList.cmake) agrees with the instances themselves, and each contract
// fits its kind of output.
constexpr bool consistent(const Library &e) {
  const bool fixed = e.instance->fixed_output();
  const bool fixed_kind = e.accepts == Accepts::digest_bytes || e.accepts == Accepts::exact_bits;
  return (e.output == Output::fixed) == fixed && fixed_kind == fixed &&
         words_contain(e.exports, "CryptHash");
}
template <size_t N>
constexpr bool all_consistent(const Library (&list)[N], size_t count = N) {
  for (size_t i = 0; i < count; ++i) {
    if (!consistent(list[i])) return false;
  }
  return true;
}
static_assert(all_consistent(libraries), "a deliverable's contract does not fit its instance");
static_assert(all_consistent(test_library_list, sizeof test_library_list / sizeof test_library_list[0] - 1),
              "a test-only library's contract does not fit its instance");

}  // namespace crypthash::product
