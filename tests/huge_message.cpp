// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A message of more than 2^32 bytes through every library of an instance and through libcrypthash,
// one-shot and streamed, all agreeing: catches lengths, offsets and block counts kept in 32 bits.
// The message (5 GiB and 13 bytes, the last
// byte partial) is built once; its pattern, i mod 251, has a period that does not divide 2^32, so
// a position that wraps at 2^32 reads other bytes. The libraries with a padded copy need as much
// memory again and run only while it is available. A byte-at-a-time model of the mode on the
// reference permutation streams the message too, so there is a second answer even where the
// instance has one library. Not part of the test suite: ./run.sh huge [instance].
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../include/libcrypthash.h"
#include "harness.h"
#include "model_sponge.h"

namespace crypthash::test {
namespace {

constexpr uint64_t kBytes = (5ull << 30) + 13;
constexpr uint64_t kBits = 8 * kBytes - 3;

const uint8_t *huge_message() {
  static const uint8_t *message = [] {
    void *p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return static_cast<const uint8_t *>(nullptr);
    uint8_t *m = static_cast<uint8_t *>(p);
    for (uint64_t i = 0; i < 251; ++i) m[i] = static_cast<uint8_t>(i);
    for (uint64_t have = 251; have < kBytes;) {  // double the filled prefix, whole periods only
      const uint64_t n = std::min(have / 251 * 251, kBytes - have);
      memcpy(m + have, m, n);
      have += n;
    }
    return static_cast<const uint8_t *>(m);
  }();
  return message;
}

uint64_t available_memory() {
  uint64_t kib = 0;
  if (FILE *f = fopen("/proc/meminfo", "r")) {
    char line[256];
    while (fgets(line, sizeof line, f)) {
      if (sscanf(line, "MemAvailable: %lu kB", &kib) == 1) break;
    }
    fclose(f);
  }
  return kib << 10;
}

struct Answer {
  std::string who;
  int result;
  Bytes digest;
  double seconds;
};

class HugeMessage : public ::testing::TestWithParam<const Instance *> {};

TEST_P(HugeMessage, EveryLibraryAgrees) {
  const Instance &instance = *GetParam();
  const uint8_t *message = huge_message();
  ASSERT_NE(message, nullptr) << "cannot map " << kBytes << " bytes";
  ASSERT_EQ(message[kBytes - 1], (kBytes - 1) % 251);
  const int hashbitlen = instance.fixed_output() ? 8 * instance.digest : 2 * 8 * instance.rate + 5;
  const size_t n = output_bytes(instance, hashbitlen);

  // Padded copies beside the message: as many at once as the memory allows.
  const uint64_t copy = kBytes + 256;
  const uint64_t memory = available_memory();
  int copies_left = static_cast<int>(memory > (1ull << 30) ? (memory - (1ull << 30)) / copy : 0);
  std::mutex mutex;
  std::condition_variable copy_freed;
  std::vector<Answer> answers;
  std::vector<std::thread> threads;

  auto run = [&](std::string who, bool needs_copy, auto hash) {
    threads.emplace_back([&, who, needs_copy, hash] {
      if (needs_copy) {
        std::unique_lock<std::mutex> lock(mutex);
        copy_freed.wait(lock, [&] { return copies_left > 0; });
        --copies_left;
      }
      const auto start = std::chrono::steady_clock::now();
      Bytes digest(n, 0xA5);
      const int result = hash(digest.data());
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::lock_guard<std::mutex> lock(mutex);
      printf("  %-34s result %d in %7.1f s: %s...\n", who.c_str(), result, seconds, to_hex(digest.data(), 16).c_str());
      fflush(stdout);
      answers.push_back({who, result, digest, seconds});
      if (needs_copy) {
        ++copies_left;
        copy_freed.notify_all();
      }
    });
  };

  printf("%s: %llu bytes (%llu bits), hashbitlen %d; %.1f GiB of memory available\n", instance.name,
         static_cast<unsigned long long>(kBytes), static_cast<unsigned long long>(kBits), hashbitlen,
         memory / double(1ull << 30));
  fflush(stdout);
  const Library &ref = load(reference_of(instance));
  ASSERT_NE(ref.permutation, nullptr);
  std::vector<const Library *> libs;
  for (const LibrarySpec &spec : all_libraries()) {
    if (spec.instance != &instance) continue;
    if (!cpu_supports(spec.level)) {
      printf("  %-34s skipped: this processor lacks %s\n", spec.name, level_title(spec.level));
    } else if (spec.heap_copy && copies_left == 0) {
      printf("  %-34s skipped: its padded copy needs %.1f GiB more memory\n", spec.name, copy / double(1ull << 30));
    } else {
      libs.push_back(&load(spec));
      ASSERT_NE(libs.back()->hash, nullptr);
    }
  }
  fflush(stdout);
  for (const Library *lib : libs) {
    run(lib->spec->name, lib->spec->heap_copy, [lib, hashbitlen, message](uint8_t *out) {
      return lib->hash(hashbitlen, message, kBits, out);
    });
  }
  // libcrypthash on its automatic kernel: one-shot, and streamed in chunks of an odd size, so that
  // updates end at every offset within a block and one straddles 2^32.
  const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(instance.name));
  const std::string kernel = crypthash_kernel();
  run("libcrypthash one-shot (" + kernel + ")", false, [id, hashbitlen, message](uint8_t *out) {
    return crypthash_hash(id, message, kBits, out, static_cast<uint64_t>(hashbitlen));
  });
  run("libcrypthash streamed (" + kernel + ")", false, [&instance, id, hashbitlen, message, n](uint8_t *out) {
    constexpr uint64_t kChunk = (1u << 20) + 7;
    crypthash_hasher h;
    int result = crypthash_init(&h, id);
    uint64_t at = 0;
    for (; result == 0 && at + kChunk <= kBits / 8; at += kChunk) result = crypthash_update(&h, message + at, kChunk);
    if (result == 0) result = crypthash_update_bits(&h, message + at, kBits - 8 * at);
    if (result != 0) return result;
    if (instance.fixed_output()) return crypthash_final(&h, out, n);
    result = crypthash_squeeze(&h, out, n);
    if (hashbitlen % 8 != 0) out[n - 1] &= static_cast<uint8_t>(0xFF00 >> (hashbitlen % 8));
    return result;
  });
  run("model on the reference permutation", false, [&ref, &instance, hashbitlen, message, n](uint8_t *out) {
    const Bytes digest = model_hash(instance, ref.permutation, hashbitlen, message, kBits);
    memcpy(out, digest.data(), n);
    return 0;
  });
  for (auto &t : threads) t.join();

  ASSERT_GE(answers.size(), 2u);
  for (const Answer &a : answers) {
    EXPECT_EQ(a.result, 0) << a.who;
    EXPECT_EQ(to_hex(a.digest), to_hex(answers.front().digest)) << a.who << " vs " << answers.front().who;
  }
}

INSTANTIATE_TEST_SUITE_P(Instances, HugeMessage, ::testing::ValuesIn(instance::all),
                         [](const ::testing::TestParamInfo<const Instance *> &info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace crypthash::test
