// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Sixteen threads make their first calls into libcrypthash at once, on private copies of the
// library whose choice of kernel is still unmade; then threads hash while others switch kernels.
// Run under ThreadSanitizer by the tsan preset (its filter picks the suites named Concurrent).
#include <atomic>
#include <thread>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

using HashFn = int(crypthash_instance, const void *, uint64_t, unsigned char *, uint64_t);
using KernelFn = const char *();
using UseKernelFn = int(const char *);
using InitFn = int(crypthash_hasher *, crypthash_instance);
using UpdateFn = int(crypthash_hasher *, const void *, size_t);
using FinalFn = int(crypthash_hasher *, unsigned char *, size_t);

constexpr int kThreads = 16;

// Starts all threads, which wait for one another and then run f(thread index) together.
template <class F>
void all_at_once(F f) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      f(t);
    });
  }
  for (std::thread &t : threads) t.join();
}

TEST(LibcrypthashConcurrent, FirstCallsFromSixteenThreads) {
  const Bytes message = counter_bytes(1000);
  std::vector<Bytes> want;
  for (const Instance *instance : instance::all) want.push_back(one_shot(*instance, message.data(), 8000, 64));

  for (int round = 0; round < 8; ++round) {
    FreshLibrary lib;
    auto hash = lib.get<HashFn>("crypthash_hash");
    auto kernel = lib.get<KernelFn>("crypthash_kernel");
    std::vector<Bytes> got(kThreads, Bytes(128));
    std::vector<const char *> chosen(kThreads);
    all_at_once([&](int t) {
      const Instance &instance = *instance::all[t % std::size(instance::all)];
      const uint64_t outbits = instance.fixed_output() ? 8 * uint64_t(instance.digest) : 512;
      if (t % 2 == 0) {
        hash(id_of(instance), message.data(), 8000, got[t].data(), outbits);
        chosen[t] = kernel();
      } else {
        chosen[t] = kernel();
        hash(id_of(instance), message.data(), 8000, got[t].data(), outbits);
      }
    });
    for (int t = 0; t < kThreads; ++t) {
      const size_t n = want[t % want.size()].size();
      EXPECT_EQ(to_hex(got[t].data(), n), to_hex(want[t % want.size()])) << "round " << round << ", thread " << t;
      EXPECT_STREQ(chosen[t], chosen[0]) << "round " << round << ", thread " << t;
    }
  }
}

// Hashers in progress continue on whichever kernel another thread switches to.
TEST(LibcrypthashConcurrent, HashingWhileOtherThreadsSwitchKernels) {
  std::vector<const char *> kernels;
  for (const char *k : kernel_names()) {
    if (crypthash_kernel_supported(k)) kernels.push_back(k);
  }
  const Bytes message = counter_bytes(5000);
  const Bytes want = one_shot(instance::fsponge768, message.data(), 8 * message.size(), 0);

  FreshLibrary lib;
  auto use_kernel = lib.get<UseKernelFn>("crypthash_use_kernel");
  auto init = lib.get<InitFn>("crypthash_init");
  auto update = lib.get<UpdateFn>("crypthash_update");
  auto final = lib.get<FinalFn>("crypthash_final");
  std::vector<Bytes> got(kThreads, Bytes(want.size()));
  all_at_once([&](int t) {
    if (t % 2 == 1) {
      for (int i = 0; i < 200; ++i) use_kernel(kernels[(t + i) % kernels.size()]);
      return;
    }
    crypthash_hasher h;
    init(&h, CRYPTHASH_FSPONGE768);
    for (size_t at = 0; at < message.size(); at += 77) update(&h, message.data() + at, std::min<size_t>(77, message.size() - at));
    final(&h, got[t].data(), got[t].size());
  });
  for (int t = 0; t < kThreads; t += 2) EXPECT_EQ(to_hex(got[t]), to_hex(want)) << "thread " << t;
}

}  // namespace
}  // namespace crypthash::test
