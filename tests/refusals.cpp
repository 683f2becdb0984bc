// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What each library accepts and refuses, what it prints, and that a refused or failed call
// writes nothing into hashval.
#include <string.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

namespace crypthash::test {
namespace {

const std::string kRefusalLine = "Invalid rate or hash length\n";

class Refusals : public LibraryTest {
 protected:
  bool accepts(int hashbitlen) const {
    switch (spec().accepts) {
      case Accepts::digest_bytes: return hashbitlen / 8 == instance().digest;
      case Accepts::exact_bits: return hashbitlen == 8 * instance().digest;
      case Accepts::any_length: return true;
      case Accepts::positive_length: return hashbitlen > 0;
    }
    return false;
  }
  std::string refusal_line() const { return spec().prints_refusal ? kRefusalLine : ""; }
};

// Around every digest length of the family: accepted lengths give the reference digest, refused
// ones give 1, write nothing and print the refusal line where the library has one.
TEST_P(Refusals, DigestLengths) {
  const Bytes msg = counter_bytes(100);
  for (int hashbitlen : {-5, -1, 0, 1, 8, 9, 383, 384, 385, 391, 392, 511, 512, 513, 519, 520, 767,
                         768, 769, 775, 776, 1023, 1024, 1025, 1031, 1032}) {
    const size_t n = output_bytes(instance(), hashbitlen);
    const Call got = call_hash(lib(), hashbitlen, msg.data(), 800, n);
    ASSERT_TRUE(got.intact) << hashbitlen;
    if (!accepts(hashbitlen)) {
      EXPECT_EQ(got.result, 1) << hashbitlen;
      EXPECT_EQ(got.out, Bytes(n, 0xA5)) << "a refused call wrote into hashval: " << hashbitlen;
      EXPECT_EQ(got.printed, refusal_line()) << hashbitlen;
      continue;
    }
    const int ref_bits = instance().fixed_output() ? 8 * instance().digest : hashbitlen;
    const Call want = call_hash(ref(), ref_bits, msg.data(), 800, n);
    EXPECT_EQ(got.result, 0) << hashbitlen;
    EXPECT_EQ(got.out, want.out) << hashbitlen;
    EXPECT_EQ(got.printed, "") << hashbitlen;
  }
}

TEST_P(Refusals, NullPointers) {
  const int good = default_hashbitlen(instance());
  const size_t n = output_bytes(instance(), good);
  const Bytes empty_digest = call_hash(ref(), good, reinterpret_cast<const uint8_t *>(""), 0, n).out;

  std::string printed = capture_stdout([&] {
    EXPECT_EQ(lib().hash(good, reinterpret_cast<const uint8_t *>("abc"), 24, nullptr), 1);
  });
  EXPECT_EQ(printed, "") << "NULL hashval with an accepted length";

  const Call null_data_empty = call_hash(lib(), good, nullptr, 0, n);
  EXPECT_EQ(null_data_empty.result, 0);
  EXPECT_EQ(null_data_empty.out, empty_digest) << "NULL data with databitlen 0 is the empty message";

  for (uint64_t bits : {1u, 8u, 4096u}) {
    const Call null_data = call_hash(lib(), good, nullptr, bits, n);
    EXPECT_EQ(null_data.result, 1) << bits;
    EXPECT_EQ(null_data.out, Bytes(n, 0xA5)) << bits;
    EXPECT_EQ(null_data.printed, "") << bits;
  }

  if (spec().accepts == Accepts::digest_bytes) {
    printed = capture_stdout([&] {
      EXPECT_EQ(lib().hash(good + 8, reinterpret_cast<const uint8_t *>("abc"), 24, nullptr), 1);
    });
    EXPECT_EQ(printed, refusal_line()) << "the length is checked before the pointer";
  }
}

CRYPTHASH_LIBRARY_SUITE(Refusals);

// Fixed-output drivers called directly with another pair than the library's own.
class FixedDriver : public LibraryTest {};

TEST_P(FixedDriver, RefusesAnotherPair) {
  const int rate = instance().rate, digest = instance().digest;
  const Bytes msg = counter_bytes(10);
  const std::pair<int, int> pairs[] = {{rate + 1, digest}, {rate - 1, digest}, {rate, digest + 1},
                                       {rate, digest - 1}, {rate == 128 ? 160 : 128, digest}, {0, 0}};
  for (auto [r, d] : pairs) {
    const Call got = call_driver(lib(), d, r, msg.data(), 80, 8 * d, digest + 1);
    EXPECT_EQ(got.result, 1) << "rate " << r << ", hashlen " << d;
    EXPECT_EQ(got.printed, kRefusalLine) << "rate " << r << ", hashlen " << d;
    EXPECT_EQ(got.out, Bytes(digest + 1, 0xA5));
  }
  const Call own = call_driver(lib(), digest, rate, msg.data(), 80, 0, digest);
  const Call via_entry = call_hash(lib(), 8 * digest, msg.data(), 80, digest);
  EXPECT_EQ(own.result, 0);
  EXPECT_EQ(own.out, via_entry.out) << "hashbitlen is ignored by the fixed-output driver";
}

CRYPTHASH_LIBRARY_SUITE(FixedDriver, [](const LibrarySpec &s) {
  return s.instance->fixed_output() && (exports(s, "hash_sponge") || exports(s, "hash_Fsponge"));
});

// Extendable-output drivers called directly: any rate from 1 to 256 is the same construction
// with that rate, whichever library serves it; rates outside that range are refused with 1
// before anything is read or written.
class ExtendableDriver : public LibraryTest {};

TEST_P(ExtendableDriver, Rates) {
  const Library &reference = ref();
  const Bytes msg = random_bytes(700, 5);
  for (int rate : {1, 15, 16, 31, 32, 33, 128, 160, 200, 256}) {
    for (uint64_t bits : {0u, 7u, 8u * rate - 1, 8u * rate, 8u * rate + 3, 5555u}) {
      for (int hashbitlen : {5, 8 * rate, 8 * rate + 12, 2 * 8 * rate + 1}) {
        const size_t n = output_bytes(instance(), hashbitlen);
        const Call want = call_driver(reference, 0, rate, msg.data(), bits, hashbitlen, n);
        const Call got = call_driver(lib(), 0, rate, msg.data(), bits, hashbitlen, n, 3);
        ASSERT_EQ(want.result, 0);
        ASSERT_EQ(got.result, 0);
        ASSERT_EQ(got.out, want.out) << "rate " << rate << ", " << bits << " bits, hashbitlen " << hashbitlen;
        ASSERT_TRUE(got.intact);
      }
    }
  }
  // The reference of another extendable instance, of another rate, gives the same output as
  // this driver at that rate.
  const Instance *other_instance = nullptr;
  for (const Instance *candidate : instance::all) {
    if (!candidate->fixed_output() && candidate->rate != instance().rate) other_instance = candidate;
  }
  ASSERT_NE(other_instance, nullptr) << "no extendable instance of another rate";
  const Instance &other = *other_instance;
  const Call mine = call_driver(lib(), 0, other.rate, msg.data(), 4000, 3000, 375);
  const Call theirs = call_hash(load(reference_of(other)), 3000, msg.data(), 4000, 375);
  EXPECT_EQ(mine.out, theirs.out);

  GuardedBuffer guarded(16);
  for (int rate : {0, -1, -160, 257, 1000, INT32_MIN, INT32_MAX}) {
    // The data pointer lies on an inaccessible page: reading it would fault.
    const Call got = call_driver(lib(), 0, rate, guarded.end(), 64, 256, 32);
    EXPECT_EQ(got.result, 1) << "rate " << rate;
    EXPECT_EQ(got.out, Bytes(32, 0xA5)) << "rate " << rate;
    EXPECT_EQ(got.printed, "") << "rate " << rate;
  }
}

CRYPTHASH_LIBRARY_SUITE(ExtendableDriver, [](const LibrarySpec &s) {
  return !s.instance->fixed_output() && exports(s, "hash_sponge");
});

// Drivers with a padded heap copy: when the copy cannot be allocated the call gives 1, prints
// nothing and writes nothing.
class PaddedCopy : public LibraryTest {};

// An address-space limit in a child process makes the allocation of a 64 MiB copy fail.
TEST_P(PaddedCopy, AllocationFailure) {
  const int hashbitlen = default_hashbitlen(instance());
  const size_t n = output_bytes(instance(), hashbitlen);
  const size_t size = 64u << 20;
  void *msg = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(msg, MAP_FAILED);
  (void)lib();
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], STDOUT_FILENO);
    long pages = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
      if (fscanf(f, "%ld", &pages) != 1) pages = 0;
      fclose(f);
    }
    const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    Bytes out(n + 2, 0xA5);
    const rlimit limit{now + (16u << 20), now + (16u << 20)};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    const int result = lib().hash(hashbitlen, static_cast<const uint8_t *>(msg), 8ull * size, out.data() + 1);
    fflush(stdout);
    _exit(result != 1 ? 4 : out != Bytes(n + 2, 0xA5) ? 5 : 0);
  }
  close(pipefd[1]);
  std::string printed;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipefd[0], chunk, sizeof chunk)) > 0) printed.append(chunk, static_cast<size_t>(got));
  close(pipefd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  munmap(msg, size);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not set the address-space limit";
  EXPECT_NE(WEXITSTATUS(status), 4) << "result was not 1";
  EXPECT_NE(WEXITSTATUS(status), 5) << "hashval was written";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed (a sanitizer report exits with 1)";
  EXPECT_EQ(printed, "");
}

// Lengths near 2^64, where (databitlen + 8 x rate) wraps: the block count is computed without
// overflow, the allocation is refused, and nothing is read or written.
TEST_P(PaddedCopy, LengthsNear2To64) {
  const int hashbitlen = default_hashbitlen(instance());
  const size_t n = output_bytes(instance(), hashbitlen);
  const uint64_t block = 8 * static_cast<uint64_t>(instance().rate);
  GuardedBuffer guarded(16);
  for (uint64_t bits : {UINT64_MAX, UINT64_MAX - block + 1, UINT64_MAX - block + 2, UINT64_MAX - 7}) {
    const Call got = call_hash(lib(), hashbitlen, guarded.last(16), bits, n);
    EXPECT_EQ(got.result, 1) << bits;
    EXPECT_EQ(got.out, Bytes(n, 0xA5)) << bits;
    EXPECT_EQ(got.printed, "") << bits;
  }
}

CRYPTHASH_LIBRARY_SUITE(PaddedCopy, [](const LibrarySpec &s) { return s.heap_copy; });

// Extendable output above 2^31 - 8 x rate bits is served with 64-bit counts: exactly
// ceil(hashbitlen / 8) bytes, the last one masked, and the same stream as a shorter request.
class LongOutput : public LibraryTest {};

TEST_P(LongOutput, LengthsAbove2To31MinusOneBlock) {
  const Bytes msg = {0x61, 0x62, 0x63};
  const int longest = INT32_MAX;
  const size_t n = output_bytes(instance(), longest);
  ASSERT_EQ(n, size_t{1} << 28);
  const Call got = call_hash(lib(), longest, msg.data(), 24, n, 1);
  ASSERT_EQ(got.result, 0);
  ASSERT_TRUE(got.intact) << "more than ceil(hashbitlen / 8) bytes written";
  EXPECT_EQ(got.out[n - 1] & 0x01, 0) << "the last byte keeps 7 bits";
  if (&spec() == &reference_of(instance())) {
    // The longest request extends the longest one that 32-bit counts can serve.
    const int boundary = static_cast<int>((1ll << 31) - 8ll * instance().rate);
    const Call shorter = call_hash(lib(), boundary, msg.data(), 24, output_bytes(instance(), boundary));
    ASSERT_EQ(shorter.result, 0);
    EXPECT_TRUE(memcmp(got.out.data(), shorter.out.data(), shorter.out.size()) == 0);
  } else {
    const Call want = call_hash(ref(), longest, msg.data(), 24, n);
    EXPECT_TRUE(want.out == got.out) << "differs from the reference";
  }
}

CRYPTHASH_LIBRARY_SUITE(LongOutput, [](const LibrarySpec &s) { return !s.instance->fixed_output(); });

// The AVX-512 libraries answer a refused length, and an extendable output of no bits, with scalar
// checks made before their first AVX-512 instruction: the answers are the reference's on any
// processor, one that lacks AVX-512 included (where the call would otherwise die of SIGILL). Each
// library runs in a child process, so no suite here skips it for the processor.
class RefusedOnAnyProcessor : public ::testing::TestWithParam<const LibrarySpec *> {};

TEST_P(RefusedOnAnyProcessor, BeforeAnyInstructionOfItsLevel) {
  const LibrarySpec &spec = *GetParam();
  const Instance &instance = *spec.instance;
  struct Case {
    int hashbitlen;
    bool null_hashval;
    int want;
  };
  std::vector<Case> cases;
  if (instance.fixed_output()) {
    const int digest_bits = 8 * instance.digest;
    for (int bits : {INT32_MIN, -1, 0, 8, digest_bits - 1, digest_bits + 8, INT32_MAX}) {
      cases.push_back({bits, false, 1});
      cases.push_back({bits, true, 1});
    }
  } else {
    for (int bits : {INT32_MIN, -8, -1, 0}) {
      cases.push_back({bits, false, 0});
      cases.push_back({bits, true, 1});
    }
  }
  const Library &library = load(spec);
  ASSERT_NE(library.hash, nullptr);
  const Bytes msg = counter_bytes(300);
  const pid_t pid = fork();
  if (pid == 0) {
    int failed = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
      Bytes out(8, 0xA5);
      const int result = library.hash(cases[i].hashbitlen, msg.data(), 8 * msg.size(),
                                      cases[i].null_hashval ? nullptr : out.data());
      if (result != cases[i].want || out != Bytes(8, 0xA5)) failed = static_cast<int>(i) + 1;
    }
    _exit(failed);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << spec.name << ": the child died of signal " << WTERMSIG(status)
                                 << " (SIGILL: an AVX-512 instruction ran before the check)";
  ASSERT_EQ(WEXITSTATUS(status), 0) << spec.name << ": wrong answer or a byte written, case "
                                    << WEXITSTATUS(status) - 1;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RefusedOnAnyProcessor);
INSTANTIATE_TEST_SUITE_P(Libraries, RefusedOnAnyProcessor,
                         ::testing::ValuesIn(library_params([](const LibrarySpec &s) {
                           return strcmp(s.form, "avx512") == 0;
                         })),
                         library_param_name);

}  // namespace
}  // namespace crypthash::test
