// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Every misuse of libcrypthash is refused with its error code, and a refused call writes nothing:
// neither the caller's output nor the hasher changes. Also the instance and kernel queries, and
// CRYPTHASH_KERNEL, read once, on private copies of the library whose first call is still to come.
#include <setjmp.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <set>

#include "libcrypthash_c_calls.h"
#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

// The hasher a refused call starts from.
enum class Start {
  fresh,         // sponge512 (fixed output) or xof128 (extendable), nothing absorbed
  one_byte,      // one byte absorbed
  partial,       // 13 bits absorbed: the message ended inside a byte
  finished,      // after crypthash_final
  squeezing,     // after a squeeze of 10 bytes
  zeroed,        // memory that never saw crypthash_init
  garbage,       // likewise, 0xA5 throughout
  bad_check,     // an initialised hasher with one of its fields overwritten
  bad_phase,
  bad_buffered,
  bad_instance,
};

// The results of the calls made here are not checked, so the caller must pair the states sensibly:
// crypthash_final is refused on xof128 and crypthash_squeeze on sponge512, so finished needs xof
// false and squeezing needs xof true. Otherwise the hasher would come back still fresh.
crypthash_hasher start(Start s, bool xof) {
  const uint8_t data[2] = {0x12, 0x34};
  crypthash_hasher h;
  // The fill gives a fixed value to whatever bytes crypthash_init may leave alone, padding
  // included, because expect_refused later compares the whole struct with memcmp.
  memset(&h, 0x5C, sizeof h);
  crypthash_init(&h, xof ? CRYPTHASH_XOF128 : CRYPTHASH_SPONGE512);
  switch (s) {
    case Start::fresh: break;
    case Start::one_byte: crypthash_update(&h, data, 1); break;
    // 13 bits are the 8 of the first byte and 5 of the second, so the message stops inside
    // data[1].
    case Start::partial: crypthash_update_bits(&h, data, 13); break;
    case Start::finished: {
      unsigned char digest[64];
      crypthash_final(&h, digest, sizeof digest);
      break;
    }
    case Start::squeezing: {
      unsigned char out[10];
      crypthash_squeeze(&h, out, sizeof out);
      break;
    }
    // The two memset states overwrite the initialised hasher completely, so nothing that
    // crypthash_init wrote survives in them.
    case Start::zeroed: memset(&h, 0, sizeof h); break;
    case Start::garbage: memset(&h, 0xA5, sizeof h); break;
    // Flipping a bit changes the field whatever its value was, which storing a constant could not
    // promise.
    case Start::bad_check: h.check_ ^= 1; break;
    case Start::bad_phase: h.phase_ = 9; break;
    // Two bytes are really absorbed and the count then claims 200, so the field contradicts the
    // message.
    case Start::bad_buffered:
      crypthash_update(&h, data, 2);
      h.buffered_ = 200;
      break;
    // The init cases below add CRYPTHASH_TREE_COUNT to reach a refused number; inside a hasher,
    // the plain count must already be refused.
    case Start::bad_instance: h.instance_ = CRYPTHASH_INSTANCE_COUNT; break;
  }
  return h;
}

// Large enough for a call that is wrongly accepted: the furthest any case could write is the third
// output of the batch case, 128 + 64 = 192 bytes. Such a write lands in the buffer and is reported
// instead of running past its end.
constexpr size_t kOut = 256;
constexpr uint8_t kCanary = 0xA5;

// One refused call: start and xof choose the hasher it is given, and expected is the exact code it
// must return. Calls that test a NULL hasher or a one-shot function ignore h, but the hasher is
// compared afterwards all the same.
struct Misuse {
  const char *what;
  Start start;
  bool xof;
  std::function<int(crypthash_hasher *h, unsigned char *out)> call;
  int expected;
};

// The bytes not listed are zero. Some cases pass this array with counts near 2^61 bytes or 2^64
// bits, so the library has to refuse them before it reads any input.
const uint8_t kData[16] = {1, 2, 3};

// The table is built at the first call and lives until the program ends, so the reference stays
// valid. Its lambdas capture nothing; a capture by reference would dangle once this function
// returned.
const std::vector<Misuse> &misuses() {
  using H = crypthash_hasher *;
  using O = unsigned char *;
  // The overflow cases sit right on the limit. After one byte, 8 bits are counted: UINT64_MAX - 7
  // more make exactly 2^64, one past the largest count. For whole bytes, (UINT64_MAX - 8) / 8 + 1
  // is 2^61 - 1 bytes, or 2^64 - 8 bits, and again the sum is 2^64. With a 64-bit size_t, SIZE_MAX
  // / 8 + 1 is 2^61 bytes, whose bit count overflows even on a fresh hasher.
  static const std::vector<Misuse> cases = {
      {"init of a NULL hasher", Start::fresh, false, [](H, O) { return crypthash_init(nullptr, CRYPTHASH_SPONGE512); }, CRYPTHASH_ERROR_NULL},
      {"init past the last instance", Start::fresh, false, [](H h, O) { return c_init(h, CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT); }, CRYPTHASH_ERROR_INSTANCE},
      {"init with instance -1", Start::fresh, false, [](H h, O) { return c_init(h, -1); }, CRYPTHASH_ERROR_INSTANCE},
      {"init with instance 256", Start::fresh, false, [](H h, O) { return c_init(h, 256); }, CRYPTHASH_ERROR_INSTANCE},
      {"update of a NULL hasher", Start::fresh, false, [](H, O) { return crypthash_update(nullptr, kData, 1); }, CRYPTHASH_ERROR_NULL},
      {"update from NULL", Start::fresh, false, [](H h, O) { return crypthash_update(h, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"update_bits from NULL", Start::fresh, false, [](H h, O) { return crypthash_update_bits(h, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"update after final", Start::finished, false, [](H h, O) { return crypthash_update(h, kData, 1); }, CRYPTHASH_ERROR_FINISHED},
      {"empty update after final", Start::finished, false, [](H h, O) { return crypthash_update(h, kData, 0); }, CRYPTHASH_ERROR_FINISHED},
      {"update_bits after final", Start::finished, false, [](H h, O) { return crypthash_update_bits(h, kData, 3); }, CRYPTHASH_ERROR_FINISHED},
      {"final after final", Start::finished, false, [](H h, O out) { return crypthash_final(h, out, 64); }, CRYPTHASH_ERROR_FINISHED},
      {"update after squeeze", Start::squeezing, true, [](H h, O) { return crypthash_update(h, kData, 1); }, CRYPTHASH_ERROR_FINISHED},
      {"update_bits after squeeze", Start::squeezing, true, [](H h, O) { return crypthash_update_bits(h, kData, 8); }, CRYPTHASH_ERROR_FINISHED},
      {"update after a partial byte", Start::partial, false, [](H h, O) { return crypthash_update(h, kData, 1); }, CRYPTHASH_ERROR_PARTIAL},
      {"empty update after a partial byte", Start::partial, false, [](H h, O) { return crypthash_update(h, kData, 0); }, CRYPTHASH_ERROR_PARTIAL},
      {"update_bits after a partial byte", Start::partial, true, [](H h, O) { return crypthash_update_bits(h, kData, 8); }, CRYPTHASH_ERROR_PARTIAL},
      {"final with one byte too few", Start::fresh, false, [](H h, O out) { return crypthash_final(h, out, 63); }, CRYPTHASH_ERROR_LENGTH},
      {"final with one byte too many", Start::one_byte, false, [](H h, O out) { return crypthash_final(h, out, 65); }, CRYPTHASH_ERROR_LENGTH},
      {"final with no bytes", Start::partial, false, [](H h, O out) { return crypthash_final(h, out, 0); }, CRYPTHASH_ERROR_LENGTH},
      {"final into NULL", Start::fresh, false, [](H h, O) { return crypthash_final(h, nullptr, 64); }, CRYPTHASH_ERROR_NULL},
      {"final on extendable output", Start::fresh, true, [](H h, O out) { return crypthash_final(h, out, 64); }, CRYPTHASH_ERROR_MODE},
      {"squeeze on fixed output", Start::fresh, false, [](H h, O out) { return crypthash_squeeze(h, out, 64); }, CRYPTHASH_ERROR_MODE},
      {"squeeze into NULL", Start::squeezing, true, [](H h, O) { return crypthash_squeeze(h, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"squeeze into NULL before the first output", Start::one_byte, true, [](H h, O) { return crypthash_squeeze(h, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"bit count past 2^64 - 1 (update_bits)", Start::one_byte, false, [](H h, O) { return crypthash_update_bits(h, kData, UINT64_MAX - 7); }, CRYPTHASH_ERROR_LENGTH},
      {"bit count past 2^64 - 1 (update)", Start::one_byte, true, [](H h, O) { return crypthash_update(h, kData, (UINT64_MAX - 8) / 8 + 1); }, CRYPTHASH_ERROR_LENGTH},
      {"byte count whose bits overflow", Start::fresh, false, [](H h, O) { return crypthash_update(h, kData, SIZE_MAX / 8 + 1); }, CRYPTHASH_ERROR_LENGTH},
      {"reset of a NULL hasher", Start::fresh, false, [](H, O) { return crypthash_reset(nullptr); }, CRYPTHASH_ERROR_NULL},
      {"one-shot past the last instance", Start::fresh, false, [](H, O out) { return c_hash(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT, kData, 8, out, 512); }, CRYPTHASH_ERROR_INSTANCE},
      {"one-shot of instance -1", Start::fresh, false, [](H, O out) { return c_hash(-1, kData, 8, out, 512); }, CRYPTHASH_ERROR_INSTANCE},
      {"one-shot into NULL", Start::fresh, false, [](H, O) { return crypthash_hash(CRYPTHASH_SPONGE512, kData, 8, nullptr, 512); }, CRYPTHASH_ERROR_NULL},
      {"one-shot from NULL", Start::fresh, false, [](H, O out) { return crypthash_hash(CRYPTHASH_SPONGE512, nullptr, 8, out, 512); }, CRYPTHASH_ERROR_NULL},
      {"one-shot of 511 bits", Start::fresh, false, [](H, O out) { return crypthash_hash(CRYPTHASH_SPONGE512, kData, 8, out, 511); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of 513 bits", Start::fresh, false, [](H, O out) { return crypthash_hash(CRYPTHASH_SPONGE512, kData, 8, out, 513); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of 384 bits from sponge512", Start::fresh, false, [](H, O out) { return crypthash_hash(CRYPTHASH_SPONGE512, kData, 8, out, 384); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of no output", Start::fresh, true, [](H, O out) { return crypthash_hash(CRYPTHASH_XOF128, kData, 8, out, 0); }, CRYPTHASH_ERROR_LENGTH},
      {"many: NULL arrays", Start::fresh, false, [](H, O) { return crypthash_hash_many(CRYPTHASH_SPONGE512, 2, nullptr, nullptr, nullptr, 512); }, CRYPTHASH_ERROR_NULL},
      {"many: the second output NULL", Start::fresh, false, [](H, O out) {
         // The first message and output are valid. As the buffer must stay untouched, every
         // pointer has to be checked before the first digest is written.
         const void *data[2] = {kData, kData};
         const uint64_t bits[2] = {8, 16};
         unsigned char *outs[2] = {out, nullptr};
         return crypthash_hash_many(CRYPTHASH_SPONGE512, 2, data, bits, outs, 512);
       }, CRYPTHASH_ERROR_NULL},
      {"many: the third message NULL", Start::fresh, true, [](H, O out) {
         // The NULL message has a length of 1 bit, since NULL with length 0 would be allowed. The
         // outputs lie 64 bytes apart, the size of the 512 bits asked for, so they do not overlap.
         const void *data[3] = {kData, kData, nullptr};
         const uint64_t bits[3] = {8, 16, 1};
         unsigned char *outs[3] = {out, out + 64, out + 128};
         return crypthash_hash_many(CRYPTHASH_XOF128, 3, data, bits, outs, 512);
       }, CRYPTHASH_ERROR_NULL},
      {"many: a wrong digest length", Start::fresh, false, [](H, O out) {
         // 520 bits are a whole 65 bytes, so the length is wrong only because sponge512 gives
         // exactly 512 bits.
         const void *data[1] = {kData};
         const uint64_t bits[1] = {8};
         unsigned char *outs[1] = {out};
         return crypthash_hash_many(CRYPTHASH_SPONGE512, 1, data, bits, outs, 520);
       }, CRYPTHASH_ERROR_LENGTH},
  };
  return cases;
}

// Builds a new hasher and output buffer for each call, so no case depends on the one before. The
// checks are EXPECT, not ASSERT: one failure still lets the others report, and the text in what
// tells which case it was.
void expect_refused(const char *what, Start s, bool xof, const std::function<int(crypthash_hasher *, unsigned char *)> &call,
                    int expected) {
  crypthash_hasher h = start(s, xof);
  // The copy is taken after start has finished, so the comparison sees only what the refused call
  // did.
  const crypthash_hasher before = h;
  Bytes out(kOut, kCanary);
  EXPECT_EQ(call(&h, out.data()), expected) << what;
  EXPECT_EQ(memcmp(&h, &before, sizeof h), 0) << what << ": the hasher changed";
  // Comparing as hex makes a failure print the bytes that were written.
  EXPECT_EQ(to_hex(out), to_hex(Bytes(kOut, kCanary))) << what << ": output written";
}

TEST(LibcrypthashRefusals, EveryMisuseIsRefusedAndWritesNothing) {
  for (const Misuse &m : misuses()) expect_refused(m.what, m.start, m.xof, m.call, m.expected);
}

// A hasher that never went through crypthash_init, or whose fields were overwritten, is refused by
// every call that takes one.
TEST(LibcrypthashRefusals, UninitialisedOrCorruptedHashers) {
  // The arguments are valid in themselves, so on a sound hasher of the right kind each call would
  // succeed and only the damage can cause the refusal.
  const std::pair<const char *, std::function<int(crypthash_hasher *, unsigned char *)>> calls[] = {
      {"update", [](crypthash_hasher *h, unsigned char *) { return crypthash_update(h, kData, 1); }},
      {"update_bits", [](crypthash_hasher *h, unsigned char *) { return crypthash_update_bits(h, kData, 3); }},
      {"final", [](crypthash_hasher *h, unsigned char *out) { return crypthash_final(h, out, 64); }},
      {"squeeze", [](crypthash_hasher *h, unsigned char *out) { return crypthash_squeeze(h, out, 64); }},
      {"reset", [](crypthash_hasher *h, unsigned char *) { return crypthash_reset(h); }},
  };
  const std::pair<const char *, Start> starts[] = {
      {"zeroed", Start::zeroed},          {"garbage", Start::garbage},
      {"check", Start::bad_check},        {"phase", Start::bad_phase},
      {"buffered", Start::bad_buffered},  {"instance", Start::bad_instance},
  };
  for (const auto &[start_name, s] : starts) {
    // Both kinds run through all five calls, so final also meets xof128 and squeeze meets
    // sponge512. The expected code is still CRYPTHASH_ERROR_HASHER, not CRYPTHASH_ERROR_MODE: the
    // hasher has to be checked before its kind of output.
    for (bool xof : {false, true}) {
      for (const auto &[call_name, call] : calls) {
        const std::string what = std::string(call_name) + " on a hasher " + start_name + (xof ? " (xof128)" : " (sponge512)");
        expect_refused(what.c_str(), s, xof, call, CRYPTHASH_ERROR_HASHER);
      }
    }
  }
}

// What the refusals leave working: reset after final starts over, a squeeze of no bytes ends the
// message, and a NULL pointer with nothing to read or write is accepted.
TEST(LibcrypthashRefusals, EdgesThatAreNotMisuse) {
  // The same message is hashed twice, streamed after a reset and in one shot. Equal digests show
  // that reset dropped the old message and that the empty updates added nothing.
  const Bytes abc = {'a', 'b', 'c'};
  unsigned char d1[64], d2[64];
  crypthash_hasher h = start(Start::finished, false);
  ASSERT_EQ(crypthash_reset(&h), 0);
  ASSERT_EQ(crypthash_update(&h, nullptr, 0), 0);
  ASSERT_EQ(crypthash_update_bits(&h, nullptr, 0), 0);
  ASSERT_EQ(crypthash_update(&h, abc.data(), 3), 0);
  ASSERT_EQ(crypthash_final(&h, d1, 64), 0);
  // The one-shot call counts in bits, 24 for three bytes and 512 for 64, while update and final
  // above count in bytes.
  ASSERT_EQ(crypthash_hash(CRYPTHASH_SPONGE512, abc.data(), 24, d2, 512), 0);
  EXPECT_EQ(to_hex(d1, 64), to_hex(d2, 64));
  // Only acceptance of the empty message is tested here; the digest in d2 is not compared.
  ASSERT_EQ(crypthash_hash(CRYPTHASH_SPONGE512, nullptr, 0, d2, 512), 0);

  h = start(Start::fresh, true);
  ASSERT_EQ(crypthash_squeeze(&h, nullptr, 0), 0);
  EXPECT_EQ(crypthash_update(&h, abc.data(), 1), CRYPTHASH_ERROR_FINISHED) << "the empty squeeze ends the message";
  // With a count of 0 there is no element to read, so all three arrays may be NULL.
  ASSERT_EQ(crypthash_hash_many(CRYPTHASH_SPONGE512, 0, nullptr, nullptr, nullptr, 512), 0);
}

TEST(LibcrypthashQueries, InstancesAndErrors) {
  // The number found by name must also be the index into instance::all, so the order of that array
  // and the library's numbering have to change together.
  for (const Instance *instance : instance::all) {
    const int id = crypthash_instance_by_name(instance->name);
    ASSERT_GE(id, 0) << instance->name;
    EXPECT_EQ(instance::all[id], instance);
    EXPECT_STREQ(crypthash_instance_name(crypthash_instance(id)), instance->name);
    EXPECT_EQ(crypthash_digest_size(crypthash_instance(id)), size_t(instance->digest));
    EXPECT_EQ(crypthash_block_size(crypthash_instance(id)), size_t(instance->rate));
  }
  // Names in any case; only ASCII letters fold (a fold by OR 0x20 would take "\x11" for '1').
  for (const char *name : {"SPONGE512", "Sponge512", "sPoNgE512"}) EXPECT_EQ(crypthash_instance_by_name(name), CRYPTHASH_SPONGE512) << name;
  // The bytes 0x11 and 0x12 become '1' and '2' when 0x20 is set, so a careless fold would read
  // xof128. The literal is split before the 8 because a hex escape would otherwise take that digit
  // as its own. 0xD3 is 'S' with the top bit set, which must not match either.
  for (const char *name : {"", "sponge", "sponge512 ", "xof", "xof\x11" "\x12" "8", "SPONGE512\xC3", "\xD3PONGE512"}) {
    EXPECT_EQ(crypthash_instance_by_name(name), -1) << name;
  }
  EXPECT_EQ(crypthash_instance_by_name(nullptr), -1);
  // Each query has its own failure value. crypthash_extendable needs -1 because its 0 already
  // means fixed output.
  for (int bad : {-1, CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT, 1000}) {
    EXPECT_EQ(c_instance_name(bad), nullptr) << bad;
    EXPECT_EQ(c_digest_size(bad), 0u) << bad;
    EXPECT_EQ(c_block_size(bad), 0u) << bad;
    EXPECT_EQ(c_extendable(bad), -1) << bad;
    EXPECT_EQ(c_default_output_size(bad), 0u) << bad;
  }

  // Every code from 0 to the first without a name has a name and a message of its own.
  std::set<std::string> names, messages;
  int codes = 0;
  // The loop stops at the first code without a name, so the codes must run from 0 without gaps. A
  // gap at or below CRYPTHASH_ERROR_MISMATCH ends the count early and fails the check after the
  // loop.
  for (; crypthash_error_name(codes) != nullptr; ++codes) {
    names.insert(crypthash_error_name(codes));
    messages.insert(crypthash_strerror(codes));
  }
  EXPECT_GT(codes, CRYPTHASH_ERROR_MISMATCH);
  // A set keeps one copy of equal strings, so two codes sharing a name would make it smaller than
  // codes.
  EXPECT_EQ(names.size(), size_t(codes)) << "one name per code";
  EXPECT_EQ(messages.size(), size_t(codes)) << "one message per code";
  EXPECT_STREQ(crypthash_error_name(CRYPTHASH_OK), "CRYPTHASH_OK");
  EXPECT_STREQ(crypthash_error_name(CRYPTHASH_ERROR_NULL), "CRYPTHASH_ERROR_NULL");
  EXPECT_STREQ(crypthash_error_name(CRYPTHASH_ERROR_STATE), "CRYPTHASH_ERROR_STATE");
  EXPECT_EQ(crypthash_error_name(-1), nullptr);
  // Codes out of range share one text, and the next check makes sure that it belongs to no real
  // code. This relies on 100 staying above the last code in use.
  EXPECT_STREQ(crypthash_strerror(-1), crypthash_strerror(100));
  EXPECT_EQ(messages.count(crypthash_strerror(100)), 0u);
  EXPECT_STREQ(crypthash_version(), CRYPTHASH_VERSION_STRING);
}

// The facts a binding asks for instead of typing them.
TEST(LibcrypthashQueries, FactsForBindings) {
  // The size the library reports is held against sizeof in this build and against the header's
  // constant, so a binding may rely on either.
  EXPECT_EQ(crypthash_hasher_size(), sizeof(crypthash_hasher));
  EXPECT_EQ(crypthash_hasher_size(), size_t{CRYPTHASH_HASHER_SIZE});
  EXPECT_EQ(crypthash_hmac_hasher_size(), sizeof(crypthash_hmac_hasher));
  EXPECT_EQ(crypthash_hmac_hasher_size(), size_t{CRYPTHASH_HMAC_HASHER_SIZE});
  EXPECT_EQ(crypthash_export_size(), size_t{CRYPTHASH_EXPORT_SIZE});
  for (const Instance *instance : instance::all) {
    const auto id = crypthash_instance(crypthash_instance_by_name(instance->name));
    EXPECT_EQ(crypthash_extendable(id), instance->fixed_output() ? 0 : 1) << instance->name;
    EXPECT_EQ(crypthash_default_output_size(id),
              instance->fixed_output() ? size_t(instance->digest) : size_t{CRYPTHASH_XOF_DEFAULT_SIZE})
        << instance->name;
  }
  // The loop compares with the header's constant and would follow a change to it; this line pins
  // the number itself, 64 bytes.
  EXPECT_EQ(crypthash_default_output_size(CRYPTHASH_XOF160), 64u) << "the tool's 512 bits";
}

#if defined(__aarch64__)
// The kernels every build lists, and one beside portable that every processor of the
// architecture runs.
constexpr const char *kListedKernels[] = {"portable", "neon", "neon_sha3"};
constexpr const char *kEveryProcessorKernel = "neon";

// A signal handler receives nothing but the signal number here, so the place to jump back to has
// to be a global.
sigjmp_buf g_illegal_instruction;
// Returning normally would run the same instruction again and raise the signal again, so the
// handler jumps out instead.
void on_illegal_instruction(int) { siglongjmp(g_illegal_instruction, 1); }

// Whether the processor executes EOR3 (of the SHA3 extension), by running one: a processor or
// emulator without it raises SIGILL.
bool executes_eor3() {
  struct sigaction handler {}, saved {};
  handler.sa_handler = on_illegal_instruction;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGILL, &handler, &saved);
  bool executed = false;
  // sigsetjmp returns 0 at first and the instruction is tried; after SIGILL it returns 1 and the
  // block is skipped, with executed still false. The second argument saves the signal mask: SIGILL
  // is blocked while its handler runs, and without restoring the mask it would stay blocked after
  // the jump.
  if (sigsetjmp(g_illegal_instruction, 1) == 0) {
    // Given as a number, the instruction assembles even where the build does not enable the SHA3
    // extension. The register contents do not matter, only whether it runs.
    __asm__ volatile(".inst 0xce010800" ::: "v0");  // eor3 v0.16b, v0.16b, v1.16b, v2.16b
    executed = true;
  }
  // Put back on both paths, so that a later SIGILL elsewhere is not sent to a jump buffer whose
  // function has returned.
  sigaction(SIGILL, &saved, nullptr);
  return executed;
}

// The processor's own report, by executing the instructions rather than asking the library.
bool compiler_says_supported(const std::string &kernel) {
  if (kernel == "portable" || kernel == "neon") return true;
  if (kernel == "neon_sha3") return executes_eor3();
  // A kernel name unknown here counts as unsupported, so a kernel added to the library must be
  // added here too, or ListSupportAndChoice fails on machines that run it.
  return false;
}
#else
constexpr const char *kListedKernels[] = {"portable", "avx", "avx2", "avx512vl", "avx512f", "avx512vbmi2"};
// SSE2 belongs to the x86-64 baseline, so the function below answers for it without a run-time
// check.
constexpr const char *kEveryProcessorKernel = "sse2";

// The processor's own report, through the compiler's run-time check rather than the library's.
bool compiler_says_supported(const std::string &kernel) {
  __builtin_cpu_init();
  if (kernel == "portable" || kernel == "sse2") return true;
  if (kernel == "avx") return __builtin_cpu_supports("avx");
  if (kernel == "avx2") return __builtin_cpu_supports("avx2");
  // The AVX-512 conditions build on each other: each one includes the one before, starting from
  // AVX2.
  const bool avx512vl = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512vl");
  if (kernel == "avx512vl") return avx512vl;
  const bool avx512bw = avx512vl && __builtin_cpu_supports("avx512bw") &&
                        __builtin_cpu_supports("avx512dq");
  // This kernel needs more than its name says: AVX512F alone is not enough, as VL, BW and DQ must
  // be there with AVX2. A processor lacking one of them has to be reported as unsupported.
  if (kernel == "avx512f") return avx512bw;
  if (kernel == "avx512vbmi2") return avx512bw && __builtin_cpu_supports("avx512vbmi2");
  return false;
}
#endif

TEST(LibcrypthashKernels, ListSupportAndChoice) {
  const std::vector<const char *> names = kernel_names();
  const std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const char *required : kListedKernels)
    EXPECT_EQ(unique.count(required), 1u) << required;
  EXPECT_STREQ(names.back(), "portable");

  // NULL returns to the automatic choice. It comes first because a test run earlier in this
  // process may have left another kernel selected.
  ASSERT_EQ(crypthash_use_kernel(nullptr), 0);
  // The automatic choice is a kernel this machine runs: the first one of the list, or of the
  // order measured on this processor family.
  const char *automatic = crypthash_kernel();
  EXPECT_EQ(crypthash_kernel_supported(automatic), 1) << automatic;
  for (const char *name : names) {
    const bool supported = crypthash_kernel_supported(name) == 1;
    // Valgrind runs the program on a processor of its own making, so the two reports are compared
    // only outside it.
    if (RUNNING_ON_VALGRIND == 0) {
      EXPECT_EQ(supported, compiler_says_supported(name)) << name;
    }
    EXPECT_EQ(crypthash_use_kernel(name), supported ? CRYPTHASH_OK : CRYPTHASH_ERROR_UNSUPPORTED) << name;
    // A refused request must leave the kernel in use as it was. That is the automatic one, because
    // each turn of the loop ends by selecting it again.
    EXPECT_STREQ(crypthash_kernel(), supported ? name : automatic) << "after asking for " << name;
    ASSERT_EQ(crypthash_use_kernel(automatic), 0);
  }
  // Unlike instance names, kernel names are matched exactly: "AVX2" is refused for its case and
  // "avx2 " for its space. An unknown name gives CRYPTHASH_ERROR_KERNEL, while a known one this
  // machine cannot run gives CRYPTHASH_ERROR_UNSUPPORTED.
  for (const char *name : {"", "AVX2", "avx2 ", "avx512", "none"}) {
    EXPECT_EQ(crypthash_use_kernel(name), CRYPTHASH_ERROR_KERNEL) << name;
    EXPECT_EQ(crypthash_kernel_supported(name), 0) << name;
    EXPECT_STREQ(crypthash_kernel(), automatic);
  }
  EXPECT_EQ(crypthash_kernel_supported(nullptr), 0);
  // Leaves the automatic choice in place for the tests that follow.
  crypthash_use_kernel(nullptr);
}

// CRYPTHASH_KERNEL names the kernel to start with; an unknown name, or one this machine cannot
// run, leaves the automatic choice. It is read once: a later change does not count, and a
// crypthash_use_kernel before the first call wins.
TEST(LibcrypthashKernels, EnvironmentNamesTheFirstKernel) {
  ASSERT_EQ(crypthash_use_kernel(nullptr), 0);
  const std::string automatic = crypthash_kernel();
  // Stays empty on a machine that runs every listed kernel, and the case that needs such a name is
  // then left out.
  std::string unsupported;
  for (const char *name : kernel_names()) {
    if (!crypthash_kernel_supported(name)) unsupported = name;
  }
  std::vector<std::pair<std::string, std::string>> cases = {
      {"portable", "portable"}, {kEveryProcessorKernel, kEveryProcessorKernel},
      {"nonsense", automatic}, {"", automatic}};
  if (!unsupported.empty()) cases.push_back({unsupported, automatic});
  const char *saved = getenv("CRYPTHASH_KERNEL");
  // The value is copied because the setenv calls below may invalidate the pointer from getenv.
  // After this, saved only tells whether the variable was set at all, which an empty string could
  // not.
  const std::string saved_value = saved ? saved : "";
  for (const auto &[value, want] : cases) {
    // The variable must be set before the new copy of the library gets its first call. A private
    // copy is needed because the one linked into this program has already chosen its kernel.
    setenv("CRYPTHASH_KERNEL", value.c_str(), 1);
    FreshLibrary lib;
    auto kernel = lib.get<const char *()>("crypthash_kernel");
    auto hash = lib.get<int(crypthash_instance, const void *, uint64_t, unsigned char *, uint64_t)>("crypthash_hash");
    unsigned char out[64];
    ASSERT_EQ(hash(CRYPTHASH_SPONGE512, "abc", 24, out, 512), 0);
    EXPECT_EQ(std::string(kernel()), want) << "CRYPTHASH_KERNEL=" << value;
    // The change would show in every case that expects a kernel other than portable; an answer
    // that stays the same means the variable was not read again.
    setenv("CRYPTHASH_KERNEL", "portable", 1);
    EXPECT_EQ(std::string(kernel()), want) << "read again after CRYPTHASH_KERNEL=" << value;
  }
  {
    // The variable and the explicit request name different kernels, so the answer shows which of
    // them won.
    setenv("CRYPTHASH_KERNEL", "portable", 1);
    FreshLibrary lib;
    ASSERT_EQ(lib.get<int(const char *)>("crypthash_use_kernel")(kEveryProcessorKernel), 0);
    EXPECT_STREQ(lib.get<const char *()>("crypthash_kernel")(), kEveryProcessorKernel);
  }
  // A variable that was unset before is removed again, not left behind as an empty string.
  if (saved) {
    setenv("CRYPTHASH_KERNEL", saved_value.c_str(), 1);
  } else {
    unsetenv("CRYPTHASH_KERNEL");
  }
}

}  // namespace
}  // namespace crypthash::test
