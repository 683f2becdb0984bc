// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A host program that defines the family's driver and permutation names itself and exports them
// (-rdynamic), so they come first in the global scope. Each library, opened RTLD_LOCAL, must still
// reach its own driver and permutation: the host's versions write nothing useful and return a
// result no library gives.
#include <dlfcn.h>
#include <string.h>

#include "../include/crypthash.h"
#include "model_permutation.h"
#include "own_calls.h"

extern "C" {

void permutation(unsigned char *state, int) { memset(state, 0xEE, 256); }
void orvo_perm(unsigned char *state) { memset(state, 0xEE, 256); }
void orvo_perm20(unsigned char *state) { memset(state, 0xEE, 256); }

int hash_sponge(int, int, const unsigned char *, uint64_t, int, unsigned char *) { return 7; }
int hash_Fsponge(int, int, const unsigned char *, uint64_t, int, unsigned char *) { return 7; }

}  // extern "C"

namespace crypthash::test {
namespace {

// Without this the suite below would pass whatever the libraries do.
TEST(HostNames, ComeFirstInTheGlobalScope) {
  const std::pair<const char *, void *> names[] = {
      {"permutation", reinterpret_cast<void *>(&::permutation)},
      {"orvo_perm", reinterpret_cast<void *>(&::orvo_perm)},
      {"orvo_perm20", reinterpret_cast<void *>(&::orvo_perm20)},
      {"hash_sponge", reinterpret_cast<void *>(&::hash_sponge)},
      {"hash_Fsponge", reinterpret_cast<void *>(&::hash_Fsponge)},
  };
  for (const auto &[name, own] : names) EXPECT_EQ(dlsym(RTLD_DEFAULT, name), own) << name;
}

class InterposingHost : public LibraryTest {};

// CryptHash and the exported driver give the digests of the model on the permutation written
// apart from the libraries', refuse as the library refuses, and write only the digest bytes.
TEST_P(InterposingHost, LibraryKeepsItsOwnDriverAndPermutation) {
  expect_same_calls(run_own_calls(lib()), expected_own_calls(spec(), model_permutation),
                    "with the host's driver and permutation exported");
}

CRYPTHASH_LIBRARY_SUITE(InterposingHost);

}  // namespace
}  // namespace crypthash::test
