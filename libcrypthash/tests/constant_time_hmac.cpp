// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Constant time of libcrypthash's HMAC, checked by memcheck on every kernel: the key, the
// message and the MAC that verify is given are marked undefined, so any branch or address that
// depends on them is reported. The lengths stay defined: they are public. Runs under valgrind only (ctest -L memcheck).
#include <string.h>

#include <valgrind/memcheck.h>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

class ConstantTimeHmac : public KernelTestUnderValgrind {};

TEST_P(ConstantTimeHmac, KeyAndMessageAreSecret) {
  const unsigned errors_before = VALGRIND_COUNT_ERRORS;
  for (const Instance *instance : {&instance::sponge384, &instance::sponge512, &instance::fsponge768,
                                   &instance::fsponge1024}) {
    const size_t rate = static_cast<size_t>(instance->rate), n = static_cast<size_t>(instance->digest);
    // A key that fits the block, and two that are hashed first; a message inside a block and one
    // across blocks.
    for (size_t key_bytes : {size_t{16}, rate + 1, size_t{300}}) {
      for (size_t message_bytes : {size_t{5}, 2 * rate + 3}) {
        const Bytes key = random_bytes(key_bytes, key_bytes), message = random_bytes(message_bytes, 9);
        Bytes want(n), one_shot(n), streamed(n);
        ASSERT_EQ(crypthash_hmac(id_of(*instance), key.data(), key.size(), message.data(), message.size(),
                                 want.data(), n), 0);

        Bytes secret_key = key, secret_message = message;
        VALGRIND_MAKE_MEM_UNDEFINED(secret_key.data(), secret_key.size());
        VALGRIND_MAKE_MEM_UNDEFINED(secret_message.data(), secret_message.size());
        EXPECT_EQ(crypthash_hmac(id_of(*instance), secret_key.data(), key.size(), secret_message.data(),
                                 message.size(), one_shot.data(), n), 0);
        crypthash_hmac_hasher m;
        EXPECT_EQ(crypthash_hmac_init(&m, id_of(*instance), secret_key.data(), key.size()), 0);
        EXPECT_EQ(crypthash_hmac_update(&m, secret_message.data(), 3), 0);
        EXPECT_EQ(crypthash_hmac_update(&m, secret_message.data() + 3, message.size() - 3), 0);
        EXPECT_EQ(crypthash_hmac_final(&m, streamed.data(), n), 0);
        // verify, against a secret MAC of its own and one that differs in the last byte; only
        // the verdict is made public.
        Bytes secret_mac = want, wrong_mac = want;
        wrong_mac[n - 1] ^= 1;
        VALGRIND_MAKE_MEM_UNDEFINED(secret_mac.data(), n);
        VALGRIND_MAKE_MEM_UNDEFINED(wrong_mac.data(), n);
        int verdict[2];
        for (int i = 0; i < 2; ++i) {
          EXPECT_EQ(crypthash_hmac_reset(&m), 0);
          EXPECT_EQ(crypthash_hmac_update(&m, secret_message.data(), message.size()), 0);
          verdict[i] = crypthash_hmac_verify(&m, (i == 0 ? secret_mac : wrong_mac).data(), n);
        }
        VALGRIND_MAKE_MEM_DEFINED(verdict, sizeof verdict);
        EXPECT_EQ(verdict[0], CRYPTHASH_OK) << instance->name << ", key " << key_bytes;
        EXPECT_EQ(verdict[1], CRYPTHASH_ERROR_MISMATCH) << instance->name << ", key " << key_bytes;
        crypthash_hmac_wipe(&m);
        // The MAC depends on the secret; it is compared here, not branched on in the library.
        VALGRIND_MAKE_MEM_DEFINED(one_shot.data(), n);
        VALGRIND_MAKE_MEM_DEFINED(streamed.data(), n);
        EXPECT_EQ(to_hex(one_shot), to_hex(want)) << instance->name << ", key " << key_bytes;
        EXPECT_EQ(to_hex(streamed), to_hex(want)) << instance->name << ", key " << key_bytes;
      }
    }
  }
  const unsigned errors = VALGRIND_COUNT_ERRORS - errors_before;
  EXPECT_EQ(errors, 0u) << errors << " branches or addresses depend on the key, the message or the MAC "
                        << "(see the valgrind report above)";
}

CRYPTHASH_KERNEL_SUITE(ConstantTimeHmac);

}  // namespace
}  // namespace crypthash::test
