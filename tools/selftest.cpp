#include "selftest.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <utility>

#include "digest_lines.h"
#include "libcrypthash.h"
#include "loaded_library.h"

namespace crypthash::tool {

namespace {

using Bytes = std::vector<unsigned char>;
using namespace crypthash::instance;

enum class Msg { empty, abc, counter, zeros, ones };

// The message of a case: "abc", byte i = i mod 256, all zero, or all 0xFF; always
// ceil(databitlen / 8) bytes.
Bytes message(Msg kind, uint64_t databitlen) {
  const size_t n = static_cast<size_t>((databitlen + 7) / 8);
  Bytes m(n, kind == Msg::ones ? 0xFF : 0);
  if (kind == Msg::abc) m = {0x61, 0x62, 0x63};
  if (kind == Msg::counter) {
    for (size_t i = 0; i < n; ++i) m[i] = static_cast<unsigned char>(i);
  }
  return m;
}

// `hex` is expected at byte `at` of the output, counted from the end when negative.
// hashbitlen 0 means the instance's digest length.
struct KnownAnswer {
  const Instance *instance;
  Msg msg;
  uint64_t databitlen;
  int hashbitlen;
  long at;
  const char *hex;
};

const KnownAnswer kKnownAnswers[] = {
    {&sponge384, Msg::empty, 0, 0, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f9d9320b879ca961c661ab00662c881fe"},
    {&sponge384, Msg::abc, 24, 0, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1da81e938795a675a409083fce63f2eb1f"},
    {&sponge384, Msg::counter, 1597, 0, 0, "bee25328ee38beb63ef6781ecc98f967f29acba309b659ac109e99424cceca949851ba9d6f66129f2971a68185d1c398"},
    {&sponge384, Msg::counter, 1600, 0, 0, "b77b777b94ce8efb75a82e748d6aad20"},
    {&sponge384, Msg::ones, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},

    {&sponge512, Msg::empty, 0, 0, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f9d9320b879ca961c661ab00662c881fe25d6b5b0cdc1546f312d94c4582299c1"},
    {&sponge512, Msg::abc, 24, 0, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1da81e938795a675a409083fce63f2eb1f69444aab68ec23d14f909ef4ce1b9b63"},
    {&sponge512, Msg::counter, 1597, 0, 0, "c26a10939999e046f30f19c49349ece35957590f2d8f7f20788cb830cafc0072db2990e42cec4f9d5fdf14521e5b7a030503da199014d3fc372c62748b9d6ee9"},
    {&sponge512, Msg::counter, 1600, 0, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},
    {&sponge512, Msg::ones, 1, 0, 0, "ea5d16acff4598997d3a7182c4ab395f"},

    {&fsponge768, Msg::empty, 0, 0, 0, "81d680f5a57317f65ea5e9f9048a4e8087c43d240be928a4f9bc823793b02f4875407241a5fb0ac7b87780f5d691fcb5350233d28737df24da9e3284f6e7a725a396392453b226fc7350da90fc4fac93b180f835c4f68b7e362224f65a213279"},
    {&fsponge768, Msg::abc, 24, 0, 0, "c9439906eed996930e373ae2f347ef1dd7d7aa47b58c5489eec79db6153f2902b1a8531fc095e25b9faa6f181079f88dcce01064eda1de4fb47ccf0edd4d9debe5121ea8777c84b02a4bd45a72dc094742056c55212af26af5f4037ace0f728c"},
    {&fsponge768, Msg::counter, 1597, 0, 0, "127eb26c5d933b9d8110d72017c32f7d3bcee8e2ea0c033be175c47d1a482ad70f0cadf755d9e909cf9679cac13691cda12932f82be93d898e752431e86e25ef84b69bfc25390ea2410e0c308168c89f43ae50b66556ce034f09eae1516217a0"},
    {&fsponge768, Msg::counter, 1600, 0, 0, "6b0db1cec49c0675358968834d1b8403"},
    {&fsponge768, Msg::ones, 1, 0, 0, "7568236490dcaf65ad4324db507d0355"},
    {&fsponge768, Msg::zeros, 1216, 0, 0, "119f8f61085c5c23920b5164b4d52c80"},

    {&fsponge1024, Msg::empty, 0, 0, 0, "31289a38e3b00641eb338f3230d5d23b6bf28f10417369c2b4de5614e5aba88bb3f20d4a49861d246fdf2d593a9ef363c29661fffaa0f4d38a61e04fc190ca85ae4cdc7630fa4a912f3261fb2e3e0b394984bf81f0bbc0eeea95bc1c32e30a09a6244face2cac860f4bdcc08bb180947ec5834f5eff3ca0d58739f6b47c70d40"},
    {&fsponge1024, Msg::abc, 24, 0, 0, "babba4881f04c576bfaee889a42f95881d32a4bd14b75945da02711ca67589e973acc44871685306cc86427dc620590b2b09c2786f9b32c9ff3bf733f7f2ffcf85fe25ec699653503bf5cc28672083831311c2be239e80b0e410c223f0e3b660d1f4cd382a397f54573d385dfa11b6a0e58beb660b6cc48b2c0db50743731986"},
    {&fsponge1024, Msg::counter, 1597, 0, 0, "7d6d256f2a25cf31f18ec5e6cbfe835cdd3bb1b3f3c616194b74a5e7a89c3af64413f380b8ad456da1515fc7c65cfaf6f292358358fa432234c86b2eeef83ab3621bd37500b506ee5778a7ff64030a52e14d087abc2adc130562feed91db7512e762b078faa3fc0ea9d5ad4e120e61e5af7962d6584eebfaf8fca5b4fd4079da"},
    {&fsponge1024, Msg::counter, 1600, 0, 0, "b44fd21ce28efba3fadbb356cf8a7517"},
    {&fsponge1024, Msg::ones, 1, 0, 0, "a0c41c7dfae31354f75a09e69e55ece6"},
    {&fsponge1024, Msg::zeros, 960, 0, 0, "3d957ec4f77140d7e6418632ba47a4ab"},

    {&xof128, Msg::abc, 24, 1, 0, "80"},
    {&xof128, Msg::abc, 24, 9, 0, "f380"},
    {&xof128, Msg::abc, 24, 256, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&xof128, Msg::empty, 0, 256, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&xof128, Msg::abc, 24, 1028, -17, "651a8294525c1fcb4d140e8b877af0c7c0"},
    {&xof128, Msg::abc, 24, 3072, 256, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&xof128, Msg::counter, 1600, 256, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},

    {&xof160, Msg::abc, 24, 1, 0, "80"},
    {&xof160, Msg::abc, 24, 9, 0, "f380"},
    {&xof160, Msg::abc, 24, 256, 0, "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&xof160, Msg::empty, 0, 256, 0, "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&xof160, Msg::abc, 24, 1284, -17, "757d5c2c9f6ec5dbd9825fcb0054ec11c0"},
    {&xof160, Msg::abc, 24, 3840, 320, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&xof160, Msg::counter, 1600, 256, 0, "b77b777b94ce8efb75a82e748d6aad20"},
};

constexpr int kRandomMessages = 32;
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

size_t output_bytes(const Instance &instance, int hashbitlen) {
  return instance.fixed_output() ? static_cast<size_t>(instance.digest)
                                 : (static_cast<size_t>(hashbitlen) + 7) / 8;
}

// One call with guard bytes on both sides of the digest; `intact` tells whether the library
// wrote only the digest bytes.
struct Call {
  int result;
  Bytes out;
  bool intact;
};

Call call(CryptHashFn hash, int hashbitlen, const unsigned char *data, uint64_t databitlen,
          size_t n) {
  Bytes buffer(kGuard + n + kGuard, kGuardByte);
  Call c;
  c.result = hash(hashbitlen, data, databitlen, buffer.data() + kGuard);
  c.out.assign(buffer.begin() + kGuard, buffer.begin() + kGuard + n);
  c.intact = true;
  for (size_t i = 0; i < buffer.size(); ++i) {
    if ((i < kGuard || i >= kGuard + n) && buffer[i] != kGuardByte) c.intact = false;
  }
  return c;
}

std::string describe(uint64_t databitlen, int hashbitlen) {
  return "databitlen " + std::to_string(databitlen) + ", hashbitlen " + std::to_string(hashbitlen);
}

// Runs the known answers of the library's instance; returns how many, or sets `failure`.
int known_answers(const LibraryInfo &info, CryptHashFn hash, std::string &failure) {
  int count = 0;
  for (const KnownAnswer &k : kKnownAnswers) {
    if (k.instance != info.instance) continue;
    ++count;
    const int hashbitlen = k.hashbitlen ? k.hashbitlen : 8 * info.instance->digest;
    const Bytes msg = message(k.msg, k.databitlen);
    const size_t n = output_bytes(*info.instance, hashbitlen);
    const Call c = call(hash, hashbitlen, msg.data(), k.databitlen, n);
    const size_t want = strlen(k.hex) / 2;
    const size_t at = k.at >= 0 ? static_cast<size_t>(k.at) : n - static_cast<size_t>(-k.at);
    const std::string what = "known answer " + std::to_string(count) + " (" +
                             describe(k.databitlen, hashbitlen) + ")";
    if (c.result != 0) {
      failure = what + ": result " + std::to_string(c.result);
    } else if (!c.intact) {
      failure = what + ": wrote outside the digest";
    } else if (to_hex(c.out.data() + at, want) != k.hex) {
      failure = what + ": got " + to_hex(c.out.data() + at, want) + ", want " + k.hex;
    }
    if (!failure.empty()) return count;
  }
  return count;
}

// Random messages of random bit lengths over the first three blocks, from an odd address,
// with random bits below a final partial byte (which every library must ignore).
void random_messages(const LibraryInfo &info, CryptHashFn hash, CryptHashFn ref,
                     std::mt19937_64 &rng, std::string &failure) {
  const Instance &instance = *info.instance;
  const uint64_t block_bits = 8 * static_cast<uint64_t>(instance.rate);
  for (int i = 0; i < kRandomMessages; ++i) {
    const uint64_t databitlen = i < 3 ? block_bits - 1 + i : rng() % (3 * block_bits + 16);
    const int hashbitlen = instance.fixed_output()
                               ? 8 * instance.digest
                               : 1 + static_cast<int>(rng() % (3 * block_bits));
    Bytes buffer(1 + (databitlen + 7) / 8);
    for (unsigned char &b : buffer) b = static_cast<unsigned char>(rng());
    const size_t n = output_bytes(instance, hashbitlen);
    const Call got = call(hash, hashbitlen, buffer.data() + 1, databitlen, n);
    const Call want = call(ref, hashbitlen, buffer.data() + 1, databitlen, n);
    const std::string what = "random message " + std::to_string(i + 1) + " (" +
                             describe(databitlen, hashbitlen) + ")";
    if (got.result != 0 || !got.intact) {
      failure = what + (got.result != 0 ? ": result " + std::to_string(got.result)
                                        : std::string(": wrote outside the digest"));
    } else if (want.result != 0 || got.out != want.out) {
      failure = what + ": differs from the reference";
    }
    if (!failure.empty()) return;
  }
}

// libcrypthash in the shape of CryptHash, for the checks above: one call, or a hasher fed in
// pieces whose sizes cycle through zero, one byte and every size around one and two blocks, and
// (extendable output) squeezed in pieces of the same sizes.
template <int I>
int one_shot(int hashbitlen, const unsigned char *data, uint64_t databitlen, unsigned char *out) {
  return crypthash_hash(static_cast<crypthash_instance>(I), data, databitlen, out,
                        static_cast<uint64_t>(hashbitlen));
}

size_t piece(size_t turn, size_t rate) {
  const size_t sizes[] = {0, 1, rate - 1, rate, rate + 1, 7, 2 * rate - 1, 2 * rate + 1, 3};
  return sizes[turn % (sizeof sizes / sizeof sizes[0])];
}

template <int I>
int streamed(int hashbitlen, const unsigned char *data, uint64_t databitlen, unsigned char *out) {
  const auto instance = static_cast<crypthash_instance>(I);
  const size_t rate = crypthash_block_size(instance);
  crypthash_hasher h;
  int rc = crypthash_init(&h, instance);
  const size_t whole = static_cast<size_t>(databitlen / 8);
  size_t at = 0;
  for (size_t turn = databitlen % 7; rc == 0 && at < whole; ++turn) {
    const size_t n = std::min(piece(turn, rate), whole - at);
    rc = crypthash_update(&h, data + at, n);
    at += n;
  }
  if (rc == 0 && databitlen % 8 != 0) rc = crypthash_update_bits(&h, data + at, databitlen % 8);
  if (rc != 0) return rc;
  const size_t digest = crypthash_digest_size(instance);
  if (digest != 0) return crypthash_final(&h, out, digest);
  const size_t bytes = (static_cast<size_t>(hashbitlen) + 7) / 8;
  for (size_t done = 0, turn = 0; rc == 0 && done < bytes; ++turn) {
    const size_t n = std::min(piece(turn, rate), bytes - done);
    rc = crypthash_squeeze(&h, out + done, n);
    done += n;
  }
  if (rc == 0 && hashbitlen % 8 != 0) out[bytes - 1] &= static_cast<unsigned char>(0xFF00 >> (hashbitlen % 8));
  return rc;
}

template <int... I>
constexpr std::array<std::pair<CryptHashFn, CryptHashFn>, sizeof...(I)> adapters(
    std::integer_sequence<int, I...>) {
  return {std::pair<CryptHashFn, CryptHashFn>{one_shot<I>, streamed<I>}...};
}
constexpr auto kAdapters = adapters(std::make_integer_sequence<int, CRYPTHASH_INSTANCE_COUNT>());

}  // namespace

SelftestCounts run_selftest(const std::vector<const LibraryInfo *> &libraries,
                            const std::vector<std::string> &kernels,
                            const std::string &directory, std::optional<Level> highest,
                            const std::string &reason, FILE *out) {
  std::random_device entropy;
  const uint64_t seed = (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
  std::mt19937_64 rng(seed);
  fprintf(out, "libraries in %s; random messages from seed %016llx\n",
          directory.empty() ? "(none found)" : directory.c_str(),
          static_cast<unsigned long long>(seed));

  // The reference library of each instance, opened once when first needed.
  std::map<const Instance *, LoadedLibrary> references;
  auto reference_of = [&](const Instance &instance, std::string &error) -> CryptHashFn {
    auto it = references.find(&instance);
    if (it != references.end()) return it->second.hash();
    LoadedLibrary ref;
    const std::string path = directory + "/lib" + instance.name + "_ref.so";
    if (!ref.open(path, error)) return nullptr;
    return references.emplace(&instance, std::move(ref)).first->second.hash();
  };

  SelftestCounts counts;
  const std::string kernel_before = crypthash_kernel();
  for (const std::string &kernel : kernels) {
    fprintf(out, "%-22s ", ("kernel " + kernel).c_str());
    if (crypthash_use_kernel(kernel.c_str()) != CRYPTHASH_OK) {
      fprintf(out, "skipped: this processor or operating system cannot run it\n");
      ++counts.skipped;
      continue;
    }
    std::string failure;
    int answers = 0;
    for (const Instance *instance : instance::all) {
      const LibraryInfo info{std::string("libcrypthash ") + kernel, instance, "kernel", Level::sse2};
      const auto [whole, pieces] = kAdapters[crypthash_instance_by_name(instance->name)];
      for (const auto &[hash, how] : {std::pair{whole, "one-shot"}, std::pair{pieces, "streamed"}}) {
        std::string error;
        answers += known_answers(info, hash, error);
        if (error.empty()) {
          if (CryptHashFn ref = reference_of(*instance, error)) {
            random_messages(info, hash, ref, rng, error);
          } else {
            error = "no reference to compare with: " + error;
          }
        }
        if (!error.empty() && failure.empty()) {
          failure = std::string(instance->name) + " " + how + ": " + error;
        }
      }
    }
    if (failure.empty()) {
      fprintf(out, "passed: %d known answers and %d random messages, one-shot and streamed\n",
              answers, 2 * kRandomMessages * CRYPTHASH_INSTANCE_COUNT);
      ++counts.passed;
    } else {
      fprintf(out, "failed: %s\n", failure.c_str());
      ++counts.failed;
    }
  }
  crypthash_use_kernel(kernel_before.c_str());

  for (const LibraryInfo *info : libraries) {
    std::string failure, passed;
    fprintf(out, "%-22s ", info->file_name().c_str());
    if (!can_run(info->level, highest)) {
      fprintf(out, "skipped: needs %s, which %s\n", level_title(info->level), reason.c_str());
      ++counts.skipped;
      continue;
    }
    LoadedLibrary lib;
    if (!is_present(directory, *info)) {
      failure = "not found in " + (directory.empty() ? std::string("any library directory")
                                                     : directory);
    } else if (lib.open(directory + "/" + info->file_name(), failure)) {
      const int answers = known_answers(*info, lib.hash(), failure);
      passed = std::to_string(answers) + " known answers";
      if (failure.empty() && info->form != "ref") {
        std::string error;
        if (CryptHashFn ref = reference_of(*info->instance, error)) {
          random_messages(*info, lib.hash(), ref, rng, failure);
          passed += ", " + std::to_string(kRandomMessages) + " random messages against lib" +
                    info->instance->name + "_ref";
        } else {
          failure = "no reference to compare with: " + error;
        }
      }
    }
    if (failure.empty()) {
      fprintf(out, "passed: %s\n", passed.c_str());
      ++counts.passed;
    } else {
      fprintf(out, "failed: %s\n", failure.c_str());
      ++counts.failed;
    }
  }
  fprintf(out, "selftest: %d passed, %d failed, %d skipped\n", counts.passed, counts.failed,
          counts.skipped);
  return counts;
}

}  // namespace crypthash::tool
