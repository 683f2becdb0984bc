// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A program linked with two libraries of the family (libsponge384_ref and libxof160_ref, built
// in both link orders): both are in the global scope from the start, both define hash_sponge and
// permutation, and the program's own CryptHash is the first one's. Each library, reached through
// its own handle, must give its own digests and write exactly its own digest bytes.
#include <dlfcn.h>

#include "../include/crypthash.h"
#include "own_calls.h"

namespace crypthash::test {
namespace {

const LibrarySpec &spec_named(const char *name) {
  for (const LibrarySpec &spec : all_libraries()) {
    if (std::string(spec.name) == name) return spec;
  }
  abort();
}

// The library as the program loaded it: RTLD_NOLOAD finds it and never loads a second copy.
Library linked(const LibrarySpec &spec) {
  Library lib;
  lib.spec = &spec;
  lib.handle = dlopen(library_path(spec).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (lib.handle == nullptr) return lib;
  lib.hash = reinterpret_cast<CryptHashFn>(dlsym(lib.handle, "CryptHash"));
  lib.driver = reinterpret_cast<DriverFn>(dlsym(lib.handle, "hash_sponge"));
  lib.permutation = reinterpret_cast<PermutationFn>(dlsym(lib.handle, "permutation"));
  return lib;
}

TEST(LinkedPair, EachLibraryGivesItsOwnDigests) {
  const Library libs[] = {linked(spec_named("sponge384_ref")), linked(spec_named("xof160_ref"))};
  for (const Library &lib : libs) {
    ASSERT_NE(lib.handle, nullptr) << lib.spec->name << " is not linked into the program";
    ASSERT_NE(lib.hash, nullptr);
    ASSERT_NE(lib.permutation, nullptr);
  }
  // Both are in the global scope, and one of them provides the program's CryptHash.
  const void *program_hash = reinterpret_cast<void *>(&::CryptHash);
  EXPECT_TRUE(program_hash == reinterpret_cast<void *>(libs[0].hash) ||
              program_hash == reinterpret_cast<void *>(libs[1].hash));
  for (const Library &lib : libs) {
    // Each library's permutation, called from outside, is its own and unaffected by the binding.
    expect_same_calls(run_own_calls(lib), expected_own_calls(*lib.spec, lib.permutation),
                      "linked with the other library");
  }
}

}  // namespace
}  // namespace crypthash::test
