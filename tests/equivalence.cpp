// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Every library gives its instance's reference digest, writes exactly the digest bytes, and
// reads no byte past the message, at every bit length around the block boundaries. The reference
// library itself is held to the model of the mode over a permutation written apart from its own
// (tests/model_sponge.h, tests/model_permutation.h), never to itself.
#include <string.h>

#include <random>
#include <thread>

#include "harness.h"
#include "model_permutation.h"
#include "model_sponge.h"

namespace crypthash::test {
namespace {

class Equivalence : public LibraryTest {
 protected:
  // The reference digest of the message, called at aligned addresses; the model's for the
  // reference library.
  Bytes reference_digest(const Bytes &msg, uint64_t bits, int hashbitlen) {
    if (strcmp(spec().form, "ref") == 0) return model_hash(instance(), model_permutation, hashbitlen, msg.data(), bits);
    const Call want = call_hash(ref(), hashbitlen, msg.data(), bits, output_bytes(instance(), hashbitlen));
    EXPECT_EQ(want.result, 0);
    return want.out;
  }

  // Extendable output is asked for lengths up to three blocks; fixed output for its digest.
  int hashbitlen_for(std::mt19937_64 &rng) {
    if (instance().fixed_output()) return default_hashbitlen(instance());
    return 1 + static_cast<int>(rng() % (3 * 8 * instance().rate + 8));
  }
};

// Every databitlen from 0 to three blocks and a bit, data and hashval at odd addresses, canaries
// around the digest.
TEST_P(Equivalence, EveryBitLengthAcrossTheFirstBlocks) {
  const uint64_t block = 8 * static_cast<uint64_t>(instance().rate);
  const Bytes msg = random_bytes(3 * instance().rate + 16, 1);
  std::mt19937_64 rng(2);
  for (uint64_t bits = 0; bits <= 3 * block + 64; ++bits) {
    const int hashbitlen = hashbitlen_for(rng);
    const Bytes want = reference_digest(msg, bits, hashbitlen);
    const size_t data_offset = 1 + bits % 7, out_offset = 1 + bits % 5;
    Bytes shifted(msg.size() + data_offset);
    memcpy(shifted.data() + data_offset, msg.data(), msg.size());
    const Call got = call_hash(lib(), hashbitlen, shifted.data() + data_offset, bits, want.size(), out_offset);
    ASSERT_EQ(got.result, 0) << bits << " bits";
    ASSERT_EQ(to_hex(got.out), to_hex(want)) << bits << " bits, hashbitlen " << hashbitlen;
    ASSERT_TRUE(got.intact) << "bytes outside the digest written at " << bits << " bits";
    ASSERT_EQ(got.printed, "");
  }
}

// Random messages of up to eight blocks; extendable output at random lengths, some of several
// blocks and not a multiple of 8.
TEST_P(Equivalence, RandomMessagesAndLengths) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 200; ++i) {
    const uint64_t bits = rng() % (8 * 8 * static_cast<uint64_t>(instance().rate));
    const Bytes msg = random_bytes((bits + 7) / 8, rng());
    const int hashbitlen = hashbitlen_for(rng);
    const Bytes want = reference_digest(msg, bits, hashbitlen);
    const Call got = call_hash(lib(), hashbitlen, msg.data(), bits, want.size(), i % 3);
    ASSERT_EQ(got.result, 0);
    ASSERT_EQ(to_hex(got.out), to_hex(want)) << bits << " bits, hashbitlen " << hashbitlen;
    ASSERT_TRUE(got.intact);
  }
}

// A message that ends at the last byte before an inaccessible page, whole and partial final
// bytes: a read past ceil(databitlen / 8) bytes faults.
TEST_P(Equivalence, NoReadPastTheMessage) {
  const uint64_t block = 8 * static_cast<uint64_t>(instance().rate);
  const Bytes msg = random_bytes(2 * instance().rate + 8, 4);
  GuardedBuffer guarded(msg.size());
  const int hashbitlen = default_hashbitlen(instance());
  for (uint64_t bits = 0; bits <= 2 * block + 64; ++bits) {
    const size_t n = static_cast<size_t>((bits + 7) / 8);
    uint8_t *data = guarded.last(n);
    memcpy(data, msg.data(), n);
    const Bytes want = reference_digest(msg, bits, hashbitlen);
    const Call got = call_hash(lib(), hashbitlen, data, bits, want.size());
    ASSERT_EQ(got.result, 0);
    ASSERT_EQ(to_hex(got.out), to_hex(want)) << bits << " bits";
  }
}

// Several threads hashing different messages at once give the single-thread digests; extendable
// output is asked for a different length of several blocks in each thread.
TEST_P(Equivalence, ConcurrentCallsAgree) {
  constexpr int kThreads = 8, kRounds = 20;
  std::vector<Bytes> msgs, want;
  std::vector<int> hashbitlen;
  for (int t = 0; t < kThreads; ++t) {
    msgs.push_back(random_bytes(37 * t + 3 * instance().rate, t));
    hashbitlen.push_back(instance().fixed_output() ? default_hashbitlen(instance())
                                                   : (t + 1) * 8 * instance().rate / 2 - t);
    want.push_back(reference_digest(msgs[t], 8 * msgs[t].size() - t, hashbitlen[t]));
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Bytes out(want[t].size());
      for (int r = 0; r < kRounds; ++r) {
        if (lib().hash(hashbitlen[t], msgs[t].data(), 8 * msgs[t].size() - t, out.data()) != 0 ||
            out != want[t]) {
          ++mismatches[t];
        }
      }
    });
  }
  for (auto &th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

CRYPTHASH_LIBRARY_SUITE(Equivalence);

}  // namespace
}  // namespace crypthash::test
