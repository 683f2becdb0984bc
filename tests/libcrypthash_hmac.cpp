// HMAC in libcrypthash against an HMAC written here over the reference libraries, on every kernel:
// the four fixed-output instances, keys on and beside the block length and longer than it, the
// message streamed in random pieces, clones, the C++ interface, every refused call, and the keyed
// hashes gone from the struct after final and reset.
#include <string.h>

#include <random>

#include "../include/crypthash.hpp"
#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

// Builds each expected MAC from plain hashes of the reference libraries and compares it, as hex,
// with what the C and C++ interfaces return. The parameterised tests repeat the comparison for
// each kernel, while the key-clearing, refusal and C++ tests run once. Refused calls are judged by
// more than their error code: the MAC struct and a patterned output buffer are compared byte for
// byte with their state before the call. The struct follows one order throughout, init, then
// updates, then final or reset, after which it has to be initialised again.
const Instance *const kKeyed[] = {&instance::sponge384, &instance::sponge512, &instance::fsponge768,
                                  &instance::fsponge1024};

// The first argument is taken by value, so appending to it leaves the caller's buffer as it was.
Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes reference_hash(const Instance &instance, const Bytes &m) {
  // The reference takes the message length in bits; the size is widened to 64 bits before it is
  // multiplied by 8.
  return reference_output(instance, m.data(), 8 * uint64_t{m.size()}, 0);
}

// HMAC as its definition reads, over the instance's reference library: a key longer than the
// block is replaced by its digest, which is padded to the block but never cut to it.
Bytes reference_hmac(const Instance &instance, const Bytes &key, const Bytes &message) {
  const size_t rate = static_cast<size_t>(instance.rate);
  Bytes k0 = key.size() > rate ? reference_hash(instance, key) : key;
  // The condition matters where the digest is longer than the block. For fsponge1024 the block is
  // 120 bytes and the digest 128, so a 300-byte key gives a k0 of 128 bytes; an unconditional
  // resize would cut it to 120 and give another MAC.
  if (k0.size() < rate) k0.resize(rate, 0);
  Bytes ipad = k0, opad = k0;
  // The pads cover the whole of k0, including any bytes past the block length.
  for (uint8_t &b : ipad) b ^= 0x36;
  for (uint8_t &b : opad) b ^= 0x5C;
  // The inner digest is appended to the outer pad at its full length.
  return reference_hash(instance, concat(opad, reference_hash(instance, concat(ipad, message))));
}

// Key lengths: none, short, beside and on the block, and far past it (hashed first).
std::vector<size_t> key_lengths(const Instance &instance) {
  // With a block of 120 bytes the list is 0, 16, 119, 120, 121 and 300: 119 needs one zero byte of
  // padding, 120 is used as it is, and 121 is the shortest key that is hashed first.
  const size_t rate = static_cast<size_t>(instance.rate);
  return {0, 16, rate - 1, rate, rate + 1, 300};
}

std::vector<size_t> message_lengths(const Instance &instance) {
  // With a block of 120 bytes these are 0, 3, 120 and 257: empty, a partial block, exactly one
  // block, and two blocks with a tail of 17 bytes.
  const size_t rate = static_cast<size_t>(instance.rate);
  return {0, 3, rate, 2 * rate + 17};
}

// Checks with EXPECT, because the ASSERT macros return void and can't be used in a function that
// returns a value. After a failed call the buffer is still returned, and the caller's comparison
// goes ahead.
Bytes one_shot_hmac(const Instance &instance, const Bytes &key, const Bytes &message) {
  Bytes mac(static_cast<size_t>(instance.digest));
  EXPECT_EQ(crypthash_hmac(id_of(instance), key.data(), key.size(), message.data(), message.size(),
                           mac.data(), mac.size()), 0);
  return mac;
}

// The message in pieces cut at the given offsets (non-decreasing, zero-length pieces allowed).
Bytes streamed_hmac(const Instance &instance, const Bytes &key, const Bytes &message,
                    const std::vector<size_t> &cuts) {
  // Left uninitialised on purpose of the call order: init has to work on a struct with arbitrary
  // contents.
  crypthash_hmac_hasher m;
  EXPECT_EQ(crypthash_hmac_init(&m, id_of(instance), key.data(), key.size()), 0);
  size_t at = 0;
  for (size_t cut : cuts) {
    // Cuts of {3, 3, 10} in a 12-byte message give pieces of 3, 0 and 7 bytes here and 2 after the
    // loop. A cut smaller than the one before would make cut - at wrap to a huge size.
    EXPECT_EQ(crypthash_hmac_update(&m, message.data() + at, cut - at), 0);
    at = cut;
  }
  // The remainder, which is the whole message when there are no cuts and empty when the last cut
  // is at the end.
  EXPECT_EQ(crypthash_hmac_update(&m, message.data() + at, message.size() - at), 0);
  Bytes mac(static_cast<size_t>(instance.digest));
  EXPECT_EQ(crypthash_hmac_final(&m, mac.data(), mac.size()), 0);
  return mac;
}

// Adds nothing to KernelTest; the separate type gives these tests a suite name of their own to
// instantiate.
class LibcrypthashHmac : public KernelTest {};

// Every instance, key length and message length: the one-shot and the message streamed in random
// pieces give the MAC of the definition.
TEST_P(LibcrypthashHmac, MatchesTheDefinitionOverTheReference) {
  // The seed is fixed apart from the length of the parameter string, so a failing set of cuts
  // comes back on the next run.
  std::mt19937_64 rng(0x4D41430000 + strlen(GetParam()));
  for (const Instance *instance : kKeyed) {
    for (size_t key_bytes : key_lengths(*instance)) {
      const Bytes key = random_bytes(key_bytes, 100 + key_bytes);
      for (size_t message_bytes : message_lengths(*instance)) {
        SCOPED_TRACE(std::string(instance->name) + ", key " + std::to_string(key_bytes) + " bytes, message " +
                     std::to_string(message_bytes) + " bytes");
        const Bytes message = random_bytes(message_bytes, 200 + message_bytes);
        const std::string want = to_hex(reference_hmac(*instance, key, message));
        EXPECT_EQ(to_hex(one_shot_hmac(*instance, key, message)), want);
        std::vector<size_t> cuts;
        // Zero to five cuts, each from 0 to message_bytes inclusive. The + 1 lets a cut fall on
        // the end and keeps the modulus from being zero for an empty message.
        for (int k = static_cast<int>(rng() % 6); k > 0; --k) cuts.push_back(rng() % (message_bytes + 1));
        // streamed_hmac needs its cuts in non-decreasing order.
        std::sort(cuts.begin(), cuts.end());
        EXPECT_EQ(to_hex(streamed_hmac(*instance, key, message, cuts)), want) << cuts.size() << " cuts";
      }
    }
  }
}

// A copy taken mid-message finishes on its own; the original goes on with another tail.
TEST_P(LibcrypthashHmac, CopyIsAClone) {
  for (const Instance *instance : kKeyed) {
    const Bytes key = random_bytes(300, 5), a = random_bytes(200, 6), b = random_bytes(90, 7);
    crypthash_hmac_hasher m;
    ASSERT_EQ(crypthash_hmac_init(&m, id_of(*instance), key.data(), key.size()), 0);
    ASSERT_EQ(crypthash_hmac_update(&m, a.data(), 150), 0);
    // Plain struct assignment is the clone operation. Both structs are updated before either is
    // finished, so state shared between them would spoil at least one MAC: the original covers 150
    // + 50 bytes of a, the copy 150 bytes of a and 90 of b.
    crypthash_hmac_hasher copy = m;
    ASSERT_EQ(crypthash_hmac_update(&m, a.data() + 150, 50), 0);
    ASSERT_EQ(crypthash_hmac_update(&copy, b.data(), b.size()), 0);
    Bytes mac_a(instance->digest), mac_b(instance->digest);
    ASSERT_EQ(crypthash_hmac_final(&m, mac_a.data(), mac_a.size()), 0);
    ASSERT_EQ(crypthash_hmac_final(&copy, mac_b.data(), mac_b.size()), 0);
    EXPECT_EQ(to_hex(mac_a), to_hex(reference_hmac(*instance, key, a))) << instance->name;
    EXPECT_EQ(to_hex(mac_b), to_hex(reference_hmac(*instance, key, concat(Bytes(a.begin(), a.begin() + 150), b))))
        << instance->name;
  }
}

CRYPTHASH_KERNEL_SUITE(LibcrypthashHmac);

// After final, and after reset in the middle of a message, the struct holds nothing that depends
// on the key: two MACs under different keys leave the same bytes. Then only init is accepted.
TEST(LibcrypthashHmacKey, ClearedAtFinalAndReset) {
  for (const Instance *instance : kKeyed) {
    for (size_t key_bytes : key_lengths(*instance)) {
      for (bool at_final : {true, false}) {
        SCOPED_TRACE(std::string(instance->name) + ", key " + std::to_string(key_bytes) +
                     (at_final ? " bytes, final" : " bytes, reset"));
        crypthash_hmac_hasher m[2];
        for (int i = 0; i < 2; ++i) {
          // The key is the one input that differs between the two structs.
          const Bytes key = random_bytes(key_bytes, 10 + i);
          // Gives padding and bytes that init may not write the same value in both structs;
          // without it the memcmp below could differ for reasons unrelated to the key.
          memset(&m[i], 0, sizeof m[i]);
          ASSERT_EQ(crypthash_hmac_init(&m[i], id_of(*instance), key.data(), key.size()), 0);
          ASSERT_EQ(crypthash_hmac_update(&m[i], "abc", 3), 0);
          Bytes mac(instance->digest);
          ASSERT_EQ(at_final ? crypthash_hmac_final(&m[i], mac.data(), mac.size()) : crypthash_hmac_reset(&m[i]), 0);
        }
        EXPECT_EQ(memcmp(&m[0], &m[1], sizeof m[0]), 0) << "bytes of the struct still depend on the key";
        Bytes mac(instance->digest);
        EXPECT_EQ(crypthash_hmac_update(&m[0], "d", 1), CRYPTHASH_ERROR_FINISHED);
        EXPECT_EQ(crypthash_hmac_final(&m[0], mac.data(), mac.size()), CRYPTHASH_ERROR_FINISHED);
        // Unlike update and final, reset accepts a MAC that has already ended.
        EXPECT_EQ(crypthash_hmac_reset(&m[0]), CRYPTHASH_OK) << "a second reset has nothing to clear";
        const Bytes key = random_bytes(key_bytes, 12);
        // The struct is reused without clearing it first. Final follows with no update, so the
        // expected value is the MAC of the empty message.
        ASSERT_EQ(crypthash_hmac_init(&m[0], id_of(*instance), key.data(), key.size()), 0);
        ASSERT_EQ(crypthash_hmac_final(&m[0], mac.data(), mac.size()), 0);
        EXPECT_EQ(to_hex(mac), to_hex(reference_hmac(*instance, key, {}))) << "init after the end starts afresh";
      }
    }
  }
}

// The MAC struct a refused call starts from.
enum class Start { fresh, finished, zeroed, garbage, mixed_instances, bad_inner, bad_outer };

// Each state is derived from an open sponge512 MAC that has absorbed "ab". The fill before init
// gives a known value to bytes that init leaves alone, since callers compare the whole struct.
crypthash_hmac_hasher start(Start s) {
  crypthash_hmac_hasher m;
  memset(&m, 0x5C, sizeof m);
  crypthash_hmac_init(&m, CRYPTHASH_SPONGE512, "key", 3);
  crypthash_hmac_update(&m, "ab", 2);
  switch (s) {
    case Start::fresh: break;
    case Start::finished: {
      unsigned char mac[64];
      crypthash_hmac_final(&m, mac, sizeof mac);
      break;
    }
    case Start::zeroed: memset(&m, 0, sizeof m); break;
    case Start::garbage: memset(&m, 0xA5, sizeof m); break;
    // The outer hasher is validly initialised, but for sponge384 while the inner one stays at
    // sponge512, so it is the pairing that has to be noticed.
    case Start::mixed_instances: crypthash_init(&m.outer_, CRYPTHASH_SPONGE384); break;
    // A single flipped bit in the check field; the rest of the hasher keeps its valid contents.
    case Start::bad_inner: m.inner_.check_ ^= 1; break;
    case Start::bad_outer: m.outer_.check_ ^= 1; break;
  }
  return m;
}

TEST(LibcrypthashHmacRefusals, EveryMisuseIsRefusedAndWritesNothing) {
  using M = crypthash_hmac_hasher *;
  using O = unsigned char *;
  const uint8_t key[4] = {1, 2, 3, 4};
  // Each row names a starting state, one call and the error it must return. The sponge512 digest
  // is 64 bytes, so lengths of 0, 48, 63 and 65 are all refused. The overlong key claims SIZE_MAX
  // / 8 + 1 bytes, which with a 64-bit size_t is 2^61 bytes or 2^64 bits, one more than 64 bits
  // can count; the array behind it has 4 bytes, so the refusal has to come before the key is read.
  const struct {
    const char *what;
    Start start;
    std::function<int(M, O)> call;
    int expected;
  } cases[] = {
      {"init of NULL", Start::fresh, [&](M, O) { return crypthash_hmac_init(nullptr, CRYPTHASH_SPONGE512, key, 4); }, CRYPTHASH_ERROR_NULL},
      {"init past the last instance", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, static_cast<crypthash_instance>(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT), key, 4); }, CRYPTHASH_ERROR_INSTANCE},
      {"init with instance -1", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, static_cast<crypthash_instance>(-1), key, 4); }, CRYPTHASH_ERROR_INSTANCE},
      {"init with xof128", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, CRYPTHASH_XOF128, key, 4); }, CRYPTHASH_ERROR_MODE},
      {"init with xof160", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, CRYPTHASH_XOF160, key, 4); }, CRYPTHASH_ERROR_MODE},
      {"init with a NULL key", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, CRYPTHASH_SPONGE512, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"init with a key too long to count in bits", Start::fresh, [&](M m, O) { return crypthash_hmac_init(m, CRYPTHASH_SPONGE512, key, SIZE_MAX / 8 + 1); }, CRYPTHASH_ERROR_LENGTH},
      {"update of NULL", Start::fresh, [&](M, O) { return crypthash_hmac_update(nullptr, key, 1); }, CRYPTHASH_ERROR_NULL},
      {"update from NULL", Start::fresh, [&](M m, O) { return crypthash_hmac_update(m, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"update after final", Start::finished, [&](M m, O) { return crypthash_hmac_update(m, key, 1); }, CRYPTHASH_ERROR_FINISHED},
      {"final after final", Start::finished, [&](M m, O out) { return crypthash_hmac_final(m, out, 64); }, CRYPTHASH_ERROR_FINISHED},
      {"final of NULL", Start::fresh, [&](M, O out) { return crypthash_hmac_final(nullptr, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"final into NULL", Start::fresh, [&](M m, O) { return crypthash_hmac_final(m, nullptr, 64); }, CRYPTHASH_ERROR_NULL},
      {"final of 63 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_final(m, out, 63); }, CRYPTHASH_ERROR_LENGTH},
      {"final of 65 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_final(m, out, 65); }, CRYPTHASH_ERROR_LENGTH},
      {"final of 0 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_final(m, out, 0); }, CRYPTHASH_ERROR_LENGTH},
      {"reset of NULL", Start::fresh, [&](M, O) { return crypthash_hmac_reset(nullptr); }, CRYPTHASH_ERROR_NULL},
      {"one-shot of xof128", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_XOF128, key, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_MODE},
      {"one-shot past the last instance", Start::fresh, [&](M, O out) { return crypthash_hmac(static_cast<crypthash_instance>(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT), key, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_INSTANCE},
      {"one-shot with a NULL key", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, nullptr, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot from NULL", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, nullptr, 4, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot into NULL", Start::fresh, [&](M, O) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, key, 4, nullptr, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot of 48 bytes from sponge512", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, key, 4, out, 48); }, CRYPTHASH_ERROR_LENGTH},
  };
  for (const auto &c : cases) {
    // Built anew for each row, so no case depends on the one before it.
    crypthash_hmac_hasher m = start(c.start);
    const crypthash_hmac_hasher before = m;
    // Longer than any output length in the table, so a write past the requested length would show
    // up as well.
    Bytes out(256, 0xA5);
    EXPECT_EQ(c.call(&m, out.data()), c.expected) << c.what;
    // This holds for a refused init too: the MAC already open in the struct stays as it was.
    EXPECT_EQ(memcmp(&m, &before, sizeof m), 0) << c.what << ": the struct changed";
    EXPECT_EQ(to_hex(out), to_hex(Bytes(256, 0xA5))) << c.what << ": output written";
  }
}

// A struct that never went through init, or whose hashers were overwritten or belong to
// different instances, is refused by every call.
TEST(LibcrypthashHmacRefusals, UninitialisedOrCorrupted) {
  // Arguments are valid for sponge512, 64 output bytes included, so the state of the struct is the
  // one reason left for a refusal.
  const std::pair<const char *, std::function<int(crypthash_hmac_hasher *, unsigned char *)>> calls[] = {
      {"update", [](crypthash_hmac_hasher *m, unsigned char *) { return crypthash_hmac_update(m, "x", 1); }},
      {"final", [](crypthash_hmac_hasher *m, unsigned char *out) { return crypthash_hmac_final(m, out, 64); }},
      {"reset", [](crypthash_hmac_hasher *m, unsigned char *) { return crypthash_hmac_reset(m); }},
  };
  const std::pair<const char *, Start> starts[] = {
      {"zeroed", Start::zeroed},           {"garbage", Start::garbage},
      {"mixed", Start::mixed_instances},   {"inner check", Start::bad_inner},
      {"outer check", Start::bad_outer},
  };
  // Five states and three calls, less the one pair skipped below, make 14 combinations.
  for (const auto &[start_name, s] : starts) {
    for (const auto &[call_name, call] : calls) {
      // The outer hash is first used at final; an update goes to the inner one alone.
      if (s == Start::bad_outer && std::string(call_name) == "update") continue;
      crypthash_hmac_hasher m = start(s);
      const crypthash_hmac_hasher before = m;
      Bytes out(256, 0xA5);
      EXPECT_EQ(call(&m, out.data()), CRYPTHASH_ERROR_HASHER) << call_name << " on a struct " << start_name;
      // Reset is held to this as well: it leaves a struct it refuses untouched instead of clearing
      // it.
      EXPECT_EQ(memcmp(&m, &before, sizeof m), 0) << call_name << " on a struct " << start_name;
      EXPECT_EQ(to_hex(out), to_hex(Bytes(256, 0xA5))) << call_name << " on a struct " << start_name;
    }
  }
}

// The C++ interface: the same MACs, digest() leaves the MAC open, a copy clones, and a NULL key
// is an error of every call.
TEST(LibcrypthashHmacCpp, ValueTypeAndOneShot) {
  // Pins the case where the digest, 128 bytes, is longer than the block, 120 bytes; the 300-byte
  // key below is therefore replaced by a value longer than the block.
  static_assert(HmacFsponge1024::kBlockSize == 120 && HmacFsponge1024::kDigestSize == 128);
  const Bytes key = random_bytes(300, 3);
  const std::string want = to_hex(reference_hmac(instance::fsponge1024, key, {'a', 'b', 'c'}));
  EXPECT_EQ(crypthash::to_hex(*crypthash::hmac<Fsponge1024>(key, "abc")), want);

  HmacFsponge1024 m(key);
  ASSERT_EQ(m.update("ab"), Error::ok);
  // Copied after "ab"; each of the two then receives its own "c", so both must reach the MAC of
  // "abc".
  HmacFsponge1024 copy = m;
  ASSERT_EQ(m.update("c"), Error::ok);
  EXPECT_EQ(crypthash::to_hex(*m.digest()), want);
  // Gives the same value as digest() just before it, which shows that digest() did not end or
  // alter the MAC. The next final is the one refused as finished.
  EXPECT_EQ(crypthash::to_hex(*m.final()), want);
  EXPECT_EQ(m.final().error(), Error::finished);
  ASSERT_EQ(copy.update(std::string("c")), Error::ok);
  EXPECT_EQ(crypthash::to_hex(*copy.final()), want);

  // A constructor has no error code to return, so the failure is kept in the object and reported
  // by the calls that follow.
  HmacSponge512 null_key(static_cast<const char *>(nullptr));
  EXPECT_EQ(null_key.update("x"), Error::null);
  EXPECT_EQ(null_key.final().error(), Error::null);
  EXPECT_EQ(crypthash::hmac<Sponge512>(static_cast<const char *>(nullptr), "x").error(), Error::null);
  // The C++ message for an error has to be the same text the C interface gives for its code.
  EXPECT_STREQ(crypthash::message(Error::state), crypthash_strerror(CRYPTHASH_ERROR_STATE));
}

}  // namespace
}  // namespace crypthash::test
