// SPDX-FileCopyrightText: 2027 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Constant time of the multi-message paths, checked by memcheck on every kernel it can run:
// crypthash_hash_many's groups (four, three with an idle lane, two) and the tree instances'
// chunks four at a time, with the message bytes marked undefined. The lengths stay defined: they
// are public. Runs under valgrind only (ctest -L memcheck).
#include <valgrind/memcheck.h>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

class ConstantTimeMany : public KernelTestUnderValgrind {};

TEST_P(ConstantTimeMany, MessagesAreSecret) {
  const unsigned errors_before = VALGRIND_COUNT_ERRORS;
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const uint64_t outbits = instance->fixed_output() ? 8 * uint64_t(instance->digest) : 8 * 100;
    const size_t n = static_cast<size_t>(outbits / 8);
    // Six messages run as a group of four and one of two, seven as four and three.
    for (size_t count : {size_t{6}, size_t{7}}) {
      std::vector<Bytes> messages, secret(count), outputs(count, Bytes(n));
      std::vector<const void *> data;
      std::vector<uint64_t> bits;
      std::vector<unsigned char *> out;
      for (size_t i = 0; i < count; ++i) {
        // Lengths inside a block, across one, and whole blocks.
        const size_t bytes = (i * (rate + 7) + 3) % (3 * rate);
        messages.push_back(random_bytes(bytes, 31 * count + i));
        secret[i] = messages[i];
        VALGRIND_MAKE_MEM_UNDEFINED(secret[i].data(), secret[i].size());
        data.push_back(secret[i].data());
        bits.push_back(8 * uint64_t{bytes});
        out.push_back(outputs[i].data());
      }
      ASSERT_EQ(crypthash_hash_many(id_of(*instance), count, data.data(), bits.data(), out.data(), outbits), 0);
      for (size_t i = 0; i < count; ++i) {
        VALGRIND_MAKE_MEM_DEFINED(outputs[i].data(), n);
        Bytes want(n);
        ASSERT_EQ(crypthash_hash(id_of(*instance), messages[i].data(), bits[i], want.data(), outbits), 0);
        EXPECT_EQ(to_hex(outputs[i]), to_hex(want)) << instance->name << ", message " << i << " of " << count;
      }
    }
  }
  // Six chunks: a group of four and one of two.
  for (crypthash_instance tree : {CRYPTHASH_TREE128, CRYPTHASH_TREE160}) {
    constexpr size_t kChunks = 6;
    const Bytes chunks = random_bytes(kChunks * CRYPTHASH_TREE_CHUNK, tree);
    Bytes secret = chunks, cvs(kChunks * CRYPTHASH_TREE_CV_SIZE), want(CRYPTHASH_TREE_CV_SIZE);
    VALGRIND_MAKE_MEM_UNDEFINED(secret.data(), secret.size());
    ASSERT_EQ(crypthash_tree_chunks(tree, secret.data(), kChunks, cvs.data()), 0);
    VALGRIND_MAKE_MEM_DEFINED(cvs.data(), cvs.size());
    for (size_t c = 0; c < kChunks; ++c) {
      ASSERT_EQ(crypthash_tree_chunks(tree, chunks.data() + c * CRYPTHASH_TREE_CHUNK, 1, want.data()), 0);
      EXPECT_EQ(to_hex(Bytes(cvs.begin() + c * CRYPTHASH_TREE_CV_SIZE, cvs.begin() + (c + 1) * CRYPTHASH_TREE_CV_SIZE)),
                to_hex(want))
          << "tree instance " << tree << ", chunk " << c;
    }
  }
  const unsigned errors = VALGRIND_COUNT_ERRORS - errors_before;
  EXPECT_EQ(errors, 0u) << errors << " branches or addresses depend on the messages (see the valgrind report above)";
}

CRYPTHASH_KERNEL_SUITE(ConstantTimeMany);

}  // namespace
}  // namespace crypthash::test
