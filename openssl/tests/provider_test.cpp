// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The crypthash provider through OpenSSL: `openssl dgst`, `openssl mac` and `openssl list` against
// the crypthash tool and libcrypthash, and the EVP calls from C (fetch, init, update, a copy taken
// mid-message, final, EVP_DigestFinalXOF, the MACs). Loading a provider by name switches off the
// default one, so every run loads both.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ctype.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/conf.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/provider.h>

#include "../../include/libcrypthash.h"
#include "../../product/test_vectors.h"

namespace {

using Bytes = std::vector<unsigned char>;

const std::string kModules = CRYPTHASH_OSSL_MODULE_DIR;
const std::string kTool = CRYPTHASH_TOOL;
const std::string kConfigDir = CRYPTHASH_SOURCE_DIR "/openssl";
const std::string kProviders = "-provider-path '" + kModules + "' -provider crypthash -provider default";

// The library's instances whose output keep() takes.
template <class Keep>
std::vector<const char *> names_where(Keep keep) {
  std::vector<const char *> names;
  for (int i = 0; crypthash_instance_name(static_cast<crypthash_instance>(i)) != nullptr; ++i) {
    const auto instance = static_cast<crypthash_instance>(i);
    if (keep(crypthash_extendable(instance) == 1, crypthash_digest_size(instance), crypthash_tree_chunk_size(instance) != 0)) {
      names.push_back(crypthash_instance_name(instance));
    }
  }
  return names;
}
// Offered by default (output of at most EVP_MAX_MD_SIZE bytes), only with long_digests, keyed,
// the tree instances.
const std::vector<const char *> kShortNames = names_where([](bool, size_t digest, bool) { return digest <= EVP_MAX_MD_SIZE; });
const std::vector<const char *> kLongNames = names_where([](bool, size_t digest, bool) { return digest > EVP_MAX_MD_SIZE; });
const std::vector<const char *> kFixedNames = names_where([](bool xof, size_t, bool) { return !xof; });
const std::vector<const char *> kTreeNames = names_where([](bool, size_t, bool tree) { return tree; });
constexpr size_t kChunk = CRYPTHASH_TREE_CHUNK;

crypthash_instance instance_of(const std::string &name) {
  return static_cast<crypthash_instance>(crypthash_instance_by_name(name.c_str()));
}

std::string hex(const unsigned char *p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}
std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }

Bytes random_bytes(size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  Bytes b(n);
  for (unsigned char &x : b) x = static_cast<unsigned char>(rng());
  return b;
}

Bytes libcrypthash_output(const std::string &name, const Bytes &message, size_t xof_bytes) {
  const crypthash_instance i = instance_of(name);
  const size_t n = crypthash_digest_size(i) != 0 ? crypthash_digest_size(i) : xof_bytes;
  Bytes out(n);
  EXPECT_EQ(crypthash_hash(i, message.data(), 8 * uint64_t{message.size()}, out.data(), 8 * uint64_t{n}), 0);
  return out;
}

// The openssl command is not instrumented: it cannot load the module of a sanitizer build, which
// needs the sanitizer's runtime. Those runs are left to the release build.
#ifdef CRYPTHASH_SANITIZED
#define SKIP_WITHOUT_PLAIN_MODULE() GTEST_SKIP() << "openssl cannot load an instrumented module"
#else
#define SKIP_WITHOUT_PLAIN_MODULE() (void)0
#endif

// What a shell command prints; the test fails if it does not exit with 0.
std::string run(const std::string &command) {
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

// The first word of every line: the digests of `openssl dgst -r` and of the tool alike.
std::vector<std::string> first_words(const std::string &text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    words.push_back(line.substr(0, line.find(' ')));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

// Message files of lengths on and beside the first block edges, and 1 MB.
class MessageFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/crypthash-provider-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = new std::string(dir);
  }
  static void TearDownTestSuite() {
    run("rm -rf '" + *dir_ + "'");
    delete dir_;
  }
  // The files for an instance of the given rate, as one argument list.
  static std::string files(size_t rate) {
    return files_of({0, 1, rate - 1, rate, rate + 1, 2 * rate - 1, 2 * rate, 2 * rate + 1, size_t{1} << 20});
  }
  // Files of the given lengths, file n holding random_bytes(n, n).
  static std::string files_of(const std::vector<size_t> &lengths) {
    std::string list;
    for (size_t length : lengths) {
      const std::string path = *dir_ + "/" + std::to_string(length);
      FILE *f = fopen(path.c_str(), "wb");
      const Bytes b = random_bytes(length, length);
      EXPECT_NE(f, nullptr);
      if (f == nullptr) continue;
      fwrite(b.data(), 1, b.size(), f);
      fclose(f);
      list += " '" + path + "'";
    }
    return list;
  }
  static std::string *dir_;
};
std::string *MessageFiles::dir_ = nullptr;

// Every registered digest, by default and with long_digests, equals the tool on every file.
TEST_F(MessageFiles, OpensslDgstEqualsTheTool) {
  SKIP_WITHOUT_PLAIN_MODULE();
  const std::string long_config = "OPENSSL_CONF='" + kConfigDir + "/crypthash-long.cnf' OPENSSL_MODULES='" + kModules + "' ";
  std::vector<std::pair<std::string, std::string>> runs;  // name, how openssl is run
  for (const char *name : kShortNames) {
    // The tree instances are compared with libcrypthash (TreesEqualLibcrypthash).
    if (crypthash_tree_chunk_size(instance_of(name)) == 0) runs.emplace_back(name, "openssl dgst " + kProviders);
  }
  for (const char *name : kLongNames) runs.emplace_back(name, long_config + "openssl dgst");
  for (const auto &[name, openssl] : runs) {
    const std::string list = files(crypthash_block_size(instance_of(name)));
    const std::vector<std::string> want = first_words(run("'" + kTool + "' -a " + name + list));
    EXPECT_EQ(first_words(run(openssl + " -r -" + name + list)), want) << name;
    ASSERT_EQ(want.size(), 9u);
  }
}

// -xoflen N gives the tool's -l 8N, on and beside the default and the block lengths.
TEST_F(MessageFiles, XoflenEqualsTheToolsLength) {
  SKIP_WITHOUT_PLAIN_MODULE();
  for (const char *name : {"xof128", "xof160"}) {
    const std::string list = files(crypthash_block_size(instance_of(name)));
    for (int bytes : {1, 63, 64, 65, 127, 128, 129, 160, 161, 1000}) {
      EXPECT_EQ(first_words(run("openssl dgst " + kProviders + " -r -" + name + " -xoflen " + std::to_string(bytes) + list)),
                first_words(run("'" + kTool + "' -a " + name + " -l " + std::to_string(8 * bytes) + list)))
          << name << ", " << bytes << " bytes";
    }
  }
}

// The tree instances through `openssl dgst`, by default and with -xoflen, equal libcrypthash's
// one-shot on files about the chunk's edges.
TEST_F(MessageFiles, TreesEqualLibcrypthash) {
  SKIP_WITHOUT_PLAIN_MODULE();
  const std::vector<size_t> lengths = {0, 1, kChunk - 1, kChunk, kChunk + 1, 4 * kChunk, 4 * kChunk + 1, 5 * kChunk + 17};
  const std::string list = files_of(lengths);
  for (const char *name : kTreeNames) {
    for (size_t bytes : {size_t{0}, size_t{1}, size_t{65}, size_t{300}}) {
      std::vector<std::string> want;
      for (size_t length : lengths) want.push_back(hex(libcrypthash_output(name, random_bytes(length, length), bytes ? bytes : 64)));
      const std::string xoflen = bytes ? " -xoflen " + std::to_string(bytes) : "";
      EXPECT_EQ(first_words(run("openssl dgst " + kProviders + " -r -" + name + xoflen + list)), want)
          << name << ", " << bytes << " bytes";
    }
  }
}

TEST(OpensslList, ShowsTheNames) {
  SKIP_WITHOUT_PLAIN_MODULE();
  const std::string digests = run("openssl list -digest-algorithms " + kProviders);
  for (const char *name : kShortNames) EXPECT_NE(digests.find(std::string(name) + " @ crypthash"), std::string::npos) << name;
  for (const char *name : kLongNames) EXPECT_EQ(digests.find(name), std::string::npos) << name << " offered by default";
  EXPECT_NE(run("openssl list -mac-algorithms " + kProviders).find("CRYPTHASH-HMAC @ crypthash"), std::string::npos);
  const std::string with_long = run("OPENSSL_CONF='" + kConfigDir + "/crypthash-long.cnf' OPENSSL_MODULES='" + kModules +
                                    "' openssl list -digest-algorithms");
  for (const char *name : kLongNames) EXPECT_NE(with_long.find(std::string(name) + " @ crypthash"), std::string::npos) << name;
}

// The key or message of the HMAC test vectors: byte i = i mod 251.
Bytes vector_bytes(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

// The MAC of product/test_vectors.json (computed outside libcrypthash) for the key and message.
Bytes vector_mac(const char *digest, const Bytes &key, const Bytes &message) {
  const crypthash::test_vectors::Hmac *v = crypthash::test_vectors::find_hmac(digest, key.data(), key.size(), message.data(), message.size());
  EXPECT_NE(v, nullptr) << "no test vector of " << digest << " with a key of " << key.size() << " bytes and a message of "
                        << message.size();
  return v != nullptr ? crypthash::test_vectors::from_hex(v->mac) : Bytes();
}

// `openssl mac` with the provider's MAC, and `openssl dgst -hmac` (OpenSSL's own HMAC, which takes
// sponge512 alone of the family), equal the HMAC test vectors.
TEST(OpensslCli, MacsEqualLibcrypthash) {
  SKIP_WITHOUT_PLAIN_MODULE();
  char path[] = "/tmp/crypthash-mac-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const Bytes message = vector_bytes(1000);
  ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
  close(fd);
  for (const char *name : kFixedNames) {
    for (size_t key_bytes : {size_t{16}, size_t{300}}) {
      const Bytes key = vector_bytes(key_bytes);
      const Bytes want = vector_mac(name, key, message);
      std::string got = run("openssl mac " + kProviders + " -macopt digest:" + name + " -macopt hexkey:" + hex(key) +
                            " -in '" + path + "' CRYPTHASH-HMAC");
      for (char &c : got) c = static_cast<char>(tolower(c));
      EXPECT_EQ(first_words(got).at(0), hex(want)) << name << ", key " << key_bytes;
    }
  }
  const Bytes want = vector_mac("sponge512", {'k', 'e', 'y'}, message);
  EXPECT_EQ(run("openssl dgst " + kProviders + " -r -sponge512 -hmac key '" + std::string(path) + "'").substr(0, 128),
            hex(want));
  unlink(path);
}

// The module exports OSSL_provider_init alone and needs libcrypto and libc only: libcrypthash is
// inside it, its names hidden.
TEST(ProviderModule, ExportsAndNeeded) {
  const std::string module = kModules + "/crypthash.so";
  const std::string exported = run("nm -D --defined-only '" + module + "' | awk '{print $NF}'");
  EXPECT_EQ(exported, "OSSL_provider_init\n");
  std::string needed = run("readelf -d '" + module + "' | sed -n 's/.*(NEEDED).*\\[\\(.*\\)\\]/\\1/p' | sort");
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "a sanitizer build needs the sanitizer runtime";
#endif
  EXPECT_EQ(needed, "libc.so.6\nlibcrypto.so.3\n");
}

// OPENSSL_CONF replaces the file OpenSSL reads by default, so the example configurations include
// it: every value that file sets, each of them sets alike.
TEST(ExampleConfigurations, KeepTheSystemSettings) {
  // What OpenSSL reads without OPENSSL_CONF (which the tests set to /dev/null).
  const std::string system_file = std::string(OPENSSL_info(OPENSSL_INFO_CONFIG_DIR)) + "/openssl.cnf";
  if (access(system_file.c_str(), R_OK) != 0) GTEST_SKIP() << "no system configuration " << system_file;
  CONF *system = NCONF_new(nullptr);
  ASSERT_GT(NCONF_load(system, system_file.c_str(), nullptr), 0) << system_file;
  STACK_OF(OPENSSL_CSTRING) *sections = NCONF_get_section_names(system);
  for (const char *config : {"crypthash.cnf", "crypthash-long.cnf"}) {
    CONF *ours = NCONF_new(nullptr);
    ASSERT_GT(NCONF_load(ours, (kConfigDir + "/" + config).c_str(), nullptr), 0) << config;
    size_t compared = 0, differ = 0;
    std::string first_differ;
    for (int i = 0; i < sk_OPENSSL_CSTRING_num(sections); ++i) {
      const char *section = sk_OPENSSL_CSTRING_value(sections, i);
      STACK_OF(CONF_VALUE) *values = NCONF_get_section(system, section);
      for (int k = 0; k < sk_CONF_VALUE_num(values); ++k) {
        const CONF_VALUE *v = sk_CONF_VALUE_value(values, k);
        const char *got = NCONF_get_string(ours, section, v->name);
        ++compared;
        if (got != nullptr && strcmp(got, v->value) == 0) continue;
        if (differ++ == 0) first_differ = std::string("[") + section + "] " + v->name + " = " + v->value;
      }
    }
    EXPECT_GT(compared, 0u) << "nothing read from " << system_file;
    EXPECT_EQ(differ, 0u) << config << " lacks or changes " << differ << " of the " << compared << " values of "
                          << system_file << ", the first " << first_differ;
    NCONF_free(ours);
  }
  ERR_clear_error();
  sk_OPENSSL_CSTRING_free(sections);
  NCONF_free(system);
}

// ---- EVP from C ---------------------------------------------------------------------------------

// A library context with the provider and the default one, and optionally a configuration file.
class Evp : public ::testing::Test {
 protected:
  void SetUp() override { ctx_ = context(nullptr); }
  void TearDown() override { release(ctx_); }

  struct Context {
    OSSL_LIB_CTX *lib = nullptr;
    OSSL_PROVIDER *crypthash = nullptr, *base = nullptr;
  };
  static Context context(const char *config) {
    Context c;
    c.lib = OSSL_LIB_CTX_new();
    EXPECT_TRUE(OSSL_PROVIDER_set_default_search_path(c.lib, kModules.c_str()));
    if (config != nullptr) {
      EXPECT_TRUE(OSSL_LIB_CTX_load_config(c.lib, (kConfigDir + "/" + config).c_str())) << config;
    } else {
      c.crypthash = OSSL_PROVIDER_load(c.lib, "crypthash");
      c.base = OSSL_PROVIDER_load(c.lib, "default");
      EXPECT_NE(c.crypthash, nullptr);
      EXPECT_NE(c.base, nullptr);
    }
    return c;
  }
  static void release(Context &c) {
    if (c.crypthash != nullptr) OSSL_PROVIDER_unload(c.crypthash);
    if (c.base != nullptr) OSSL_PROVIDER_unload(c.base);
    OSSL_LIB_CTX_free(c.lib);
  }
  Context ctx_;
};

// Fetch, the sizes, init/update, a copy taken mid-message that finishes on its own, final; for
// extendable output EVP_DigestFinalXOF of several lengths.
TEST_F(Evp, DigestsEqualLibcrypthash) {
  for (const char *name : kShortNames) {
    SCOPED_TRACE(name);
    const crypthash_instance i = instance_of(name);
    const bool xof = crypthash_digest_size(i) == 0;
    EVP_MD *md = EVP_MD_fetch(ctx_.lib, name, nullptr);
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(EVP_MD_get_block_size(md), static_cast<int>(crypthash_block_size(i)));
    EXPECT_EQ(EVP_MD_get_size(md), xof ? 64 : static_cast<int>(crypthash_digest_size(i)));
    EXPECT_EQ((EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF) != 0, xof);

    const size_t rate = crypthash_block_size(i);
    const Bytes a = random_bytes(3 * rate + 7, 1), b = random_bytes(rate + 2, 2);
    EVP_MD_CTX *c = EVP_MD_CTX_new(), *copy = EVP_MD_CTX_new();
    ASSERT_TRUE(EVP_DigestInit_ex2(c, md, nullptr));
    ASSERT_TRUE(EVP_DigestUpdate(c, a.data(), rate + 5));
    ASSERT_TRUE(EVP_MD_CTX_copy_ex(copy, c));
    ASSERT_TRUE(EVP_DigestUpdate(c, a.data() + rate + 5, a.size() - rate - 5));
    ASSERT_TRUE(EVP_DigestUpdate(copy, b.data(), b.size()));
    Bytes prefix_b(a.begin(), a.begin() + rate + 5);
    prefix_b.insert(prefix_b.end(), b.begin(), b.end());
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    ASSERT_TRUE(EVP_DigestFinal_ex(c, out.data(), &n));
    EXPECT_EQ(hex(out.data(), n), hex(libcrypthash_output(name, a, 64))) << "the original";
    ASSERT_TRUE(EVP_DigestFinal_ex(copy, out.data(), &n));
    EXPECT_EQ(hex(out.data(), n), hex(libcrypthash_output(name, prefix_b, 64))) << "the copy";

    if (xof) {
      for (size_t bytes : {size_t{1}, size_t{64}, rate - 1, rate, rate + 1, 5 * rate + 3}) {
        Bytes stream(bytes);
        ASSERT_TRUE(EVP_DigestInit_ex2(c, md, nullptr));
        ASSERT_TRUE(EVP_DigestUpdate(c, a.data(), a.size()));
        ASSERT_TRUE(EVP_DigestFinalXOF(c, stream.data(), bytes)) << bytes;
        EXPECT_EQ(hex(stream), hex(libcrypthash_output(name, a, bytes))) << bytes << " bytes";
      }
    }
    EVP_MD_CTX_free(c);
    EVP_MD_CTX_free(copy);
    EVP_MD_free(md);
  }
}

// A tree digest streamed across chunks, copied midway, finished at several lengths.
TEST_F(Evp, TreesAcrossChunks) {
  const Bytes m = random_bytes(5 * kChunk + 17, 5);
  const size_t cut = 2 * kChunk + 3;
  for (const char *name : kTreeNames) {
    SCOPED_TRACE(name);
    EVP_MD *md = EVP_MD_fetch(ctx_.lib, name, nullptr);
    ASSERT_NE(md, nullptr);
    EXPECT_EQ(EVP_MD_get_block_size(md), static_cast<int>(crypthash_block_size(instance_of(name))));
    EXPECT_NE(EVP_MD_get_flags(md) & EVP_MD_FLAG_XOF, 0u);
    EVP_MD_CTX *c = EVP_MD_CTX_new(), *copy = EVP_MD_CTX_new();
    ASSERT_TRUE(EVP_DigestInit_ex2(c, md, nullptr));
    ASSERT_TRUE(EVP_DigestUpdate(c, m.data(), kChunk - 1));
    ASSERT_TRUE(EVP_DigestUpdate(c, m.data() + kChunk - 1, cut - (kChunk - 1)));
    ASSERT_TRUE(EVP_MD_CTX_copy_ex(copy, c));
    ASSERT_TRUE(EVP_DigestUpdate(c, m.data() + cut, m.size() - cut));
    Bytes out(300);
    ASSERT_TRUE(EVP_DigestFinalXOF(c, out.data(), out.size()));
    EXPECT_EQ(hex(out), hex(libcrypthash_output(name, m, out.size()))) << "the original";
    unsigned int n = 0;
    ASSERT_TRUE(EVP_DigestFinal_ex(copy, out.data(), &n));
    EXPECT_EQ(hex(out.data(), n), hex(libcrypthash_output(name, Bytes(m.begin(), m.begin() + cut), 64))) << "the copy";
    EVP_MD_CTX_free(c);
    EVP_MD_CTX_free(copy);
    EVP_MD_free(md);
  }
}

// xoflen is refused on a fixed-output digest; an output longer than the caller's buffer is refused
// rather than written; an xoflen of 0 is refused at init, and after EVP_MD_CTX_set_params by
// every final but a zero-length EVP_DigestFinalXOF.
TEST_F(Evp, XoflenRefusals) {
  size_t length = 100, zero = 0;
  const OSSL_PARAM set[] = {OSSL_PARAM_construct_size_t(OSSL_DIGEST_PARAM_XOFLEN, &length), OSSL_PARAM_END};
  const OSSL_PARAM set_zero[] = {OSSL_PARAM_construct_size_t(OSSL_DIGEST_PARAM_XOFLEN, &zero), OSSL_PARAM_END};
  EVP_MD *fixed = EVP_MD_fetch(ctx_.lib, "sponge512", nullptr), *xof = EVP_MD_fetch(ctx_.lib, "xof128", nullptr);
  ASSERT_NE(fixed, nullptr);
  ASSERT_NE(xof, nullptr);
  EVP_MD_CTX *c = EVP_MD_CTX_new();
  ASSERT_TRUE(EVP_DigestInit_ex2(c, fixed, nullptr));
  EXPECT_FALSE(EVP_MD_CTX_set_params(c, set)) << "xoflen on sponge512";
  const Bytes untouched(200, 0xA5);
  Bytes out = untouched;
  EXPECT_FALSE(EVP_DigestFinalXOF(c, out.data(), 100)) << "EVP_DigestFinalXOF on sponge512";

  ASSERT_TRUE(EVP_DigestInit_ex2(c, xof, set));
  unsigned int n = 0;
  EXPECT_FALSE(EVP_DigestFinal_ex(c, out.data(), &n)) << "100 bytes asked into EVP_MD_get_size's 64";

  ERR_set_mark();
  EXPECT_FALSE(EVP_DigestInit_ex2(c, xof, set_zero)) << "init with xoflen 0";
  ERR_pop_to_mark();
  ASSERT_TRUE(EVP_DigestInit_ex2(c, xof, nullptr));
  ASSERT_TRUE(EVP_MD_CTX_set_params(c, set_zero));
  EXPECT_FALSE(EVP_DigestFinal_ex(c, out.data(), &n)) << "EVP_DigestFinal_ex after xoflen 0";
  EXPECT_EQ(hex(out), hex(untouched)) << "output written";
  EVP_MD_CTX_free(c);
  EVP_MD_free(fixed);
  EVP_MD_free(xof);
}

// A final is taken once per init: a second EVP_DigestFinal_ex or EVP_DigestFinalXOF is refused
// and writes nothing, on fixed and extendable output alike (a zero-length EVP_DigestFinalXOF, as
// hashlib's digest(0), is a final too); a new init starts over.
TEST_F(Evp, OneFinalPerInit) {
  const Bytes message = random_bytes(300, 8), untouched(200, 0x5A);
  for (const char *name : kShortNames) {
    const bool xof = crypthash_digest_size(instance_of(name)) == 0;
    EVP_MD *md = EVP_MD_fetch(ctx_.lib, name, nullptr);
    ASSERT_NE(md, nullptr) << name;
    EVP_MD_CTX *c = EVP_MD_CTX_new();
    // How the first final is taken: EVP_DigestFinal_ex, or for extendable output
    // EVP_DigestFinalXOF of 0 bytes; every second final is refused.
    for (size_t first_bytes : xof ? std::vector<size_t>{64, 0} : std::vector<size_t>{64}) {
      SCOPED_TRACE(std::string(name) + ", first final of " + std::to_string(first_bytes) + " bytes");
      ASSERT_TRUE(EVP_DigestInit_ex2(c, md, nullptr));
      ASSERT_TRUE(EVP_DigestUpdate(c, message.data(), message.size()));
      Bytes out = untouched;
      unsigned int n = 0;
      if (first_bytes == 0) {
        ASSERT_TRUE(EVP_DigestFinalXOF(c, out.data(), 0));
        EXPECT_EQ(hex(out), hex(untouched)) << "0 bytes asked, some written";
      } else {
        ASSERT_TRUE(EVP_DigestFinal_ex(c, out.data(), &n));
        EXPECT_EQ(hex(out.data(), n), hex(libcrypthash_output(name, message, 64)));
      }
      out = untouched;
      ERR_set_mark();
      EXPECT_FALSE(EVP_DigestFinal_ex(c, out.data(), &n)) << "a second EVP_DigestFinal_ex";
      if (xof) {
        EXPECT_FALSE(EVP_DigestFinalXOF(c, out.data(), 10)) << "a second EVP_DigestFinalXOF";
      }
      ERR_pop_to_mark();
      EXPECT_EQ(hex(out), hex(untouched)) << "output written by a refused final";
    }
    ASSERT_TRUE(EVP_DigestInit_ex2(c, md, nullptr));
    ASSERT_TRUE(EVP_DigestUpdate(c, message.data(), 7));
    Bytes out(64);
    unsigned int n = 0;
    ASSERT_TRUE(EVP_DigestFinal_ex(c, out.data(), &n));
    EXPECT_EQ(hex(out.data(), n), hex(libcrypthash_output(name, Bytes(message.begin(), message.begin() + 7), 64)))
        << name << " after a new init";
    EVP_MD_CTX_free(c);
    EVP_MD_free(md);
  }
}

// fsponge768 and fsponge1024 only where the configuration asks for them.
TEST_F(Evp, LongDigestsOnlyWhenConfigured) {
  for (const char *name : kLongNames) {
    ERR_set_mark();
    EXPECT_EQ(EVP_MD_fetch(ctx_.lib, name, nullptr), nullptr) << name << " without the configuration";
    ERR_pop_to_mark();
  }
  Context configured = context("crypthash-long.cnf");
  for (const char *name : kLongNames) {
    EVP_MD *md = EVP_MD_fetch(configured.lib, name, nullptr);
    ASSERT_NE(md, nullptr) << name;
    const Bytes message = random_bytes(500, 4);
    Bytes out(128);
    unsigned int n = 0;
    ASSERT_TRUE(EVP_Digest(message.data(), message.size(), out.data(), &n, md, nullptr));
    out.resize(n);
    EXPECT_EQ(hex(out), hex(libcrypthash_output(name, message, 0))) << name;
    EVP_MD_free(md);
  }
  release(configured);
}

Bytes evp_mac(OSSL_LIB_CTX *lib, const char *mac_name, const char *digest, const Bytes &key, const Bytes &message,
              bool *refused = nullptr) {
  EVP_MAC *mac = EVP_MAC_fetch(lib, mac_name, nullptr);
  EXPECT_NE(mac, nullptr) << mac_name;
  if (mac == nullptr) return {};
  EVP_MAC_CTX *c = EVP_MAC_CTX_new(mac);
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>(digest), 0),
                               OSSL_PARAM_END};
  Bytes out(256);
  size_t n = 0;
  // A NULL key means "the key of the last init": an empty key is given as a pointer to nothing.
  static const unsigned char kEmpty = 0;
  const bool ok = EVP_MAC_init(c, key.empty() ? &kEmpty : key.data(), key.size(), params) && EVP_MAC_update(c, message.data(), message.size()) &&
                  EVP_MAC_final(c, out.data(), &n, out.size());
  if (refused != nullptr) *refused = !ok;
  EXPECT_TRUE(ok || refused != nullptr) << mac_name << " over " << digest;
  EVP_MAC_CTX_free(c);
  EVP_MAC_free(mac);
  out.resize(ok ? n : 0);
  return out;
}

// The expected MAC: the HMAC test vector of the key and message (computed outside libcrypthash).
Bytes libcrypthash_hmac(const char *digest, const Bytes &key, const Bytes &message) {
  return vector_mac(digest, key, message);
}

// The provider's MAC on all four fixed-output instances and key lengths about the block; OpenSSL's
// HMAC over the provider's sponge512 gives the same; it refuses the rest of the family.
TEST_F(Evp, MacsEqualLibcrypthash) {
  for (const char *digest : kFixedNames) {
    const size_t rate = crypthash_block_size(instance_of(digest));
    for (size_t key_bytes : {size_t{0}, size_t{16}, rate - 1, rate, rate + 1, size_t{300}}) {
      const Bytes key = vector_bytes(key_bytes), message = vector_bytes(2 * rate + 9);
      EXPECT_EQ(hex(evp_mac(ctx_.lib, "CRYPTHASH-HMAC", digest, key, message)), hex(libcrypthash_hmac(digest, key, message)))
          << digest << ", key " << key_bytes;
      if (key_bytes == 16) {  // names in any case, as OpenSSL's own HMAC fetches them
        std::string upper = digest;
        for (char &ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(hex(evp_mac(ctx_.lib, "CRYPTHASH-HMAC", upper.c_str(), key, message)),
                  hex(libcrypthash_hmac(digest, key, message))) << upper;
      }
      if (std::string(digest) == "sponge512") {
        EXPECT_EQ(hex(evp_mac(ctx_.lib, "HMAC", digest, key, message)), hex(libcrypthash_hmac(digest, key, message)))
            << "OpenSSL's HMAC, key " << key_bytes;
      }
    }
  }
  for (const char *digest : {"sponge384", "xof128", "xof160", "tree128", "tree160"}) {
    bool refused = false;
    evp_mac(ctx_.lib, "HMAC", digest, {1, 2, 3}, {4}, &refused);
    EXPECT_TRUE(refused) << "OpenSSL's HMAC over " << digest;
  }
  for (const char *digest : {"xof128", "tree128", "tree160", "sha256", "nonesuch"}) {
    bool refused = false;
    evp_mac(ctx_.lib, "CRYPTHASH-HMAC", digest, {1, 2, 3}, {4}, &refused);
    EXPECT_TRUE(refused) << "CRYPTHASH-HMAC over " << digest;
  }
}

// A MAC context copied mid-message finishes on its own; init without a key uses the last one; an
// output buffer shorter than the MAC is refused.
TEST_F(Evp, MacContextCopyAndReinit) {
  const Bytes key = vector_bytes(300), a = vector_bytes(400);
  EVP_MAC *mac = EVP_MAC_fetch(ctx_.lib, "CRYPTHASH-HMAC", nullptr);
  ASSERT_NE(mac, nullptr);
  EVP_MAC_CTX *c = EVP_MAC_CTX_new(mac);
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char *>("fsponge1024"), 0),
                               OSSL_PARAM_END};
  ASSERT_TRUE(EVP_MAC_init(c, key.data(), key.size(), params));
  EXPECT_EQ(EVP_MAC_CTX_get_mac_size(c), 128u);
  ASSERT_TRUE(EVP_MAC_update(c, a.data(), 150));
  EVP_MAC_CTX *copy = EVP_MAC_CTX_dup(c);
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(EVP_MAC_update(c, a.data() + 150, 250));
  Bytes out(128);
  size_t n = 0;
  EXPECT_FALSE(EVP_MAC_final(c, out.data(), &n, 127)) << "a buffer of 127 bytes";
  ASSERT_TRUE(EVP_MAC_final(c, out.data(), &n, out.size()));
  EXPECT_EQ(hex(out), hex(libcrypthash_hmac("fsponge1024", key, a)));
  ASSERT_TRUE(EVP_MAC_final(copy, out.data(), &n, out.size()));
  EXPECT_EQ(hex(out), hex(libcrypthash_hmac("fsponge1024", key, Bytes(a.begin(), a.begin() + 150))));
  ASSERT_TRUE(EVP_MAC_init(c, nullptr, 0, nullptr));
  ASSERT_TRUE(EVP_MAC_update(c, a.data(), 10));
  ASSERT_TRUE(EVP_MAC_final(c, out.data(), &n, out.size()));
  EXPECT_EQ(hex(out), hex(libcrypthash_hmac("fsponge1024", key, Bytes(a.begin(), a.begin() + 10)))) << "the same key again";
  EVP_MAC_CTX_free(c);
  EVP_MAC_CTX_free(copy);
  EVP_MAC_free(mac);
}

}  // namespace
