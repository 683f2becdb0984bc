# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Writes the test vectors of test_vectors.json as C++ tables (OUTPUT, a header), for the C++ suites
# and the tool's --selftest: cmake -DINPUT=test_vectors.json -DOUTPUT=... -P test_vectors.cmake
cmake_minimum_required(VERSION 3.19)
file(READ ${INPUT} json)

# A message object: {"bits": N, "hex": H} or {"bits": N, "mod": M}, as a Pattern initialiser.
function(pattern_of out path)
  string(JSON bits GET "${json}" ${path} bits)
  string(JSON hex ERROR_VARIABLE no_hex GET "${json}" ${path} hex)
  if(no_hex)
    string(JSON mod GET "${json}" ${path} mod)
    set(${out} "{${bits}u, nullptr, ${mod}}" PARENT_SCOPE)
  else()
    set(${out} "{${bits}u, \"${hex}\", 0}" PARENT_SCOPE)
  endif()
endfunction()

function(rows out section)
  string(JSON n LENGTH "${json}" ${section})
  math(EXPR last "${n} - 1")
  set(text "")
  foreach(i RANGE ${last})
    string(JSON instance ERROR_VARIABLE none GET "${json}" ${section} ${i} instance)
    if(section STREQUAL "digests")
      pattern_of(m "${section};${i};message")
      string(JSON bits GET "${json}" ${section} ${i} output_bits)
      string(JSON hex GET "${json}" ${section} ${i} output)
      string(APPEND text "    {\"${instance}\", ${m}, ${bits}, \"${hex}\"},\n")
    elseif(section STREQUAL "hmac")
      pattern_of(k "${section};${i};key")
      pattern_of(m "${section};${i};message")
      string(JSON hex GET "${json}" ${section} ${i} mac)
      string(APPEND text "    {\"${instance}\", ${k}, ${m}, \"${hex}\"},\n")
    elseif(section STREQUAL "saved_states")
      pattern_of(m "${section};${i};message")
      string(JSON squeezed GET "${json}" ${section} ${i} squeezed)
      string(JSON saved GET "${json}" ${section} ${i} saved)
      string(JSON bits GET "${json}" ${section} ${i} output_bits)
      string(JSON hex GET "${json}" ${section} ${i} output)
      string(APPEND text "    {\"${instance}\", ${m}, ${squeezed}u, \"${saved}\", ${bits}, \"${hex}\"},\n")
    elseif(section STREQUAL "trees")
      pattern_of(m "${section};${i};message")
      pattern_of(c "${section};${i};custom")
      string(JSON bits GET "${json}" ${section} ${i} output_bits)
      string(JSON hex GET "${json}" ${section} ${i} output)
      string(APPEND text "    {\"${instance}\", ${m}, ${c}, ${bits}, \"${hex}\"},\n")
    else()
      pattern_of(s "${section};${i};start")
      string(JSON rounds GET "${json}" ${section} ${i} rounds)
      string(JSON hex GET "${json}" ${section} ${i} state)
      string(APPEND text "    {${s}, ${rounds}, \"${hex}\"},\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

rows(digests digests)
rows(hmac hmac)
rows(saved saved_states)
rows(trees trees)
rows(permutations permutations)
file(WRITE ${OUTPUT}.tmp "// Generated from product/test_vectors.json by product/test_vectors.cmake: do not edit.
#pragma once

#include <stdint.h>

namespace crypthash::test_vectors {

// ceil(bits / 8) bytes: `hex` repeated, or (hex null) byte i = i mod `mod`.
struct Pattern {
  uint64_t bits;
  const char *hex;
  int mod;
};

struct Digest {
  const char *instance;
  Pattern message;
  int64_t output_bits;  // of extendable output; the digest's length for fixed output
  const char *output;
};

struct Hmac {
  const char *instance;
  Pattern key;
  Pattern message;
  const char *mac;
};

// crypthash_export after the message and `squeezed` output bytes; then output_bits more.
struct SavedState {
  const char *instance;
  Pattern message;
  uint64_t squeezed;
  const char *saved;
  int64_t output_bits;
  const char *output;
};

// The output of a tree instance for the message and the customization string.
struct Tree {
  const char *instance;
  Pattern message;
  Pattern custom;
  int64_t output_bits;
  const char *output;
};

struct Permutation {
  Pattern start;
  int rounds;
  const char *state;
};

inline constexpr Digest kDigests[] = {
${digests}};

inline constexpr Hmac kHmacs[] = {
${hmac}};

inline constexpr SavedState kSavedStates[] = {
${saved}};

inline constexpr Tree kTrees[] = {
${trees}};

inline constexpr Permutation kPermutations[] = {
${permutations}};

}  // namespace crypthash::test_vectors
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
