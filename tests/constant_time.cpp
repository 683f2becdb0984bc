// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Constant time, checked by memcheck: the message bytes (and, for the exported permutations, the
// state) are marked undefined, so any conditional jump or memory address that depends on them is
// reported as a use of an uninitialised value. Lengths and pointers stay defined: they are public.
// Every test runs under valgrind (ctest -L memcheck) and fails if the library raised an error.
#include <string.h>

#include <valgrind/memcheck.h>

#include "harness.h"

namespace crypthash::test {
namespace {

class ConstantTime : public LibraryTest {
 protected:
  void SetUp() override {
    if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only: ctest -L memcheck";
    LibraryTest::SetUp();
  }

  // Output lengths: the digest for fixed output; one bit, a block and a few bits, and several
  // blocks short of a byte for extendable output.
  std::vector<int> hashbitlens() const {
    if (instance().fixed_output()) return {default_hashbitlen(instance())};
    const int block = 8 * instance().rate;
    return {1, block + 4, 3 * block - 5};
  }
};

TEST_P(ConstantTime, MessageAndStateAreSecret) {
  const unsigned errors_before = VALGRIND_COUNT_ERRORS;
  const uint64_t block = 8 * static_cast<uint64_t>(instance().rate);
  const Bytes msg = random_bytes(4 * instance().rate + 8, 11);
  int calls = 0;
  for (uint64_t bits : {uint64_t{1}, uint64_t{8}, uint64_t{29}, block - 1, block, block + 3,
                        2 * block + 8, 3 * block + 7}) {
    for (int hashbitlen : hashbitlens()) {
      const size_t n = output_bytes(instance(), hashbitlen), bytes = (bits + 7) / 8;
      const Call want = call_hash(lib(), hashbitlen, msg.data(), bits, n);
      ASSERT_EQ(want.result, 0);

      Bytes data(bytes + 3), out(n + 2, 0xA5);
      memcpy(data.data() + 3, msg.data(), bytes);
      VALGRIND_MAKE_MEM_UNDEFINED(data.data() + 3, bytes);
      const int result = lib().hash(hashbitlen, data.data() + 3, bits, out.data() + 1);
      // The digest depends on the secret; it is compared, not branched on, inside the library.
      VALGRIND_MAKE_MEM_DEFINED(out.data(), out.size());
      EXPECT_EQ(result, 0) << bits << " bits";
      EXPECT_EQ(Bytes(out.begin() + 1, out.end() - 1), want.out) << bits << " bits, hashbitlen " << hashbitlen;
      ++calls;
    }
  }

  const Bytes start = random_bytes(256, 12);
  auto secret_state = [&](auto permute, const char *what) {
    Bytes state = start, want = start;
    ref().permutation(want.data(), 20);
    VALGRIND_MAKE_MEM_UNDEFINED(state.data(), state.size());
    permute(state.data());
    VALGRIND_MAKE_MEM_DEFINED(state.data(), state.size());
    EXPECT_EQ(state, want) << what;
    ++calls;
  };
  if (lib().permutation != nullptr) {
    secret_state([&](unsigned char *s) { lib().permutation(s, 20); }, "permutation");
    // Every other round count, so that each round's rotations and constant are covered.
    for (int rounds : {1, 2, 3, 4, 23, 24}) {
      Bytes state = start;
      VALGRIND_MAKE_MEM_UNDEFINED(state.data(), state.size());
      lib().permutation(state.data(), rounds);
      VALGRIND_MAKE_MEM_DEFINED(state.data(), state.size());
    }
  }
  for (FixedPermutationFn perm : lib().perm20) secret_state(perm, "20-round permutation");

  const unsigned errors = VALGRIND_COUNT_ERRORS - errors_before;
  EXPECT_EQ(errors, 0u) << spec().name << ": " << errors
                        << " branches or addresses depend on secret bytes (see the valgrind report above)";
  EXPECT_GT(calls, 0);
}

CRYPTHASH_LIBRARY_SUITE(ConstantTime);

}  // namespace
}  // namespace crypthash::test
