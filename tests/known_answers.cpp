// Known answers, as data: every library of an instance runs every digest case of that instance,
// and every exported permutation runs the permutation cases.
#include <string.h>

#include "harness.h"

namespace crypthash::test {
namespace {

using namespace crypthash::instance;

enum class Msg { abc, counter, zeros, bit80, bitFF };

Bytes message(Msg kind, uint64_t databitlen) {
  const size_t n = static_cast<size_t>((databitlen + 7) / 8);
  switch (kind) {
    case Msg::abc: return {0x61, 0x62, 0x63};
    case Msg::counter: return counter_bytes(n);
    case Msg::zeros: return Bytes(n, 0);
    case Msg::bit80: return {0x80};
    case Msg::bitFF: return {0xFF};
  }
  return {};
}

// `at` is where `hex` starts in the output: a byte offset, or counted from the end if negative.
struct DigestCase {
  const Instance *instance;
  Msg msg;
  uint64_t databitlen;
  int hashbitlen;  // 0: the instance's default length
  long at;
  const char *hex;
};

const char kSponge384Empty[] =
    "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f9d9320b879ca961c661ab00662c881fe";
const char kSponge384Abc[] =
    "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1da81e938795a675a409083fce63f2eb1f";

const DigestCase kDigestCases[] = {
    {&sponge384, Msg::zeros, 0, 0, 0, kSponge384Empty},
    {&sponge384, Msg::abc, 24, 0, 0, kSponge384Abc},
    {&sponge384, Msg::counter, 1600, 0, 0, "b77b777b94ce8efb75a82e748d6aad20"},
    {&sponge384, Msg::counter, 1597, 0, 0, "bee25328ee38beb63ef6781ecc98f967"},
    {&sponge384, Msg::bitFF, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&sponge384, Msg::bit80, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&sponge384, Msg::counter, 1279, 0, 0, "df47952ae34e035f"},
    {&sponge384, Msg::counter, 1280, 0, 0, "79d63e1c87e82649"},
    {&sponge384, Msg::counter, 1281, 0, 0, "f9880ce3084bfd47"},
    {&sponge384, Msg::counter, 2560, 0, 0, "30389f5d9af95e6f"},

    {&sponge512, Msg::zeros, 0, 0, 0, kSponge384Empty},
    {&sponge512, Msg::zeros, 0, 0, 48, "25d6b5b0cdc1546f312d94c4582299c1"},
    {&sponge512, Msg::abc, 24, 0, 0, kSponge384Abc},
    {&sponge512, Msg::abc, 24, 0, 48, "69444aab68ec23d14f909ef4ce1b9b63"},
    {&sponge512, Msg::counter, 1600, 0, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},
    {&sponge512, Msg::counter, 1597, 0, 0, "c26a10939999e046f30f19c49349ece3"},
    {&sponge512, Msg::bitFF, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&sponge512, Msg::bit80, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&sponge512, Msg::counter, 1023, 0, 0, "7967d7ec170aca5b"},
    {&sponge512, Msg::counter, 1024, 0, 0, "dfa805af89ac92fd"},
    {&sponge512, Msg::counter, 1025, 0, 0, "264f9950fa816e46"},
    {&sponge512, Msg::counter, 2048, 0, 0, "bdc87ab6d7b3a937"},

    {&fsponge768, Msg::zeros, 0, 0, 0, "81d680f5a57317f65ea5e9f9048a4e80"},
    {&fsponge768, Msg::zeros, 0, 0, -16, "b180f835c4f68b7e362224f65a213279"},
    {&fsponge768, Msg::abc, 24, 0, 0, "c9439906eed996930e373ae2f347ef1d"},
    {&fsponge768, Msg::bit80, 1, 0, 0, "7568236490dcaf65ad4324db507d0355"},
    {&fsponge768, Msg::bitFF, 1, 0, 0, "7568236490dcaf65ad4324db507d0355"},
    {&fsponge768, Msg::counter, 1600, 0, 0, "6b0db1cec49c0675358968834d1b8403"},
    {&fsponge768, Msg::counter, 1597, 0, 0, "127eb26c5d933b9d8110d72017c32f7d"},
    {&fsponge768, Msg::zeros, 1216, 0, 0, "119f8f61085c5c23920b5164b4d52c80"},
    {&fsponge768, Msg::counter, 1216, 0, 0, "fc4ffe1d4bf7e4a0"},

    {&fsponge1024, Msg::zeros, 0, 0, 0, "31289a38e3b00641eb338f3230d5d23b"},
    {&fsponge1024, Msg::zeros, 0, 0, -16, "ec5834f5eff3ca0d58739f6b47c70d40"},
    {&fsponge1024, Msg::abc, 24, 0, 0, "babba4881f04c576bfaee889a42f9588"},
    {&fsponge1024, Msg::bit80, 1, 0, 0, "a0c41c7dfae31354f75a09e69e55ece6"},
    {&fsponge1024, Msg::bitFF, 1, 0, 0, "a0c41c7dfae31354f75a09e69e55ece6"},
    {&fsponge1024, Msg::counter, 1600, 0, 0, "b44fd21ce28efba3fadbb356cf8a7517"},
    {&fsponge1024, Msg::counter, 1597, 0, 0, "7d6d256f2a25cf31f18ec5e6cbfe835c"},
    {&fsponge1024, Msg::zeros, 960, 0, 0, "3d957ec4f77140d7e6418632ba47a4ab"},
    {&fsponge1024, Msg::counter, 960, 0, 0, "9ab01f86e9c7d8e9"},

    {&xof128, Msg::abc, 24, 1, 0, "80"},
    {&xof128, Msg::abc, 24, 9, 0, "f380"},
    {&xof128, Msg::abc, 24, 256, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&xof128, Msg::zeros, 0, 256, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&xof128, Msg::abc, 24, 1024, -16, "651a8294525c1fcb4d140e8b877af0c7"},
    {&xof128, Msg::abc, 24, 1028, -17, "651a8294525c1fcb4d140e8b877af0c7c0"},
    {&xof128, Msg::abc, 24, 3072, 128, "c19354b30f05829fca61f5e7447b68f7"},
    {&xof128, Msg::abc, 24, 3072, 256, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&xof128, Msg::counter, 1600, 256, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},

    {&xof160, Msg::abc, 24, 1, 0, "80"},
    {&xof160, Msg::abc, 24, 9, 0, "f380"},
    {&xof160, Msg::abc, 24, 256, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&xof160, Msg::zeros, 0, 256, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&xof160, Msg::abc, 24, 1280, -16, "757d5c2c9f6ec5dbd9825fcb0054ec11"},
    {&xof160, Msg::abc, 24, 1284, -17, "757d5c2c9f6ec5dbd9825fcb0054ec11c0"},
    {&xof160, Msg::abc, 24, 3840, 160, "c19354b30f05829fca61f5e7447b68f7"},
    {&xof160, Msg::abc, 24, 3840, 320, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&xof160, Msg::counter, 1600, 256, 0, "b77b777b94ce8efb75a82e748d6aad20"},
};

}  // namespace

std::vector<KnownDigest> known_digests() {
  std::vector<KnownDigest> cases;
  for (const DigestCase &c : kDigestCases) {
    const int hashbitlen = c.hashbitlen ? c.hashbitlen : default_hashbitlen(*c.instance);
    const size_t n = output_bytes(*c.instance, hashbitlen);
    const size_t at = c.at >= 0 ? static_cast<size_t>(c.at) : n - static_cast<size_t>(-c.at);
    cases.push_back({c.instance, message(c.msg, c.databitlen), c.databitlen, hashbitlen, at, c.hex});
  }
  return cases;
}

namespace {

class KnownAnswers : public LibraryTest {};

TEST_P(KnownAnswers, Digests) {
  int checked = 0;
  for (const DigestCase &c : kDigestCases) {
    if (c.instance != &instance()) continue;
    const Bytes msg = message(c.msg, c.databitlen);
    const int hashbitlen = c.hashbitlen ? c.hashbitlen : default_hashbitlen(instance());
    const size_t n = output_bytes(instance(), hashbitlen);
    const Call call = call_hash(lib(), hashbitlen, msg.data(), c.databitlen, n);
    const Bytes want = from_hex(c.hex);
    const size_t at = c.at >= 0 ? static_cast<size_t>(c.at) : n - static_cast<size_t>(-c.at);
    ASSERT_EQ(call.result, 0) << "databitlen " << c.databitlen;
    ASSERT_LE(at + want.size(), n);
    EXPECT_EQ(to_hex(call.out.data() + at, want.size()), c.hex)
        << "databitlen " << c.databitlen << ", hashbitlen " << hashbitlen << ", at " << at;
    EXPECT_TRUE(call.intact);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

CRYPTHASH_LIBRARY_SUITE(KnownAnswers);

// Permutation cases: a start state, a round count, and the bytes expected afterwards.
enum class Start { zero, byte0_one, counter };

struct PermutationCase {
  Start start;
  int rounds;
  std::vector<std::pair<int, uint8_t>> nonzero;  // all other bytes zero, or
  const char *lane0;                             // lanes 0 and 15, when given
  const char *lane15;
};

const std::vector<PermutationCase> &permutation_cases() {
  static const std::vector<PermutationCase> cases = {
      {Start::zero, 1, {{240, 0x24}}, nullptr, nullptr},
      {Start::zero, 2, {{0, 0x24}, {30, 0x20}, {31, 0x01}, {52, 0x80}, {53, 0x04}, {94, 0x20},
                        {95, 0x01}, {103, 0x40}, {104, 0x02}, {116, 0x80}, {117, 0x04},
                        {158, 0x20}, {159, 0x01}, {167, 0x40}, {168, 0x02}, {240, 0x3F}},
       nullptr, nullptr},
      {Start::byte0_one, 1, {{94, 0x04}, {109, 0x10}, {125, 0x04}, {192, 0x01}, {240, 0x24},
                             {253, 0x04}}, nullptr, nullptr},
      {Start::zero, 20, {}, "c842c2943c0e6397b1fbb84e280375c8", "232538a08f9c7a7bbb5075c7e6efab9b"},
      {Start::zero, 24, {}, "1ef2f582c3f7ffe82fe90ebaa230de41", "be22da81a0b8a8d86f9ba6321a7cb48f"},
      {Start::counter, 20, {}, "4f0d9635632e65216f831d14dc843747", "b02ce6cab24b603225b0914ccdcf74a9"},
  };
  return cases;
}

Bytes start_state(Start start) {
  Bytes s(256, 0);
  if (start == Start::byte0_one) s[0] = 1;
  if (start == Start::counter) s = counter_bytes(256);
  return s;
}

void expect_case(const PermutationCase &c, const uint8_t *s, const std::string &what) {
  if (c.lane0 != nullptr) {
    EXPECT_EQ(to_hex(s, 16), c.lane0) << what;
    EXPECT_EQ(to_hex(s + 240, 16), c.lane15) << what;
    return;
  }
  Bytes want(256, 0);
  for (auto [index, value] : c.nonzero) want[index] = value;
  EXPECT_EQ(to_hex(s, 256), to_hex(want)) << what;
}

class PermutationAnswers : public LibraryTest {};

// Runs each case at an aligned and at an odd address, with guard bytes around the state.
TEST_P(PermutationAnswers, KnownStates) {
  for (const PermutationCase &c : permutation_cases()) {
    for (size_t offset : {0, 1, 7}) {
      const std::string what = std::to_string(c.rounds) + " rounds at offset " + std::to_string(offset);
      Bytes buffer(256 + 64, 0x5C);
      uint8_t *s = buffer.data() + 32 + offset;
      const Bytes start = start_state(c.start);
      memcpy(s, start.data(), 256);
      if (lib().permutation != nullptr) {
        lib().permutation(s, c.rounds);
      } else if (c.rounds == 20) {
        for (FixedPermutationFn perm : lib().perm20) {
          memcpy(s, start.data(), 256);
          perm(s);
          expect_case(c, s, what);
        }
      } else {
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

CRYPTHASH_LIBRARY_SUITE(PermutationAnswers, [](const LibrarySpec &s) {
  return exports(s, "permutation") || exports(s, "orvo_perm") || exports(s, "orvo_perm20");
});

// The extendable output begins with the fixed-output digest of the same rate and rounds.
TEST(CrossInstance, ExtendableOutputBeginsWithTheFixedDigest) {
  const std::pair<const Instance *, const Instance *> pairs[] = {{&xof128, &sponge512},
                                                                 {&xof160, &sponge384}};
  for (auto [xof, fixed] : pairs) {
    const Library &x = load(reference_of(*xof));
    const Library &f = load(reference_of(*fixed));
    for (uint64_t bits : {0u, 24u, 1279u, 1280u, 3001u}) {
      const Bytes msg = random_bytes((bits + 7) / 8, bits);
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
