// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The table of libraries: every library of the generated lists (the deliverables and the
// test-only builds), with the ELF facts its form's contract implies. A library joins every suite
// by its crypthash_library() line in CMakeLists.txt.
#include "harness.h"

namespace crypthash::test {

namespace {

// What a library may import: nothing when self-contained; calloc, free and memcpy for a padded
// heap copy; puts for the refusal line; and the routines its form declares besides.
std::string imports_of(const product::Library &e) {
  if (e.self_contained) return "";
  std::string words = e.imports;
  if (e.heap_copy) words += " calloc free memcpy";
  if (e.refusal_line) words += " puts";
  return words;
}

LibrarySpec spec_of(const product::Library &e) {
  return {e.name,           e.instance,        e.form,    e.level,
          e.accepts,        e.refusal_line,    e.heap_copy, e.self_contained,
          e.exports,        e.self_contained ? "" : "libc.so.6", imports_of(e)};
}

}  // namespace

const std::vector<LibrarySpec> &all_libraries() {
  static const std::vector<LibrarySpec> table = [] {
    std::vector<LibrarySpec> specs;
    for (const product::Library &e : product::libraries) specs.push_back(spec_of(e));
    for (const product::Library &e : product::test_libraries) specs.push_back(spec_of(e));
    return specs;
  }();
  return table;
}

}  // namespace crypthash::test
