// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "selftest.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <utility>

#include "../product/test_vectors.h"
#include "digest_lines.h"
#include "libcrypthash.h"
#include "loaded_library.h"

namespace crypthash::tool {

namespace {

using Bytes = std::vector<unsigned char>;

// Messages per call of random_messages, which spends the first three on the lengths around one
// block; a value below 3 would drop some of those edges.
constexpr int kRandomMessages = 32;
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

size_t output_bytes(const Instance &instance, int hashbitlen) {
  return static_cast<size_t>(instance.output_bytes(hashbitlen));
}

// One call with guard bytes on both sides of the digest; `intact` tells whether the library
// wrote only the digest bytes.
struct Call {
  // Zero means success; the checks below look at `intact` and `out` only after this is zero.
  int result;
  Bytes out;
  bool intact;
};

Call call(CryptHashFn hash, int hashbitlen, const unsigned char *data, uint64_t databitlen,
          size_t n) {
  // The digest area lies between two guards of kGuard bytes, all of it prefilled: for a 48-byte
  // digest the buffer has 80 bytes and the library is handed the address of byte 16.
  Bytes buffer(kGuard + n + kGuard, kGuardByte);
  Call c;
  c.result = hash(hashbitlen, data, databitlen, buffer.data() + kGuard);
  c.out.assign(buffer.begin() + kGuard, buffer.begin() + kGuard + n);
  c.intact = true;
  for (size_t i = 0; i < buffer.size(); ++i) {
    // Only indexes outside the digest are compared, because the digest itself may hold any byte.
    // With n = 48 these are 0 to 15 and 64 to 79.
    if ((i < kGuard || i >= kGuard + n) && buffer[i] != kGuardByte) c.intact = false;
  }
  return c;
}

std::string describe(uint64_t databitlen, int hashbitlen) {
  return "databitlen " + std::to_string(databitlen) + ", hashbitlen " + std::to_string(hashbitlen);
}

// Runs the known answers of the library's instance (the digests of product/test_vectors.json);
// returns how many, or sets `failure`.
int known_answers(const LibraryInfo &info, CryptHashFn hash, std::string &failure) {
  // `failure` must be empty on entry, since the loop takes any text in it as the sign to stop. The
  // count includes the answer that failed, so it also serves as its number in the message.
  int count = 0;
  for (const test_vectors::Digest &k : test_vectors::kDigests) {
    if (strcmp(k.instance, info.instance->name) != 0) continue;
    ++count;
    const int hashbitlen = static_cast<int>(k.output_bits);
    const Bytes msg = test_vectors::bytes_of(k.message);
    const size_t n = output_bytes(*info.instance, hashbitlen);
    const Call c = call(hash, hashbitlen, msg.data(), k.message.bits, n);
    const std::string what = "known answer " + std::to_string(count) + " (" +
                             describe(k.message.bits, hashbitlen) + ")";
    // The order matters: after a refused call the digest bytes mean nothing, and a write outside
    // the digest is reported even when the digest itself is right.
    if (c.result != 0) {
      failure = what + ": result " + std::to_string(c.result);
    } else if (!c.intact) {
      failure = what + ": wrote outside the digest";
    } else if (to_hex(c.out.data(), c.out.size()) != k.output) {
      failure = what + ": got " + to_hex(c.out.data(), c.out.size()) + ", want " + k.output;
    }
    if (!failure.empty()) return count;
  }
  return count;
}

// The tree instances' known answers (the trees of product/test_vectors.json) on the kernel in
// use, in one update and in pieces; returns how many, or sets `failure`.
int tree_answers(std::string &failure) {
  int count = 0;
  for (const test_vectors::Tree &k : test_vectors::kTrees) {
    ++count;
    const Bytes msg = test_vectors::bytes_of(k.message), custom = test_vectors::bytes_of(k.custom);
    const auto id = static_cast<crypthash_instance>(crypthash_instance_by_name(k.instance));
    // The first size exceeds the message, so one update takes it whole; the second splits it, 2500
    // bytes going in as 1000, 1000 and 500. An empty message gets no update at all, just init and
    // final.
    for (size_t piece : {msg.size() + 1, size_t{1000}}) {
      crypthash_tree_hasher t;
      int rc = crypthash_tree_init(&t, id, custom.data(), custom.size());
      // The first error stops the updates and also skips the final call below, so `rc` still holds
      // the code of the call that failed when the message is made.
      for (size_t at = 0; rc == CRYPTHASH_OK && at < msg.size(); at += piece) {
        rc = crypthash_tree_update(&t, msg.data() + at, std::min(piece, msg.size() - at));
      }
      Bytes out(static_cast<size_t>(k.output_bits / 8));
      if (rc == CRYPTHASH_OK) rc = crypthash_tree_final(&t, out.data(), out.size());
      const std::string what = std::string(k.instance) + " known answer " + std::to_string(count) +
                               " (" + std::to_string(msg.size()) + " bytes, in pieces of " +
                               std::to_string(std::min(piece, msg.size())) + ")";
      if (rc != CRYPTHASH_OK) {
        failure = what + ": " + crypthash_strerror(rc);
      } else if (to_hex(out.data(), out.size()) != k.output) {
        failure = what + ": got " + to_hex(out.data(), out.size()) + ", want " + k.output;
      }
      if (!failure.empty()) return count;
    }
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
    // The first three lengths are fixed at one bit below, at and above a full block; with a rate
    // of 136 bytes these are 1087, 1088 and 1089 bits. The others are drawn from 0 to three blocks
    // plus 15 bits.
    const uint64_t databitlen = i < 3 ? block_bits - 1 + i : rng() % (3 * block_bits + 16);
    // A fixed-output instance takes just its own digest length. An extendable one gets 1 bit to
    // three blocks, so lengths that end inside a byte and outputs that need several blocks both
    // occur.
    const int hashbitlen = instance.fixed_output()
                               ? 8 * instance.digest
                               : 1 + static_cast<int>(rng() % (3 * block_bits));
    // One byte more than the message needs, because the message starts at index 1; 1089 bits take
    // 137 bytes and so a buffer of 138.
    Bytes buffer(1 + (databitlen + 7) / 8);
    for (unsigned char &b : buffer) b = static_cast<unsigned char>(rng());
    const size_t n = output_bytes(instance, hashbitlen);
    // Both calls read the same buffer, stray bits of the last byte included, so a difference in
    // output comes from the hashing and not from the input.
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
  // CryptHashFn has no parameter for the instance, so it is fixed as a template argument and each
  // instance gets a function of its own.
  return crypthash_hash(static_cast<crypthash_instance>(I), data, databitlen, out,
                        static_cast<uint64_t>(hashbitlen));
}

// Nine sizes in rotation; for a rate of 136 they are 0, 1, 135, 136, 137, 7, 271, 273 and 3. A
// zero makes no progress, but the next turn does, so the callers' loops end. Callers cut the size
// to what is left.
size_t piece(size_t turn, size_t rate) {
  const size_t sizes[] = {0, 1, rate - 1, rate, rate + 1, 7, 2 * rate - 1, 2 * rate + 1, 3};
  return sizes[turn % (sizeof sizes / sizeof sizes[0])];
}

// Whole bytes go in through updates and the last 1 to 7 bits through crypthash_update_bits, which
// therefore comes after them. The first nonzero code ends the work and is returned, as a one-shot
// call would return its own.
template <int I>
int streamed(int hashbitlen, const unsigned char *data, uint64_t databitlen, unsigned char *out) {
  const auto instance = static_cast<crypthash_instance>(I);
  const size_t rate = crypthash_block_size(instance);
  crypthash_hasher h;
  int rc = crypthash_init(&h, instance);
  const size_t whole = static_cast<size_t>(databitlen / 8);
  size_t at = 0;
  // The starting turn depends on the message length, so different messages meet the sizes in a
  // different order. With a rate of 136, 1089 bits start at turn 4, whose 137 is cut to the 136
  // whole bytes, and one bit remains.
  for (size_t turn = databitlen % 7; rc == 0 && at < whole; ++turn) {
    const size_t n = std::min(piece(turn, rate), whole - at);
    rc = crypthash_update(&h, data + at, n);
    at += n;
  }
  if (rc == 0 && databitlen % 8 != 0) rc = crypthash_update_bits(&h, data + at, databitlen % 8);
  if (rc != 0) return rc;
  const size_t digest = crypthash_digest_size(instance);
  // A digest size of zero marks an extendable instance, which goes on to the squeezing below; for
  // the others `hashbitlen` is not used and the instance's own size is written.
  if (digest != 0) return crypthash_final(&h, out, digest);
  const size_t bytes = static_cast<size_t>(bytes_of_bits(hashbitlen));
  for (size_t done = 0, turn = 0; rc == 0 && done < bytes; ++turn) {
    const size_t n = std::min(piece(turn, rate), bytes - done);
    rc = crypthash_squeeze(&h, out + done, n);
    done += n;
  }
  // Squeezing yields whole bytes, while the comparison with the reference covers the last byte in
  // full, so its unused low bits are cleared. For a remainder of 3 the mask is 0xE0, which keeps
  // the top three bits.
  if (rc == 0 && hashbitlen % 8 != 0) out[bytes - 1] &= static_cast<unsigned char>(0xFF00 >> (hashbitlen % 8));
  return rc;
}

// Expands to one pair per instance number, one-shot first and streamed second. The position in the
// array is the crypthash_instance value, which is why run_selftest can index it with
// crypthash_instance_by_name.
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
  // Each call of the random device gives 32 bits, so two of them fill the 64-bit seed. One
  // generator serves the whole run, so the messages a library gets depend on the seed and on what
  // was tested before it.
  const uint64_t seed = (static_cast<uint64_t>(entropy()) << 32) ^ entropy();
  std::mt19937_64 rng(seed);
  fprintf(out, "libraries in %s; random messages from seed %016llx\n",
          directory.empty() ? "(none found)" : directory.c_str(),
          static_cast<unsigned long long>(seed));

  // The reference library of each instance, opened once when first needed.
  std::map<const Instance *, LoadedLibrary> references;
  // Returns null with the reason in `error` when the library cannot be opened. A failed open is
  // not stored, so the next request tries again and gets its own reason; an opened one stays in
  // `references` until the run ends, which keeps it loaded while its function is in use.
  auto reference_of = [&](const Instance &instance, std::string &error) -> CryptHashFn {
    auto it = references.find(&instance);
    if (it != references.end()) return it->second.hash();
    LoadedLibrary ref;
    const std::string path = directory + "/lib" + instance.name + "_ref.so";
    if (!ref.open(path, error)) return nullptr;
    return references.emplace(&instance, std::move(ref)).first->second.hash();
  };

  SelftestCounts counts;
  // Copied into a string before the loop starts forcing kernels, as the name is needed again after
  // it.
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
      // Presents the kernel as if it were a library, so that the same checks serve both;
      // known_answers and random_messages read only its instance.
      const LibraryInfo info{std::string("libcrypthash ") + kernel, instance, "kernel", cpu::kBaseLevel};
      const auto [whole, pieces] = kAdapters[crypthash_instance_by_name(instance->name)];
      for (const auto &[hash, how] : {std::pair{whole, "one-shot"}, std::pair{pieces, "streamed"}}) {
        // Fresh for each shape, because the checks need an empty string to start with. A failure
        // does not stop the other instances, but only the first one is kept for the printed line.
        std::string error;
        answers += known_answers(info, hash, error);
        if (error.empty()) {
          if (CryptHashFn ref = reference_of(*instance, error)) {
            random_messages(info, hash, ref, rng, error);
          } else {
            // Without a reference the kernel fails rather than passing on its known answers alone.
            error = "no reference to compare with: " + error;
          }
        }
        if (!error.empty() && failure.empty()) {
          failure = std::string(instance->name) + " " + how + ": " + error;
        }
      }
    }
    if (failure.empty()) answers += tree_answers(failure);
    if (failure.empty()) {
      // The number of messages is computed, not counted: each instance ran kRandomMessages in both
      // shapes. It is right as long as instance::all has CRYPTHASH_INSTANCE_COUNT entries.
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
    // Tested before the library is opened or looked for, so one above the allowed level counts as
    // skipped even if its file is absent.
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
      // The reference form is checked by known answers only, since comparing it with itself would
      // show nothing.
      if (failure.empty() && info->form != "ref") {
        std::string error;
        if (CryptHashFn ref = reference_of(*info->instance, error)) {
          random_messages(*info, lib.hash(), ref, rng, failure);
          // Added even if the random messages failed, which does no harm because `passed` is
          // printed only when `failure` is empty.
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
