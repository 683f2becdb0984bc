// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// HMAC in libcrypthash against an HMAC written here over the reference libraries, on every kernel:
// the four fixed-output instances, keys on and beside the block length and longer than it, the
// message streamed in random pieces, clones, verify, reset under the same key, the C++ interface,
// every refused call, the keyed hashes gone from the struct after wipe, and nothing of the key or
// the MAC left on the stack.
#include <string.h>

#include <algorithm>
#include <functional>
#include <random>

#include "../../include/crypthash.hpp"
#include "../../product/test_vectors.h"
#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

const Instance *const kKeyed[] = {&instance::sponge384, &instance::sponge512, &instance::fsponge768,
                                  &instance::fsponge1024};

Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes reference_hash(const Instance &instance, const Bytes &m) {
  return reference_output(instance, m.data(), 8 * uint64_t{m.size()}, 0);
}

// HMAC as its definition reads, over the instance's reference library: a key longer than the
// block is replaced by its digest, which is padded to the block but never cut to it.
Bytes reference_hmac(const Instance &instance, const Bytes &key, const Bytes &message) {
  const size_t rate = static_cast<size_t>(instance.rate);
  Bytes k0 = key.size() > rate ? reference_hash(instance, key) : key;
  if (k0.size() < rate) k0.resize(rate, 0);
  Bytes ipad = k0, opad = k0;
  for (uint8_t &b : ipad) b ^= 0x36;
  for (uint8_t &b : opad) b ^= 0x5C;
  return reference_hash(instance, concat(opad, reference_hash(instance, concat(ipad, message))));
}

// Key lengths: none, short, beside and on the block, and far past it (hashed first).
std::vector<size_t> key_lengths(const Instance &instance) {
  const size_t rate = static_cast<size_t>(instance.rate);
  return {0, 16, rate - 1, rate, rate + 1, 300};
}

std::vector<size_t> message_lengths(const Instance &instance) {
  const size_t rate = static_cast<size_t>(instance.rate);
  return {0, 3, rate, 2 * rate + 17};
}

Bytes one_shot_hmac(const Instance &instance, const Bytes &key, const Bytes &message) {
  Bytes mac(static_cast<size_t>(instance.digest));
  EXPECT_EQ(crypthash_hmac(id_of(instance), key.data(), key.size(), message.data(), message.size(),
                           mac.data(), mac.size()), 0);
  return mac;
}

// The message in pieces cut at the given offsets (non-decreasing, zero-length pieces allowed).
Bytes streamed_hmac(const Instance &instance, const Bytes &key, const Bytes &message,
                    const std::vector<size_t> &cuts) {
  crypthash_hmac_hasher m;
  EXPECT_EQ(crypthash_hmac_init(&m, id_of(instance), key.data(), key.size()), 0);
  size_t at = 0;
  for (size_t cut : cuts) {
    EXPECT_EQ(crypthash_hmac_update(&m, message.data() + at, cut - at), 0);
    at = cut;
  }
  EXPECT_EQ(crypthash_hmac_update(&m, message.data() + at, message.size() - at), 0);
  Bytes mac(static_cast<size_t>(instance.digest));
  EXPECT_EQ(crypthash_hmac_final(&m, mac.data(), mac.size()), 0);
  return mac;
}

class LibcrypthashHmac : public KernelTest {};

// Every instance, key length and message length: the one-shot and the message streamed in random
// pieces give the MAC of the definition.
TEST_P(LibcrypthashHmac, MatchesTheDefinitionOverTheReference) {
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
        for (int k = static_cast<int>(rng() % 6); k > 0; --k) cuts.push_back(rng() % (message_bytes + 1));
        std::sort(cuts.begin(), cuts.end());
        EXPECT_EQ(to_hex(streamed_hmac(*instance, key, message, cuts)), want) << cuts.size() << " cuts";
      }
    }
  }
}

// The HMAC vectors of product/test_vectors.json, one-shot and streamed in pieces of 100 bytes.
TEST_P(LibcrypthashHmac, TestVectors) {
  for (const test_vectors::Hmac &h : test_vectors::kHmacs) {
    const Instance &instance = *test_vectors::instance_named(h.instance);
    const Bytes key = test_vectors::bytes_of(h.key), message = test_vectors::bytes_of(h.message);
    SCOPED_TRACE(std::string(h.instance) + ", key " + std::to_string(key.size()) + " bytes, message " +
                 std::to_string(message.size()) + " bytes");
    EXPECT_EQ(to_hex(one_shot_hmac(instance, key, message)), h.mac);
    std::vector<size_t> cuts;
    for (size_t at = 100; at < message.size(); at += 100) cuts.push_back(at);
    EXPECT_EQ(to_hex(streamed_hmac(instance, key, message, cuts)), h.mac) << "streamed";
  }
}

// A copy taken mid-message finishes on its own; the original goes on with another tail.
TEST_P(LibcrypthashHmac, CopyIsAClone) {
  for (const Instance *instance : kKeyed) {
    const Bytes key = random_bytes(300, 5), a = random_bytes(200, 6), b = random_bytes(90, 7);
    crypthash_hmac_hasher m;
    ASSERT_EQ(crypthash_hmac_init(&m, id_of(*instance), key.data(), key.size()), 0);
    ASSERT_EQ(crypthash_hmac_update(&m, a.data(), 150), 0);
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

// ---- What the calls leave on the stack ----------------------------------------------------------

// The stack the calls under test run on: far deeper than they go.
constexpr size_t kStackDepth = 64 * 1024;

// Reads and writes of the stack below the caller's frame, which no object of the program owns.
#define CRYPTHASH_RAW_STACK __attribute__((noinline, no_sanitize("address")))

// Zeroes the stack below the caller, so that what is found there later was left after this.
CRYPTHASH_RAW_STACK void clear_stack_below() {
  unsigned char area[kStackDepth];
  memset(area, 0, sizeof area);
  __asm__ __volatile__("" : : "r"(area) : "memory");
}

// Copies the kStackDepth bytes below the caller's frame: the frames of the calls it made last.
CRYPTHASH_RAW_STACK void copy_stack_below(unsigned char *to) {
  const volatile unsigned char *bottom =
      static_cast<const unsigned char *>(__builtin_frame_address(0)) - kStackDepth;
  for (size_t i = 0; i < kStackDepth; ++i) to[i] = bottom[i];
}

// The stack below the caller after `call` returns, with nothing called in between.
[[gnu::noinline]] Bytes dead_stack_after(const std::function<void()> &call) {
  Bytes dump(kStackDepth);
  clear_stack_below();
  call();
  copy_stack_below(dump.data());
  return dump;
}

// Whether any 12 consecutive bytes of `secret` lie in `dump`.
bool holds_a_piece(const Bytes &dump, const Bytes &secret) {
  constexpr size_t kPiece = 12;
  for (size_t at = 0; at + kPiece <= secret.size(); ++at) {
    if (std::search(dump.begin(), dump.end(), secret.begin() + at, secret.begin() + at + kPiece) != dump.end()) {
      return true;
    }
  }
  return false;
}

// After every call that takes the key, no piece of it (nor of the key padded with ipad or opad)
// is left on the stack the call ran on; after verify, no piece of the MAC. A key longer than the
// block leaves its bytes past the last whole block in the final block of its digest.
TEST_P(LibcrypthashHmac, LeavesNoKeyOrMacOnTheStack) {
  if (RUNNING_ON_VALGRIND) GTEST_SKIP() << "memcheck refuses reads below the stack pointer";
  // Each call once first: the dynamic linker's first resolution of a call saves the vector
  // registers on the stack, with whatever the call before left in them.
  {
    crypthash_hmac_hasher m;
    unsigned char mac[64];
    crypthash_hmac(CRYPTHASH_SPONGE512, "k", 1, "m", 1, mac, sizeof mac);
    crypthash_hmac_init(&m, CRYPTHASH_SPONGE512, "k", 1);
    crypthash_hmac_update(&m, "m", 1);
    crypthash_hmac_verify(&m, mac, sizeof mac);
    crypthash_hmac_reset(&m);
    crypthash_hmac_wipe(&m);
  }
  for (const Instance *instance : kKeyed) {
    const size_t rate = static_cast<size_t>(instance->rate), n = static_cast<size_t>(instance->digest);
    for (size_t key_bytes : {size_t{16}, rate + 40, size_t{300}}) {
      SCOPED_TRACE(std::string(instance->name) + ", key " + std::to_string(key_bytes) + " bytes");
      const Bytes key = random_bytes(key_bytes, 40 + key_bytes), message = random_bytes(50, 41);
      Bytes ipad_key = key, opad_key = key;
      for (uint8_t &b : ipad_key) b ^= 0x36;
      for (uint8_t &b : opad_key) b ^= 0x5C;
      const auto holds_the_key = [&](const Bytes &dump) {
        return holds_a_piece(dump, key) || holds_a_piece(dump, ipad_key) || holds_a_piece(dump, opad_key);
      };
      const Bytes want = reference_hmac(*instance, key, message);
      Bytes mac(n);
      crypthash_hmac_hasher m;
      int rc[3] = {-1, -1, -1};

      EXPECT_FALSE(holds_the_key(dead_stack_after([&] {
        rc[0] = crypthash_hmac(id_of(*instance), key.data(), key.size(), message.data(), message.size(),
                               mac.data(), n);
      }))) << "one-shot";
      EXPECT_EQ(rc[0], 0);
      EXPECT_EQ(to_hex(mac), to_hex(want));

      EXPECT_FALSE(holds_the_key(dead_stack_after([&] {
        rc[0] = crypthash_hmac_init(&m, id_of(*instance), key.data(), key.size());
      }))) << "init";
      ASSERT_EQ(rc[0], 0);

      const Bytes dump = dead_stack_after([&] {
        rc[0] = crypthash_hmac_update(&m, message.data(), message.size());
        rc[1] = crypthash_hmac_verify(&m, want.data(), n);
        rc[2] = crypthash_hmac_reset(&m);
      });
      EXPECT_EQ(rc[0], 0);
      EXPECT_EQ(rc[1], 0) << "verify of the right MAC";
      EXPECT_EQ(rc[2], 0);
      EXPECT_FALSE(holds_the_key(dump)) << "update, verify and reset";
      EXPECT_FALSE(holds_a_piece(dump, want)) << "verify";
      crypthash_hmac_wipe(&m);
    }
  }
}

CRYPTHASH_KERNEL_SUITE(LibcrypthashHmac);

// reset starts a new message under the key, wherever the one before stood: the struct is then
// byte for byte what init made, and gives the MAC of the next message.
TEST(LibcrypthashHmacKey, ResetStartsAgainUnderTheKey) {
  for (const Instance *instance : kKeyed) {
    for (size_t key_bytes : key_lengths(*instance)) {
      const Bytes key = random_bytes(key_bytes, 20 + key_bytes), message = random_bytes(300, 21);
      const Bytes want = reference_hmac(*instance, key, message);
      crypthash_hmac_hasher begun;
      ASSERT_EQ(crypthash_hmac_init(&begun, id_of(*instance), key.data(), key.size()), 0);
      const struct {
        const char *after;
        std::function<int(crypthash_hmac_hasher *)> call;
      } before_reset[] = {
          {"init", [](crypthash_hmac_hasher *) { return 0; }},
          {"a message in part", [](crypthash_hmac_hasher *m) { return crypthash_hmac_update(m, "abc", 3); }},
          {"final", [&](crypthash_hmac_hasher *m) {
             Bytes mac(instance->digest);
             crypthash_hmac_update(m, "abc", 3);
             return crypthash_hmac_final(m, mac.data(), mac.size());
           }},
          {"a failed verify", [&](crypthash_hmac_hasher *m) {
             Bytes wrong(instance->digest);
             return crypthash_hmac_verify(m, wrong.data(), wrong.size()) == CRYPTHASH_ERROR_MISMATCH ? 0 : -1;
           }},
          {"a second reset", [](crypthash_hmac_hasher *m) { return crypthash_hmac_reset(m); }},
      };
      for (const auto &c : before_reset) {
        SCOPED_TRACE(std::string(instance->name) + ", key " + std::to_string(key_bytes) + " bytes, reset after " +
                     c.after);
        crypthash_hmac_hasher m = begun;
        ASSERT_EQ(c.call(&m), 0);
        ASSERT_EQ(crypthash_hmac_reset(&m), 0);
        EXPECT_EQ(memcmp(&m, &begun, sizeof m), 0) << "not the struct init made";
        ASSERT_EQ(crypthash_hmac_update(&m, message.data(), message.size()), 0);
        Bytes mac(instance->digest);
        ASSERT_EQ(crypthash_hmac_final(&m, mac.data(), mac.size()), 0);
        EXPECT_EQ(to_hex(mac), to_hex(want));
      }
      crypthash_hmac_wipe(&begun);
    }
  }
}

// wipe, at any point, leaves nothing that depends on the key: two MACs under different keys
// leave the same bytes. Then only init is accepted, and starts afresh.
TEST(LibcrypthashHmacKey, WipeForgetsTheKey) {
  for (const Instance *instance : kKeyed) {
    for (size_t key_bytes : key_lengths(*instance)) {
      for (bool after_final : {false, true}) {
        SCOPED_TRACE(std::string(instance->name) + ", key " + std::to_string(key_bytes) +
                     (after_final ? " bytes, after final" : " bytes, mid-message"));
        crypthash_hmac_hasher m[2];
        Bytes mac(instance->digest);
        for (int i = 0; i < 2; ++i) {
          const Bytes key = random_bytes(key_bytes, 10 + i);
          memset(&m[i], 0, sizeof m[i]);
          ASSERT_EQ(crypthash_hmac_init(&m[i], id_of(*instance), key.data(), key.size()), 0);
          ASSERT_EQ(crypthash_hmac_update(&m[i], "abc", 3), 0);
          if (after_final) {
            ASSERT_EQ(crypthash_hmac_final(&m[i], mac.data(), mac.size()), 0);
          }
          ASSERT_EQ(crypthash_hmac_wipe(&m[i]), 0);
        }
        EXPECT_EQ(memcmp(&m[0], &m[1], sizeof m[0]), 0) << "bytes of the struct still depend on the key";
        EXPECT_EQ(crypthash_hmac_update(&m[0], "d", 1), CRYPTHASH_ERROR_FINISHED);
        EXPECT_EQ(crypthash_hmac_final(&m[0], mac.data(), mac.size()), CRYPTHASH_ERROR_FINISHED);
        EXPECT_EQ(crypthash_hmac_verify(&m[0], mac.data(), mac.size()), CRYPTHASH_ERROR_FINISHED);
        EXPECT_EQ(crypthash_hmac_reset(&m[0]), CRYPTHASH_ERROR_FINISHED);
        EXPECT_EQ(crypthash_hmac_wipe(&m[0]), 0) << "a second wipe";
        EXPECT_EQ(memcmp(&m[0], &m[1], sizeof m[0]), 0) << "the second wipe changed the struct";
        const Bytes key = random_bytes(key_bytes, 12);
        ASSERT_EQ(crypthash_hmac_init(&m[0], id_of(*instance), key.data(), key.size()), 0);
        ASSERT_EQ(crypthash_hmac_final(&m[0], mac.data(), mac.size()), 0);
        EXPECT_EQ(to_hex(mac), to_hex(reference_hmac(*instance, key, {}))) << "init after wipe starts afresh";
      }
    }
  }
  // A struct that never went through init is cleared whole.
  crypthash_hmac_hasher m;
  memset(&m, 0xA5, sizeof m);
  EXPECT_EQ(crypthash_hmac_wipe(&m), 0);
  EXPECT_EQ(to_hex(Bytes(reinterpret_cast<uint8_t *>(&m), reinterpret_cast<uint8_t *>(&m + 1))),
            to_hex(Bytes(sizeof m, 0)));
  EXPECT_EQ(crypthash_hmac_wipe(nullptr), CRYPTHASH_ERROR_NULL);
}

// verify gives 0 for the MAC and CRYPTHASH_ERROR_MISMATCH for any other value of its length,
// the first or the last byte changed by one bit among them; either way the message is ended.
TEST(LibcrypthashHmacKey, VerifyComparesTheWholeMac) {
  for (const Instance *instance : kKeyed) {
    const size_t n = static_cast<size_t>(instance->digest);
    const Bytes key = random_bytes(300, 30), message = random_bytes(100, 31);
    const Bytes want = reference_hmac(*instance, key, message);
    const auto changed = [&](size_t at, uint8_t bits) {
      Bytes b = want;
      b[at] ^= bits;
      return b;
    };
    const struct {
      const char *what;
      Bytes expected;
      int result;
    } cases[] = {
        {"the MAC", want, CRYPTHASH_OK},
        {"first byte", changed(0, 0x80), CRYPTHASH_ERROR_MISMATCH},
        {"last byte", changed(n - 1, 0x01), CRYPTHASH_ERROR_MISMATCH},
        {"every byte", Bytes(n, 0), CRYPTHASH_ERROR_MISMATCH},
    };
    for (const auto &c : cases) {
      crypthash_hmac_hasher m;
      ASSERT_EQ(crypthash_hmac_init(&m, id_of(*instance), key.data(), key.size()), 0);
      ASSERT_EQ(crypthash_hmac_update(&m, message.data(), message.size()), 0);
      EXPECT_EQ(crypthash_hmac_verify(&m, c.expected.data(), c.expected.size()), c.result)
          << instance->name << ", " << c.what;
      EXPECT_EQ(crypthash_hmac_verify(&m, want.data(), n), CRYPTHASH_ERROR_FINISHED)
          << instance->name << ", " << c.what << ": verify ends the message";
      crypthash_hmac_wipe(&m);
    }
  }
}

// The MAC struct a refused call starts from.
enum class Start { fresh, finished, zeroed, garbage, mixed_instances, bad_inner, bad_outer, bad_keyed };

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
    case Start::mixed_instances: crypthash_init(&m.outer_, CRYPTHASH_SPONGE384); break;
    case Start::bad_inner: m.inner_.check_ ^= 1; break;
    case Start::bad_outer: m.outer_.check_ ^= 1; break;
    case Start::bad_keyed: m.keyed_.check_ ^= 1; break;
  }
  return m;
}

TEST(LibcrypthashHmacRefusals, EveryMisuseIsRefusedAndWritesNothing) {
  using M = crypthash_hmac_hasher *;
  using O = unsigned char *;
  const uint8_t key[4] = {1, 2, 3, 4};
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
      {"verify of NULL", Start::fresh, [&](M, O out) { return crypthash_hmac_verify(nullptr, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"verify against NULL", Start::fresh, [&](M m, O) { return crypthash_hmac_verify(m, nullptr, 64); }, CRYPTHASH_ERROR_NULL},
      {"verify of 63 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_verify(m, out, 63); }, CRYPTHASH_ERROR_LENGTH},
      {"verify of 65 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_verify(m, out, 65); }, CRYPTHASH_ERROR_LENGTH},
      {"verify of 0 bytes", Start::fresh, [&](M m, O out) { return crypthash_hmac_verify(m, out, 0); }, CRYPTHASH_ERROR_LENGTH},
      {"verify after final", Start::finished, [&](M m, O out) { return crypthash_hmac_verify(m, out, 64); }, CRYPTHASH_ERROR_FINISHED},
      {"reset of NULL", Start::fresh, [&](M, O) { return crypthash_hmac_reset(nullptr); }, CRYPTHASH_ERROR_NULL},
      {"wipe of NULL", Start::fresh, [&](M, O) { return crypthash_hmac_wipe(nullptr); }, CRYPTHASH_ERROR_NULL},
      {"one-shot of xof128", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_XOF128, key, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_MODE},
      {"one-shot past the last instance", Start::fresh, [&](M, O out) { return crypthash_hmac(static_cast<crypthash_instance>(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT), key, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_INSTANCE},
      {"one-shot with a NULL key", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, nullptr, 4, key, 4, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot from NULL", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, nullptr, 4, out, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot into NULL", Start::fresh, [&](M, O) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, key, 4, nullptr, 64); }, CRYPTHASH_ERROR_NULL},
      {"one-shot of 48 bytes from sponge512", Start::fresh, [&](M, O out) { return crypthash_hmac(CRYPTHASH_SPONGE512, key, 4, key, 4, out, 48); }, CRYPTHASH_ERROR_LENGTH},
  };
  for (const auto &c : cases) {
    crypthash_hmac_hasher m = start(c.start);
    const crypthash_hmac_hasher before = m;
    Bytes out(256, 0xA5);
    EXPECT_EQ(c.call(&m, out.data()), c.expected) << c.what;
    EXPECT_EQ(memcmp(&m, &before, sizeof m), 0) << c.what << ": the struct changed";
    EXPECT_EQ(to_hex(out), to_hex(Bytes(256, 0xA5))) << c.what << ": output written";
  }
}

// A struct that never went through init, or whose hashers were overwritten or belong to
// different instances, is refused by every call.
TEST(LibcrypthashHmacRefusals, UninitialisedOrCorrupted) {
  const std::pair<const char *, std::function<int(crypthash_hmac_hasher *, unsigned char *)>> calls[] = {
      {"update", [](crypthash_hmac_hasher *m, unsigned char *) { return crypthash_hmac_update(m, "x", 1); }},
      {"final", [](crypthash_hmac_hasher *m, unsigned char *out) { return crypthash_hmac_final(m, out, 64); }},
      {"verify", [](crypthash_hmac_hasher *m, unsigned char *out) { return crypthash_hmac_verify(m, out, 64); }},
      {"reset", [](crypthash_hmac_hasher *m, unsigned char *) { return crypthash_hmac_reset(m); }},
  };
  const std::pair<const char *, Start> starts[] = {
      {"zeroed", Start::zeroed},           {"garbage", Start::garbage},
      {"mixed", Start::mixed_instances},   {"inner check", Start::bad_inner},
      {"outer check", Start::bad_outer},   {"keyed check", Start::bad_keyed},
  };
  for (const auto &[start_name, s] : starts) {
    for (const auto &[call_name, call] : calls) {
      // An update goes to the inner hash alone; the others are checked by the calls that use them.
      if ((s == Start::bad_outer || s == Start::bad_keyed) && std::string(call_name) == "update") continue;
      crypthash_hmac_hasher m = start(s);
      const crypthash_hmac_hasher before = m;
      Bytes out(256, 0xA5);
      EXPECT_EQ(call(&m, out.data()), CRYPTHASH_ERROR_HASHER) << call_name << " on a struct " << start_name;
      EXPECT_EQ(memcmp(&m, &before, sizeof m), 0) << call_name << " on a struct " << start_name;
      EXPECT_EQ(to_hex(out), to_hex(Bytes(256, 0xA5))) << call_name << " on a struct " << start_name;
    }
  }
}

// The C++ interface: the same MACs, digest() leaves the MAC open, a copy clones, and a NULL key
// is an error of every call.
TEST(LibcrypthashHmacCpp, ValueTypeAndOneShot) {
  static_assert(HmacFsponge1024::kBlockSize == 120 && HmacFsponge1024::kDigestSize == 128);
  const Bytes key = random_bytes(300, 3);
  const std::string want = to_hex(reference_hmac(instance::fsponge1024, key, {'a', 'b', 'c'}));
  EXPECT_EQ(crypthash::to_hex(*crypthash::hmac<Fsponge1024>(key, "abc")), want);

  HmacFsponge1024 m(key);
  ASSERT_EQ(m.update("ab"), Error::ok);
  HmacFsponge1024 copy = m;
  ASSERT_EQ(m.update("c"), Error::ok);
  EXPECT_EQ(crypthash::to_hex(*m.digest()), want);
  EXPECT_EQ(crypthash::to_hex(*m.final()), want);
  EXPECT_EQ(m.final().error(), Error::finished);
  ASSERT_EQ(copy.update(std::string("c")), Error::ok);
  EXPECT_EQ(crypthash::to_hex(*copy.final()), want);

  // reset() after final() starts under the same key; verify() compares and ends the message.
  ASSERT_EQ(m.reset(), Error::ok);
  ASSERT_EQ(m.update("abc"), Error::ok);
  HmacFsponge1024::Digest mac = *crypthash::hmac<Fsponge1024>(key, "abc");
  EXPECT_EQ(m.verify(mac), Error::ok);
  EXPECT_EQ(m.verify(mac), Error::finished);
  ASSERT_EQ(m.reset(), Error::ok);
  mac[127] ^= 1;
  EXPECT_EQ(m.verify(mac), Error::mismatch);
  ASSERT_EQ(m.reset(), Error::ok);
  EXPECT_EQ(m.verify(mac.data(), 127), Error::length);
  m.wipe();
  EXPECT_EQ(m.reset(), Error::finished);
  EXPECT_EQ(m.update("x"), Error::finished);

  HmacSponge512 null_key(static_cast<const char *>(nullptr));
  EXPECT_EQ(null_key.update("x"), Error::null);
  EXPECT_EQ(null_key.final().error(), Error::null);
  EXPECT_EQ(null_key.verify(mac.data(), 64), Error::null);
  EXPECT_EQ(null_key.reset(), Error::null);
  EXPECT_EQ(crypthash::hmac<Sponge512>(static_cast<const char *>(nullptr), "x").error(), Error::null);
  EXPECT_STREQ(crypthash::message(Error::mismatch), crypthash_strerror(CRYPTHASH_ERROR_MISMATCH));
}

}  // namespace
}  // namespace crypthash::test
