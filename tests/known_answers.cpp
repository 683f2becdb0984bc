// The known answers of product/known_answers.h: every library of an instance runs every digest
// case of that instance, and every exported permutation runs the permutation cases.
#include <string.h>

#include "../product/known_answers.h"
#include "harness.h"

namespace crypthash::test {
namespace {

using known_answers::Message;

// Rounds the bit count up to whole bytes, so 9 bits give 2 bytes and 0 bits an empty vector. The
// last byte is filled whole even when only some of its bits belong to the message.
Bytes message(Message kind, uint64_t databitlen) {
  Bytes m(static_cast<size_t>((databitlen + 7) / 8));
  for (size_t i = 0; i < m.size(); ++i) m[i] = known_answers::message_byte(kind, i);
  return m;
}

}  // namespace

// Turns the table into self-contained cases: the message is built, and the offset is resolved to a
// count from the start of the output.
std::vector<KnownDigest> known_digests() {
  std::vector<KnownDigest> cases;
  for (const known_answers::Digest &c : known_answers::kDigests) {
    const size_t n = output_bytes(*c.instance, c.hashbitlen);
    // A negative offset counts back from the end of the output: with n = 64, -16 becomes 48, while
    // 16 stays 16.
    const size_t at = c.at >= 0 ? static_cast<size_t>(c.at) : n - static_cast<size_t>(-c.at);
    cases.push_back({c.instance, message(c.message, c.databitlen), c.databitlen, c.hashbitlen, at,
                     c.hex});
  }
  return cases;
}

namespace {

class KnownAnswers : public LibraryTest {};

TEST_P(KnownAnswers, Digests) {
  int checked = 0;
  for (const known_answers::Digest &c : known_answers::kDigests) {
    // Instances are compared by address, so a table entry has to point at the very object the
    // library's spec uses.
    if (c.instance != &instance()) continue;
    const Bytes msg = message(c.message, c.databitlen);
    const size_t n = output_bytes(instance(), c.hashbitlen);
    const Call call = call_hash(lib(), c.hashbitlen, msg.data(), c.databitlen, n);
    const Bytes want = from_hex(c.hex);
    const size_t at = c.at >= 0 ? static_cast<size_t>(c.at) : n - static_cast<size_t>(-c.at);
    ASSERT_EQ(call.result, 0) << "databitlen " << c.databitlen;
    // Must hold before the next check reads want.size() bytes at that offset; a failure here ends
    // the test before the read.
    ASSERT_LE(at + want.size(), n);
    // Only the span covered by the table's hex is compared, so a long output can be pinned by a
    // short piece of it.
    EXPECT_EQ(to_hex(call.out.data() + at, want.size()), c.hex)
        << "databitlen " << c.databitlen << ", hashbitlen " << c.hashbitlen << ", at " << at;
    EXPECT_TRUE(call.intact);
    ++checked;
  }
  // An instance without a single entry in the table would otherwise pass with nothing compared.
  EXPECT_GT(checked, 0);
}

CRYPTHASH_LIBRARY_SUITE(KnownAnswers);

using known_answers::Start;

// Any start other than the two tested here leaves the state all zero.
Bytes start_state(Start start) {
  Bytes s(256, 0);
  if (start == Start::byte0_one) s[0] = 1;
  if (start == Start::counter) s = counter_bytes(256);
  return s;
}

// A case with lane0 set is checked only in the first and last 16 of the 256 bytes, and needs
// lane15 as well. Without lane0 the whole state is compared with zeros overlaid by the listed
// bytes, so a nonzero_count of 0 expects an all-zero state.
void expect_case(const known_answers::Permutation &c, const uint8_t *s, const std::string &what) {
  if (c.lane0 != nullptr) {
    EXPECT_EQ(to_hex(s, 16), c.lane0) << what;
    EXPECT_EQ(to_hex(s + 240, 16), c.lane15) << what;
    return;
  }
  Bytes want(256, 0);
  for (size_t i = 0; i < c.nonzero_count; ++i) want[c.nonzero[i].index] = c.nonzero[i].value;
  EXPECT_EQ(to_hex(s, 256), to_hex(want)) << what;
}

class PermutationAnswers : public LibraryTest {};

// Runs each case at an aligned and at an odd address, with guard bytes around the state.
TEST_P(PermutationAnswers, KnownStates) {
  for (const known_answers::Permutation &c : known_answers::kPermutations) {
    for (size_t offset : {0, 1, 7}) {
      const std::string what = std::to_string(c.rounds) + " rounds at offset " + std::to_string(offset);
      // The state begins 32 + offset bytes in: at offset 7 it fills bytes 39 to 294 of 320,
      // leaving 25 guard bytes behind it.
      Bytes buffer(256 + 64, 0x5C);
      uint8_t *s = buffer.data() + 32 + offset;
      const Bytes start = start_state(c.start);
      memcpy(s, start.data(), 256);
      if (lib().permutation != nullptr) {
        lib().permutation(s, c.rounds);
      } else if (c.rounds == 20) {
        for (FixedPermutationFn perm : lib().perm20) {
          // Each function permutes in place, so the start state is restored before the next one
          // runs.
          memcpy(s, start.data(), 256);
          perm(s);
          expect_case(c, s, what);
        }
      } else {
        // Nothing has run and s still holds the start state, so the checks below must be skipped.
        continue;
      }
      expect_case(c, s, what);
      for (size_t i = 0; i < buffer.size(); ++i) {
        if (i < 32 + offset || i >= 32 + offset + 256) {
          ASSERT_EQ(buffer[i], 0x5C) << what;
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

// Every round count from 1 to 24 agrees with the reference, and k rounds then more rounds
// continue from round index 0 (no round index carries over between calls).
TEST_P(PermutationAnswers, EveryRoundCountMatchesTheReference) {
  const Library &reference = ref();
  Bytes start = random_bytes(256, 7);
  for (int rounds = 1; rounds <= 24; ++rounds) {
    Bytes want = start, got = start;
    reference.permutation(want.data(), rounds);
    if (lib().permutation != nullptr) {
      lib().permutation(got.data(), rounds);
      EXPECT_EQ(got, want) << rounds << " rounds";
    }
  }
  // These functions take no round count, so they are compared with 20 reference rounds run twice;
  // the second call exposes a round index left over from the first.
  for (FixedPermutationFn perm : lib().perm20) {
    for (uint64_t seed = 0; seed < 16; ++seed) {
      Bytes want = random_bytes(256, seed), got = want;
      reference.permutation(want.data(), 20);
      reference.permutation(want.data(), 20);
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

}  // namespace
}  // namespace crypthash::test
