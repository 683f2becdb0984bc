// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The AVX-512 kernels against the reference libraries: the permutation at every round count, the
// single-state kernel through the streaming driver for every instance, the four-state kernel
// against four single-state runs, and groups of two to four messages (crypthash_hash_many's
// entry over the four-, two- and single-state kernels) at mixed lengths. Each case runs with both
// rotations (VBMI2 and AVX-512F only) where the processor has them.
//
// The file is compiled twice: with CRYPTHASH_KERNEL512_CODE and the AVX-512 flags it instantiates
// the kernels behind a table of plain functions; without them, for the baseline processor, it is
// the tests, which check the processor before they call into the table. So the program lists its
// tests and skips them on a processor without AVX-512 instead of faulting. A second program builds
// both halves with CRYPTHASH_SIMD512_EMULATED instead of the AVX-512 flags: the intrinsics
// emulated (simd512_emulated.h), every case runs on any processor.
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../definition/constants.h"
#include "../definition/instances.h"
#include "../kernels/simd512/cpu512.h"

namespace crypthash::test {

using States4 = uint8_t *const (&)[4];
using Blocks4 = const uint8_t *const (&)[4];

// One instance with one rotation, as plain functions over bytes.
struct KernelCase {
  const char *name;
  const Instance *instance;
  simd512::Avx512Level needs;
  void (*permute_rounds)(uint8_t *state, int rounds);
  void (*permute_rounds4)(States4 states, int rounds);
  // The digest, or for extendable output out_len bytes.
  void (*hash)(const uint8_t *data, uint64_t databitlen, uint8_t *out, size_t out_len);
  // sponge/driver.h's absorb_into over the single-state kernel, and its block loop over the
  // four-state kernel.
  void (*absorb_into)(uint8_t *state, const uint8_t *blocks, uint64_t n, bool last);
  void (*absorb_into4)(States4 states, Blocks4 blocks, uint64_t n, bool last);
  // crypthash_hash_many's entry for a group of n messages, 2 to 4.
  void (*hash_group)(size_t n, const uint8_t *const data[], const uint64_t databitlen[],
                     uint8_t *const out[], size_t bytes);
};

// Test names and failure messages show a case by its name.
inline void PrintTo(const KernelCase *kase, std::ostream *os) { *os << kase->name; }

constexpr int kKernelCaseCount = 18;
extern const KernelCase kKernelCases[kKernelCaseCount];

}  // namespace crypthash::test

#if defined(CRYPTHASH_KERNEL512_CODE)

#include "../sponge/driver.h"
#include "../kernels/simd512/kernel512.h"
#include "../kernels/simd512/kernel512x4.h"
#include "../libcrypthash/four_messages.h"

namespace crypthash::test {
namespace {

using simd512::Avx512Level;
using simd512::Kernel512;
using simd512::Kernel512x4;

template <const Instance &I, class R>
void permute_rounds(uint8_t *state, int rounds) {
  using K = Kernel512<I, R>;
  typename K::Lanes x;
  K::load_state(x, state);
  K::permute_rounds(x, rounds);
  K::store_state(state, x);
}

template <const Instance &I, class R>
void permute_rounds4(States4 states, int rounds) {
  using K = Kernel512x4<I, R>;
  typename K::Lanes4 x;
  const uint8_t *const in[4] = {states[0], states[1], states[2], states[3]};
  K::load_states(x, in);
  K::permute_rounds(x, rounds);
  K::store_states(states, x);
}

// The streaming driver over the kernel: for extendable output the first 64 bytes of the state are
// written directly, longer outputs squeezed.
template <const Instance &I, class R>
void hash(const uint8_t *data, uint64_t databitlen, uint8_t *out, size_t out_len) {
  using K = Kernel512<I, R>;
  typename K::Lanes x;
  absorb_streamed<K>(x, data, databitlen);
  if constexpr (I.fixed_output()) {
    K::template store_bytes<I.digest_offset(), I.digest>(out, x);
  } else if (out_len == 64) {
    K::template store_bytes<0, 64>(out, x);
  } else {
    squeeze<K>(x, I.rate, squeeze_counts(static_cast<int>(8 * out_len), I.rate), out);
  }
}

template <const Instance &I, class R>
void absorb_into1(uint8_t *state, const uint8_t *blocks, uint64_t n, bool last) {
  absorb_into<Kernel512<I, R>>(state, blocks, n, last);
}

// The driver's block loop and last block on the four-state kernel, the four states kept as their
// 256 bytes.
template <const Instance &I, class R>
void absorb_into4(States4 states, Blocks4 blocks, uint64_t n, bool last) {
  using K = Kernel512x4<I, R>;
  typename K::Lanes x;
  const uint8_t *const in[4] = {states[0], states[1], states[2], states[3]};
  K::load_states(x, in);
  typename K::Blocks next = {{blocks[0], blocks[1], blocks[2], blocks[3]}};
  if (last && n > 0) {
    next = absorb_blocks<K>(x, next, n - 1);
    absorb_last_block<K>(x, next);
  } else {
    absorb_blocks<K>(x, next, n);
  }
  K::store_states(states, x);
}

template <const Instance &I, class R>
using Group = lib::GroupOfMessages<Kernel512<I, R>, Kernel512x4<I, R>, simd512::Kernel512x2<I, R>>;

template <const Instance &I, class R>
constexpr KernelCase kernel_case(const char *name, Avx512Level needs) {
#if defined(CRYPTHASH_SIMD512_EMULATED)
  needs = Avx512Level::none;  // emulated: runs anywhere
#endif
  return {name,
          &I,
          needs,
          permute_rounds<I, R>,
          permute_rounds4<I, R>,
          hash<I, R>,
          absorb_into1<I, R>,
          absorb_into4<I, R>,
          Group<I, R>::hash};
}

using namespace instance;
using Vbmi2 = simd512::RotationVbmi2;
using Latest = simd512::RotationVbmi2Latest;
using F = simd512::RotationAvx512F;
constexpr Avx512Level kV = Avx512Level::vbmi2, kF = Avx512Level::f;

}  // namespace

// Constant data: no code of this object runs before a test has checked the processor.
const KernelCase kKernelCases[kKernelCaseCount] = {
    kernel_case<sponge384, Vbmi2>("sponge384_vbmi2", kV),
    kernel_case<sponge384, F>("sponge384_avx512f", kF),
    kernel_case<sponge384, Latest>("sponge384_vbmi2_latest", kV),
    kernel_case<sponge512, Vbmi2>("sponge512_vbmi2", kV),
    kernel_case<sponge512, F>("sponge512_avx512f", kF),
    kernel_case<sponge512, Latest>("sponge512_vbmi2_latest", kV),
    kernel_case<fsponge768, Vbmi2>("fsponge768_vbmi2", kV),
    kernel_case<fsponge768, F>("fsponge768_avx512f", kF),
    kernel_case<fsponge768, Latest>("fsponge768_vbmi2_latest", kV),
    kernel_case<fsponge1024, Vbmi2>("fsponge1024_vbmi2", kV),
    kernel_case<fsponge1024, F>("fsponge1024_avx512f", kF),
    kernel_case<fsponge1024, Latest>("fsponge1024_vbmi2_latest", kV),
    kernel_case<xof128, Vbmi2>("xof128_vbmi2", kV),
    kernel_case<xof128, F>("xof128_avx512f", kF),
    kernel_case<xof128, Latest>("xof128_vbmi2_latest", kV),
    kernel_case<xof160, Vbmi2>("xof160_vbmi2", kV),
    kernel_case<xof160, F>("xof160_avx512f", kF),
    kernel_case<xof160, Latest>("xof160_vbmi2_latest", kV),
};

}  // namespace crypthash::test

#else  // the tests

#include "harness.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define CRYPTHASH_HAVE_MEMCHECK 1
#else
#define CRYPTHASH_HAVE_MEMCHECK 0
#endif

namespace crypthash::test {
namespace {

using simd512::Avx512Level;

std::vector<const KernelCase *> case_params(bool one_instance) {
  std::vector<const KernelCase *> params;
  for (const KernelCase &c : kKernelCases) {
    if (!one_instance || c.instance == &instance::fsponge768) params.push_back(&c);
  }
  return params;
}

class Kernel512Test : public ::testing::TestWithParam<const KernelCase *> {
 protected:
  void SetUp() override {
    const Avx512Level has = simd512::avx512_level();
    if (has < kase().needs) {
      GTEST_SKIP() << kase().name << " needs " << simd512::level_name(kase().needs)
                   << " with the opmask and ZMM state saved by the operating system; this "
                   << "processor and system give " << simd512::level_name(has);
    }
  }
  const KernelCase &kase() const { return *GetParam(); }
  const Instance &instance() const { return *GetParam()->instance; }
  const Library &ref() const { return load(reference_of(instance())); }
};

std::string case_name(const ::testing::TestParamInfo<const KernelCase *> &info) {
  return info.param->name;
}

// ---- The permutation ----

// The rotation variants, once each: the permutation does not depend on the instance.
class Permutation : public Kernel512Test {};

// Every round count from 0 to 24, on four unequal random states: the single-state kernel on each,
// the four-state kernel on all four at once.
TEST_P(Permutation, EveryRoundCountMatchesTheReference) {
  ASSERT_NE(ref().permutation, nullptr);
  for (int rounds = 0; rounds <= kMaxRounds; ++rounds) {
    Bytes want[4], single[4], four[4];
    for (int s = 0; s < 4; ++s) {
      want[s] = random_bytes(256, 100 * rounds + s);
      single[s] = four[s] = want[s];
      ref().permutation(want[s].data(), rounds);
      kase().permute_rounds(single[s].data(), rounds);
    }
    uint8_t *const states[4] = {four[0].data(), four[1].data(), four[2].data(), four[3].data()};
    kase().permute_rounds4(states, rounds);
    for (int s = 0; s < 4; ++s) {
      ASSERT_EQ(to_hex(single[s]), to_hex(want[s])) << rounds << " rounds, state " << s;
      ASSERT_EQ(to_hex(four[s]), to_hex(want[s])) << rounds << " rounds, four-state slot " << s;
    }
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Permutation);
INSTANTIATE_TEST_SUITE_P(Kernel512, Permutation, ::testing::ValuesIn(case_params(true)),
                         [](const ::testing::TestParamInfo<const KernelCase *> &info) {
                           return std::string(strchr(info.param->name, '_') + 1);
                         });

// ---- The single-state kernel through the streaming driver ----

class Streaming : public Kernel512Test {};

// Every byte length over three blocks (with and without a partial final byte) and every bit length
// around each block edge; the message ends just before an inaccessible page, so a read past its
// last byte faults, and the bytes around the digest must stay untouched. Extendable output is
// checked at 64 bytes and, for odd lengths, squeezed over three blocks.
TEST_P(Streaming, MatchesTheReferenceAtEveryLengthAroundTheBlocks) {
  const int rate = instance().rate;
  std::vector<uint64_t> lengths;
  for (uint64_t n = 0; n <= 3 * static_cast<uint64_t>(rate) + 8; ++n) {
    lengths.push_back(8 * n);
    lengths.push_back(8 * n + 1 + n % 7);
  }
  for (uint64_t edge = 1; edge <= 3; ++edge) {
    for (uint64_t bits = 8 * rate * edge - 9; bits <= 8 * rate * edge + 9; ++bits) {
      lengths.push_back(bits);
    }
  }
  const Bytes msg = random_bytes(3 * rate + 16, 7);
  GuardedBuffer guarded(msg.size());
  constexpr size_t kMargin = 16;
  constexpr uint8_t kCanary = 0x5A;
  for (const uint64_t bits : lengths) {
    const size_t n = static_cast<size_t>((bits + 7) / 8);
    uint8_t *data = guarded.last(n);
    memcpy(data, msg.data(), n);
    const size_t out_len = instance().fixed_output() ? instance().digest
                           : bits % 2 ? 3 * rate - 5
                                      : 64;
    const int hashbitlen = instance().fixed_output() ? 8 * instance().digest
                                                     : static_cast<int>(8 * out_len);
    const Call want = call_hash(ref(), hashbitlen, msg.data(), bits, out_len);
    ASSERT_EQ(want.result, 0);
    Bytes out(kMargin + out_len + kMargin, kCanary);
    kase().hash(data, bits, out.data() + kMargin, out_len);
    ASSERT_EQ(to_hex(out.data() + kMargin, out_len), to_hex(want.out)) << bits << " bits";
    for (size_t i = 0; i < kMargin; ++i) {
      ASSERT_EQ(out[i], kCanary) << "byte before the digest written at " << bits << " bits";
      ASSERT_EQ(out[kMargin + out_len + i], kCanary)
          << "byte after the digest written at " << bits << " bits";
    }
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Streaming);
INSTANTIATE_TEST_SUITE_P(Kernel512, Streaming, ::testing::ValuesIn(case_params(false)),
                         case_name);

// ---- Four states at once ----

class FourStates : public Kernel512Test {};

// Four unequal states absorb four different runs of blocks (at odd addresses) in one pass, with
// and without the final-block mark, and end as four single-state runs do.
TEST_P(FourStates, MatchFourSingleStateRuns) {
  const int rate = instance().rate;
  for (const uint64_t n : {1, 3}) {
    for (const bool last : {false, true}) {
      Bytes want[4], got[4], blocks[4];
      for (int s = 0; s < 4; ++s) {
        want[s] = got[s] = random_bytes(256, 10 * n + s + (last ? 5 : 0));
        blocks[s] = random_bytes(n * rate + s, 20 * n + s);
        kase().absorb_into(want[s].data(), blocks[s].data() + s, n, last);
      }
      uint8_t *const states[4] = {got[0].data(), got[1].data(), got[2].data(), got[3].data()};
      const uint8_t *const in[4] = {blocks[0].data(), blocks[1].data() + 1, blocks[2].data() + 2,
                                    blocks[3].data() + 3};
      kase().absorb_into4(states, in, n, last);
      for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(to_hex(got[s]), to_hex(want[s]))
            << n << " blocks, " << (last ? "" : "not ") << "last, state " << s;
      }
    }
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FourStates);
INSTANTIATE_TEST_SUITE_P(Kernel512, FourStates, ::testing::ValuesIn(case_params(false)),
                         case_name);

// ---- Groups of messages ----

class Groups : public Kernel512Test {};

// Two to four messages at once against the reference, one by one: equal lengths around the block
// edges (the final blocks all in the four- or two-state kernel), empty messages (one as NULL),
// and mixed lengths, so that lanes finish at different blocks and the rest go on with fewer
// states. Each message ends just before an inaccessible page; the bytes around each output stay
// untouched. Extendable output alternates 64 bytes and three blocks less five.
TEST_P(Groups, MatchTheReferenceAtMixedLengths) {
  const uint64_t r = 8 * static_cast<uint64_t>(instance().rate);
  std::vector<std::vector<uint64_t>> cases;
  for (const uint64_t bits : {uint64_t{0}, uint64_t{8}, r - 8, r - 3, r, r + 8, 3 * r + 40}) {
    for (size_t n = 2; n <= 4; ++n) cases.push_back(std::vector<uint64_t>(n, bits));
  }
  cases.insert(cases.end(), {
      {0, r},                      // one finishes at once, the other alone after it
      {r + 8, 0, 5},               // the four-state kernel with an idle lane
      {2 * r + 1, r, 0, 3 * r},    // every lane finishes at a different block
      {0, 10 * r + 7, r - 1, 8},   // three finish early, the long one alone
      {5 * r, 5 * r + 3, 8, 16},   // two finish, the two-state kernel takes the other two
      {r, r - 1, r + 1, 2 * r},    // around one edge
  });
  constexpr size_t kMargin = 16;
  constexpr uint8_t kCanary = 0x5A;
  const size_t longest = 10 * instance().rate + 8;
  const Bytes msg = random_bytes(longest + 3, 5);
  for (size_t c = 0; c < cases.size(); ++c) {
    const std::vector<uint64_t> &bits = cases[c];
    const size_t n = bits.size();
    const size_t out_len = instance().fixed_output() ? instance().digest
                           : c % 2                   ? 3 * instance().rate - 5
                                                     : 64;
    const int hashbitlen = static_cast<int>(8 * out_len);
    std::vector<std::unique_ptr<GuardedBuffer>> guarded;
    std::vector<Bytes> outs;
    const uint8_t *data[4];
    uint8_t *out[4];
    for (size_t s = 0; s < n; ++s) {
      const size_t len = static_cast<size_t>((bits[s] + 7) / 8);
      guarded.push_back(std::make_unique<GuardedBuffer>(len + 1));
      uint8_t *at = guarded.back()->last(len);
      memcpy(at, msg.data() + s, len);
      data[s] = bits[s] == 0 && s == 1 ? nullptr : at;
      outs.emplace_back(kMargin + out_len + kMargin, kCanary);
    }
    for (size_t s = 0; s < n; ++s) out[s] = outs[s].data() + kMargin;
    kase().hash_group(n, data, bits.data(), out, out_len);
    for (size_t s = 0; s < n; ++s) {
      const Call want = call_hash(ref(), hashbitlen, msg.data() + s, bits[s], out_len);
      ASSERT_EQ(want.result, 0);
      ASSERT_EQ(to_hex(out[s], out_len), to_hex(want.out))
          << "case " << c << ", message " << s << " of " << n << " (" << bits[s] << " bits)";
      for (size_t i = 0; i < kMargin; ++i) {
        ASSERT_EQ(outs[s][i], kCanary) << "byte before output " << s << " written, case " << c;
        ASSERT_EQ(outs[s][kMargin + out_len + i], kCanary)
            << "byte after output " << s << " written, case " << c;
      }
    }
  }
}

// Constant time under memcheck (the emulated build, which valgrind runs): the message bytes are
// undefined, so a branch or an address that depends on them in the group code, the four- and
// two-state kernels or the single-state kernel is reported. Lengths stay defined: they are
// public. The AVX-512 machine code itself is followed by ConstantTimeDisassembly.avx512.
TEST_P(Groups, MessagesAreSecretUnderMemcheck) {
#if !CRYPTHASH_HAVE_MEMCHECK
  GTEST_SKIP() << "needs valgrind's client requests (valgrind-dev)";
#else
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "runs under valgrind only: ctest -L memcheck";
  const uint64_t r = 8 * static_cast<uint64_t>(instance().rate);
  const size_t out_len = instance().fixed_output() ? instance().digest : 64;
  const unsigned errors_before = VALGRIND_COUNT_ERRORS;
  // Four lanes finishing at different blocks, then three (an idle lane) and the two-state rest.
  for (const std::vector<uint64_t> &bits : std::vector<std::vector<uint64_t>>{
           {2 * r + 1, r, 8, 3 * r}, {r + 8, 5 * r + 3, 5}}) {
    const size_t n = bits.size();
    std::vector<Bytes> secret(n), outs(n, Bytes(out_len));
    const uint8_t *data[4];
    uint8_t *out[4];
    for (size_t s = 0; s < n; ++s) {
      secret[s] = random_bytes(static_cast<size_t>((bits[s] + 7) / 8), 40 + s);
      VALGRIND_MAKE_MEM_UNDEFINED(secret[s].data(), secret[s].size());
      data[s] = secret[s].data();
      out[s] = outs[s].data();
    }
    kase().hash_group(n, data, bits.data(), out, out_len);
    for (size_t s = 0; s < n; ++s) {
      VALGRIND_MAKE_MEM_DEFINED(secret[s].data(), secret[s].size());
      VALGRIND_MAKE_MEM_DEFINED(outs[s].data(), out_len);
      const Call want = call_hash(ref(), static_cast<int>(8 * out_len), secret[s].data(), bits[s], out_len);
      EXPECT_EQ(to_hex(outs[s]), to_hex(want.out)) << "message " << s << " of " << n;
    }
  }
  const unsigned errors = VALGRIND_COUNT_ERRORS - errors_before;
  EXPECT_EQ(errors, 0u) << errors << " branches or addresses depend on the messages (see the valgrind report above)";
#endif
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Groups);
INSTANTIATE_TEST_SUITE_P(Kernel512, Groups, ::testing::ValuesIn(case_params(false)), case_name);

// ---- The AVX-512F kernels run without VBMI2 ----

// This file is compiled with VBMI2 enabled, so the compiler may use it anywhere: the code of every
// function instantiated with RotationAvx512F must still hold no VBMI2 instruction (concatenate
// shifts, byte and word compress and expand), or it faults on a processor without VBMI2.
TEST(Kernel512Code, Avx512FOnlyKernelsUseNoVbmi2Instruction) {
#if defined(CRYPTHASH_SIMD512_EMULATED)
  GTEST_SKIP() << "the emulated build holds no AVX-512 instruction";
#endif
  char exe[PATH_MAX];
  const ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(len, 0);
  exe[len] = 0;
  std::string function;
  int f_only = 0, vbmi2_seen = 0;
  for (const std::string &line :
       command_lines("objdump -d -C --no-show-raw-insn '" + std::string(exe) + "' 2>/dev/null")) {
    if (line.size() > 3 && line[0] != ' ' && line.find(">:") != std::string::npos) {
      function = line.substr(0, line.size() - 1);
      if (function.find("RotationAvx512F") != std::string::npos) ++f_only;
      continue;
    }
    bool is_vbmi2 = false;
    for (const char *mnemonic : {"\tvpshld", "\tvpshrd", "\tvpcompressb", "\tvpcompressw",
                                 "\tvpexpandb", "\tvpexpandw"}) {
      if (line.find(mnemonic) != std::string::npos) is_vbmi2 = true;
    }
    if (!is_vbmi2) continue;
    ASSERT_EQ(function.find("RotationAvx512F"), std::string::npos)
        << "VBMI2 instruction in " << function << ":\n" << line;
    if (function.find("RotationVbmi2") != std::string::npos) ++vbmi2_seen;
  }
  // The scan saw the kernels: the AVX-512F functions, and the VBMI2 ones with their shifts.
  EXPECT_GE(f_only, 6 * 5);
  EXPECT_GT(vbmi2_seen, 0);
}

}  // namespace
}  // namespace crypthash::test

#endif
