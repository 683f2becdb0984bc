// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The test vectors of product/test_vectors.json: every library of an instance runs every digest
// vector of that instance, every exported permutation the permutation vectors, and the model of
// tests/model_sponge.h over tests/model_permutation.h (the vectors' source) gives them all again.
#include <string.h>

#include "../product/test_vectors.h"
#include "harness.h"
#include "model_permutation.h"
#include "model_sponge.h"

namespace crypthash::test {
namespace {

namespace tv = test_vectors;

const Instance &instance_of(const char *name) {
  const Instance *in = tv::instance_named(name);
  if (in == nullptr) {
    ADD_FAILURE() << "a test vector names the unknown instance " << name;
    abort();
  }
  return *in;
}

std::string describe(const tv::Digest &c) {
  return std::string(c.instance) + ", databitlen " + std::to_string(c.message.bits) +
         ", output bits " + std::to_string(c.output_bits);
}

}  // namespace

std::vector<KnownDigest> known_digests() {
  std::vector<KnownDigest> cases;
  for (const tv::Digest &c : tv::kDigests) {
    cases.push_back({&instance_of(c.instance), tv::bytes_of(c.message), c.message.bits,
                     static_cast<int>(c.output_bits), 0, c.output});
  }
  return cases;
}

namespace {

class KnownAnswers : public LibraryTest {};

TEST_P(KnownAnswers, Digests) {
  int checked = 0;
  for (const tv::Digest &c : tv::kDigests) {
    if (strcmp(c.instance, instance().name) != 0) continue;
    const Bytes msg = tv::bytes_of(c.message);
    const int hashbitlen = static_cast<int>(c.output_bits);
    const Call call = call_hash(lib(), hashbitlen, msg.data(), c.message.bits, output_bytes(instance(), hashbitlen));
    ASSERT_EQ(call.result, 0) << describe(c);
    EXPECT_EQ(to_hex(call.out), c.output) << describe(c);
    EXPECT_TRUE(call.intact) << describe(c);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

CRYPTHASH_LIBRARY_SUITE(KnownAnswers);

// Each vector at an aligned and at an odd address, with guard bytes around the state.
class PermutationAnswers : public LibraryTest {};

TEST_P(PermutationAnswers, KnownStates) {
  for (const tv::Permutation &c : tv::kPermutations) {
    const Bytes start = tv::bytes_of(c.start);
    for (size_t offset : {0, 1, 7}) {
      const std::string what = std::to_string(c.rounds) + " rounds at offset " + std::to_string(offset);
      Bytes buffer(256 + 64, 0x5C);
      uint8_t *s = buffer.data() + 32 + offset;
      auto check = [&](const std::string &how) {
        EXPECT_EQ(to_hex(s, 256), c.state) << what << how;
        for (size_t i = 0; i < buffer.size(); ++i) {
          if (i < 32 + offset || i >= 32 + offset + 256) {
            ASSERT_EQ(buffer[i], 0x5C) << what << how;
          }
        }
      };
      if (lib().permutation != nullptr) {
        memcpy(s, start.data(), 256);
        lib().permutation(s, c.rounds);
        check("");
      }
      if (c.rounds == 20) {
        for (FixedPermutationFn perm : lib().perm20) {
          memcpy(s, start.data(), 256);
          perm(s);
          check(", fixed 20 rounds");
        }
      }
    }
  }
}

// Counts of zero or less, and above the 24 round constants, store the state back unchanged.
class RoundCounts : public LibraryTest {};

TEST_P(RoundCounts, OutsideOneTo24LeaveTheStateUnchanged) {
  const Bytes start = random_bytes(256, 42);
  for (int rounds : {0, -1, -24, INT32_MIN, 25, 26, 100, INT32_MAX}) {
    Bytes s = start;
    lib().permutation(s.data(), rounds);
    EXPECT_EQ(s, start) << rounds << " rounds";
  }
}

// The test calls the pointer without a null check, so the suite admits only libraries that export
// it.
CRYPTHASH_LIBRARY_SUITE(RoundCounts, [](const LibrarySpec &s) { return exports(s, "permutation"); });

// Every round count from 1 to 24 agrees with the permutation written apart from every library's
// (tests/model_permutation.h), and k rounds then more rounds continue from round index 0 (no round
// index carries over between calls).
TEST_P(PermutationAnswers, EveryRoundCountMatchesTheModel) {
  Bytes start = random_bytes(256, 7);
  for (int rounds = 1; rounds <= 24; ++rounds) {
    Bytes want = start, got = start;
    model_permutation(want.data(), rounds);
    if (lib().permutation != nullptr) {
      lib().permutation(got.data(), rounds);
      EXPECT_EQ(got, want) << rounds << " rounds";
    }
  }
  for (FixedPermutationFn perm : lib().perm20) {
    for (uint64_t seed = 0; seed < 16; ++seed) {
      Bytes want = random_bytes(256, seed), got = want;
      model_permutation(want.data(), 20);
      model_permutation(want.data(), 20);
      perm(got.data());
      perm(got.data());
      EXPECT_EQ(got, want) << "two calls on random state " << seed;
    }
  }
}

// One of the three exports is enough, because both tests check the pointer before using it and run
// the fixed functions separately.
CRYPTHASH_LIBRARY_SUITE(PermutationAnswers, [](const LibrarySpec &s) {
  return exports(s, "permutation") || exports(s, "orvo_perm") || exports(s, "orvo_perm20");
});

// The extendable output begins with the fixed-output digest of the same rate and rounds.
TEST(CrossInstance, ExtendableOutputBeginsWithTheFixedDigest) {
  // Pairs are found by their parameters, so a newly added matching instance is covered without
  // editing the test.
  std::vector<std::pair<const Instance *, const Instance *>> pairs;
  for (const Instance *xof : instance::all) {
    for (const Instance *fixed : instance::all) {
      if (xof->mode == Mode::extendable && fixed->mode == Mode::plain && xof->rate == fixed->rate &&
          xof->rounds == fixed->rounds) {
        pairs.push_back({xof, fixed});
      }
    }
  }
  ASSERT_FALSE(pairs.empty()) << "no extendable instance shares its rate and rounds with a plain one";
  for (auto [xof, fixed] : pairs) {
    const Library &x = load(reference_of(*xof));
    const Library &f = load(reference_of(*fixed));
    // 1279 and 3001 end inside a byte: 3001 bits take 376 bytes, with one bit used in the last.
    for (uint64_t bits : {0u, 24u, 1279u, 1280u, 3001u}) {
      const Bytes msg = random_bytes((bits + 7) / 8, bits);
      // Asks for 8 bytes beyond the digest, for example 576 bits or 72 bytes for a 64-byte digest;
      // the comparison below drops the surplus.
      const Call a = call_hash(x, 8 * fixed->digest + 64, msg.data(), bits, fixed->digest + 8);
      const Call b = call_hash(f, 8 * fixed->digest, msg.data(), bits, fixed->digest);
      ASSERT_EQ(a.result, 0);
      ASSERT_EQ(b.result, 0);
      EXPECT_EQ(Bytes(a.out.begin(), a.out.begin() + fixed->digest), b.out)
          << xof->name << " vs " << fixed->name << " at " << bits << " bits";
    }
  }
}

// The file covers what it is there for: every instance, partial final bytes of message and of
// extendable output, outputs of three blocks and more, HMAC of every fixed-output instance with
// keys on both sides of the block (and fsponge1024's past its block), and every saved phase.
TEST(TestVectors, CoverWhatTheyAreFor) {
  for (const Instance *in : instance::all) {
    bool any = false, partial_message = false, partial_output = false, three_blocks = false;
    for (const tv::Digest &c : tv::kDigests) {
      if (strcmp(c.instance, in->name) != 0) continue;
      any = true;
      partial_message = partial_message || c.message.bits % 8 != 0;
      partial_output = partial_output || c.output_bits % 8 != 0;
      three_blocks = three_blocks || c.output_bits >= 24 * in->rate;
    }
    EXPECT_TRUE(any && partial_message) << in->name;
    if (!in->fixed_output()) {
      EXPECT_TRUE(partial_output && three_blocks) << in->name;
    }
    if (!in->fixed_output()) continue;
    bool shorter = false, block = false, longer = false;
    for (const tv::Hmac &h : tv::kHmacs) {
      if (strcmp(h.instance, in->name) != 0) continue;
      shorter = shorter || h.key.bits < 8u * in->rate;
      block = block || h.key.bits == 8u * in->rate;
      longer = longer || h.key.bits > 8u * in->rate;
    }
    EXPECT_TRUE(shorter && block && longer) << in->name;
  }
  bool phase[4] = {};
  for (const tv::SavedState &s : tv::kSavedStates) phase[tv::from_hex(s.saved).at(10) & 3] = true;
  EXPECT_TRUE(phase[1] && phase[2] && phase[3]);
}

// The model over the separate permutation gives every vector again (the HMAC ones up to 64 KiB of
// message, for time): the file holds what its source computes, and nothing typed in by hand.
TEST(TestVectors, TheModelGivesThemAll) {
  for (const tv::Digest &c : tv::kDigests) {
    const Bytes msg = tv::bytes_of(c.message);
    EXPECT_EQ(to_hex(model_hash(instance_of(c.instance), model_permutation, c.output_bits, msg.data(),
                                c.message.bits)),
              c.output)
        << describe(c);
  }
  for (const tv::Hmac &h : tv::kHmacs) {
    if (h.message.bits > 8 * 65536) continue;
    EXPECT_EQ(to_hex(model_hmac(instance_of(h.instance), model_permutation, tv::bytes_of(h.key),
                                tv::bytes_of(h.message))),
              h.mac)
        << h.instance << ", key of " << h.key.bits / 8 << " bytes, message of " << h.message.bits / 8;
  }
  for (const tv::Permutation &c : tv::kPermutations) {
    Bytes s = tv::bytes_of(c.start);
    model_permutation(s.data(), c.rounds);
    EXPECT_EQ(to_hex(s), c.state) << c.rounds << " rounds";
  }
}

}  // namespace
}  // namespace crypthash::test
