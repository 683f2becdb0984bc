// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What the libcrypthash suites share: a suite run once per kernel of the build, with that kernel
// forced for the whole process, and the answers of the instance's reference library.
#pragma once

#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../include/libcrypthash.h"
#include "../../tests/harness.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace crypthash::test {

inline crypthash_instance id_of(const Instance &instance) {
  return static_cast<crypthash_instance>(crypthash_instance_by_name(instance.name));
}

// The bytes a stream of output or a digest comes to when taken `bytes` at a time: the digest
// length for fixed output.
inline size_t output_length(const Instance &instance, size_t xof_bytes) {
  return instance.fixed_output() ? static_cast<size_t>(instance.digest) : xof_bytes;
}

// The rest of a hash: the digest, or `xof_bytes` more bytes of output.
inline Bytes finish(crypthash_hasher &h, const Instance &instance, size_t xof_bytes) {
  Bytes out(output_length(instance, xof_bytes));
  if (instance.fixed_output()) {
    EXPECT_EQ(crypthash_final(&h, out.data(), out.size()), 0);
  } else {
    EXPECT_EQ(crypthash_squeeze(&h, out.data(), out.size()), 0);
  }
  return out;
}

// The reference library's output: the digest, or the first `xof_bytes` bytes of the stream.
inline Bytes reference_output(const Instance &instance, const uint8_t *data, uint64_t databitlen,
                              size_t xof_bytes) {
  const size_t n = output_length(instance, xof_bytes);
  const int hashbitlen = instance.fixed_output() ? 8 * instance.digest : static_cast<int>(8 * n);
  Bytes out(n);
  const int result = load(reference_of(instance)).hash(hashbitlen, data, databitlen, out.data());
  EXPECT_EQ(result, 0) << instance.name << " reference, databitlen " << databitlen;
  return out;
}

// libcrypthash's one-shot output, as reference_output.
inline Bytes one_shot(const Instance &instance, const uint8_t *data, uint64_t databitlen,
                      size_t xof_bytes) {
  Bytes out(output_length(instance, xof_bytes));
  EXPECT_EQ(crypthash_hash(id_of(instance), data, databitlen, out.data(), 8 * uint64_t{out.size()}), 0);
  return out;
}

// Every kernel of the build, fastest first.
inline std::vector<const char *> kernel_names() {
  std::vector<const char *> names;
  for (const char *const *k = crypthash_kernels(); *k != nullptr; ++k) names.push_back(*k);
  return names;
}

// A suite run once per kernel: the kernel is forced for the test and the automatic choice comes
// back afterwards. A kernel this machine cannot run is skipped with a message.
class KernelTest : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    if (!crypthash_kernel_supported(GetParam())) {
      GTEST_SKIP() << "kernel " << GetParam()
                   << " needs instructions or register state this processor or operating system lacks";
    }
    ASSERT_EQ(crypthash_use_kernel(GetParam()), CRYPTHASH_OK);
    ASSERT_STREQ(crypthash_kernel(), GetParam());
  }
  void TearDown() override { crypthash_use_kernel(nullptr); }
};

// A suite run once per kernel under valgrind only (the constant-time checks, ctest -L memcheck).
class KernelTestUnderValgrind : public KernelTest {
 protected:
  void SetUp() override {
    if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only: ctest -L memcheck";
    KernelTest::SetUp();
  }
};

// A private copy of libcrypthash.so, loaded on its own: its choice of kernel is still unmade.
class FreshLibrary {
 public:
  FreshLibrary() {
    char dir[] = "/tmp/libcrypthash-copy-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/libcrypthash.so.0";
    std::ifstream in(CRYPTHASH_LIBRARY_DIR "/libcrypthash.so.0", std::ios::binary);
    std::ofstream(path_, std::ios::binary) << in.rdbuf();
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
  }
  ~FreshLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  FreshLibrary(const FreshLibrary &) = delete;
  FreshLibrary &operator=(const FreshLibrary &) = delete;

  template <class F>
  F *get(const char *name) const {
    void *p = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F *>(p);
  }

 private:
  std::string dir_, path_;
  void *handle_ = nullptr;
};

#define CRYPTHASH_KERNEL_SUITE(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(Kernels, suite,                                                    \
                           ::testing::ValuesIn(::crypthash::test::kernel_names()),            \
                           [](const ::testing::TestParamInfo<const char *> &info) {           \
                             return std::string(info.param);                                  \
                           })

}  // namespace crypthash::test
