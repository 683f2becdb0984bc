// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The saved state (crypthash_export / crypthash_import): a hash saved at any point, in the middle
// of a block, after a partial byte or in the middle of the output, and taken back on every kernel
// finishes as the original would; the bytes are the documented ones; and a buffer that was damaged
// in any one byte, cut short, or that breaks a rule of the form under a valid check value, is
// refused and leaves the hasher as it was (and crypthash_saved_info refuses it as well).
#include <string.h>

#include <random>

#include "../../product/test_vectors.h"
#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

using Saved = std::array<unsigned char, CRYPTHASH_EXPORT_SIZE>;

Saved save(const crypthash_hasher &h) {
  Saved s{};
  EXPECT_EQ(crypthash_export(&h, s.data(), s.size()), 0);
  return s;
}

std::vector<const char *> supported_kernels() {
  std::vector<const char *> names;
  for (const char *k : kernel_names()) {
    if (crypthash_kernel_supported(k)) names.push_back(k);
  }
  return names;
}

class LibcrypthashSavedState : public KernelTest {};

// Saved on this kernel at random points (a partial byte, or part of the output already read, among
// them), taken back on every kernel: the same digest or output stream as the original's.
TEST_P(LibcrypthashSavedState, ResumesOnEveryKernel) {
  std::mt19937_64 rng(0x5A7E0000 + strlen(GetParam()));
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    for (int trial = 0; trial < 12; ++trial) {
      const Bytes message = random_bytes(rng() % (4 * rate), rng());
      const size_t at = rng() % (message.size() + 1);
      crypthash_hasher h;
      ASSERT_EQ(crypthash_init(&h, id_of(*instance)), 0);
      ASSERT_EQ(crypthash_update(&h, message.data(), at), 0);
      std::string where = std::to_string(at) + " of " + std::to_string(message.size()) + " bytes";
      int ending = static_cast<int>(rng() % 3);
      if (ending == 1 && at == message.size()) ending = 0;  // no byte left to end inside
      if (ending == 2 && instance->fixed_output()) ending = 0;  // no output to read before final
      if (ending == 1) {
        // The message ends inside a byte; its last bits are the rest of the data.
        ASSERT_EQ(crypthash_update_bits(&h, message.data() + at, 5), 0);
        where += " and 5 bits";
      } else if (ending == 2) {
        ASSERT_EQ(crypthash_update(&h, message.data() + at, message.size() - at), 0);
        Bytes first(rng() % (2 * rate));
        ASSERT_EQ(crypthash_squeeze(&h, first.data(), first.size()), 0);
        where = "all, " + std::to_string(first.size()) + " output bytes read";
      }
      const Saved saved = save(h);
      crypthash_hasher original = h;
      auto rest = [&](crypthash_hasher &g) {
        if (ending == 0) {
          EXPECT_EQ(crypthash_update(&g, message.data() + at, message.size() - at), 0);
        }
        return finish(g, *instance, 2 * rate + 3);
      };
      const std::string want = to_hex(rest(original));
      for (const char *kernel : supported_kernels()) {
        ASSERT_EQ(crypthash_use_kernel(kernel), 0);
        crypthash_hasher resumed;
        memset(&resumed, 0xEE, sizeof resumed);
        ASSERT_EQ(crypthash_import(&resumed, saved.data(), saved.size()), 0);
        const Saved again = save(resumed);
        EXPECT_EQ(to_hex(again.data(), again.size()), to_hex(saved.data(), saved.size())) << "saved again, the same bytes";
        EXPECT_EQ(to_hex(rest(resumed)), want) << instance->name << ", saved after " << where
                                               << " on " << GetParam() << ", resumed on " << kernel;
      }
      ASSERT_EQ(crypthash_use_kernel(GetParam()), 0);
    }
  }
}

// The saved states of product/test_vectors.json (one of each phase): the same message and output
// read on this kernel export exactly those bytes, and a hasher imported from them finishes with
// the vector's output.
TEST_P(LibcrypthashSavedState, TestVectors) {
  for (const test_vectors::SavedState &v : test_vectors::kSavedStates) {
    const Instance &instance = *test_vectors::instance_named(v.instance);
    SCOPED_TRACE(std::string(v.instance) + ", " + std::to_string(v.message.bits) + " bits, " +
                 std::to_string(v.squeezed) + " bytes read");
    const Bytes message = test_vectors::bytes_of(v.message);
    crypthash_hasher h;
    ASSERT_EQ(crypthash_init(&h, id_of(instance)), 0);
    ASSERT_EQ(crypthash_update_bits(&h, message.data(), v.message.bits), 0);
    Bytes read(v.squeezed);
    if (!read.empty()) {
      ASSERT_EQ(crypthash_squeeze(&h, read.data(), read.size()), 0);
    }
    const Saved saved = save(h);
    EXPECT_EQ(to_hex(saved.data(), saved.size()), v.saved);

    const Bytes from_file = test_vectors::from_hex(v.saved);
    crypthash_hasher resumed;
    ASSERT_EQ(crypthash_import(&resumed, from_file.data(), from_file.size()), 0);
    Bytes out = finish(resumed, instance, static_cast<size_t>((v.output_bits + 7) / 8));
    if (v.output_bits % 8 != 0) out.back() &= static_cast<uint8_t>(0xFF00 >> (v.output_bits % 8));
    EXPECT_EQ(to_hex(out), v.output);
  }
}

CRYPTHASH_KERNEL_SUITE(LibcrypthashSavedState);

uint64_t le(const unsigned char *p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The check value of a saved state, as the form defines it: the start of the sponge384 digest of
// the 456 bytes before it.
void reseal(Saved &s) {
  unsigned char digest[48];
  ASSERT_EQ(crypthash_hash(CRYPTHASH_SPONGE384, s.data(), 8 * 456, digest, 384), 0);
  memcpy(s.data() + 456, digest, 32);
}

// The bytes are those the header documents, field by field.
TEST(LibcrypthashSavedForm, FieldsAsDocumented) {
  const Bytes message = counter_bytes(300);
  crypthash_hasher h;
  ASSERT_EQ(crypthash_init(&h, CRYPTHASH_FSPONGE1024), 0);
  ASSERT_EQ(crypthash_update(&h, message.data(), 245), 0);
  ASSERT_EQ(crypthash_update_bits(&h, "\xFF", 3), 0);
  const Saved s = save(h);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(s.data()), 8), "crhstate");
  EXPECT_EQ(le(&s[8], 2), 1u) << "format version";
  EXPECT_EQ(s[10], 2) << "phase: the message ended inside a byte";
  EXPECT_EQ(le(&s[12], 2), 5u) << "buffered: 245 - 2 * 120";
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&s[16])), "fsponge1024");
  EXPECT_EQ(le(&s[32], 8), 8u * 245 + 3);
  EXPECT_EQ(memcmp(&s[40], h.state_, 256), 0) << "the state as it is held";
  EXPECT_EQ(to_hex(&s[296], 6), to_hex(message.data() + 240, 5) + "e0") << "buffered bytes, then the partial byte";
  EXPECT_EQ(to_hex(&s[302], 154), to_hex(Bytes(154, 0)));
  Saved resealed = s;
  reseal(resealed);
  EXPECT_EQ(to_hex(resealed.data(), resealed.size()), to_hex(s.data(), s.size())) << "the check value";
}

// The saved states a refusal is tried on.
std::vector<std::pair<std::string, Saved>> sample_states() {
  std::vector<std::pair<std::string, Saved>> states;
  const Bytes message = counter_bytes(400);
  crypthash_hasher h;
  crypthash_init(&h, CRYPTHASH_SPONGE384);
  states.emplace_back("sponge384, empty", save(h));
  crypthash_update(&h, message.data(), 170);
  states.emplace_back("sponge384, 170 bytes", save(h));
  crypthash_update_bits(&h, message.data(), 7);
  states.emplace_back("sponge384, 170 bytes and 7 bits", save(h));
  crypthash_init(&h, CRYPTHASH_XOF128);
  crypthash_update(&h, message.data(), 300);
  unsigned char out[140];
  crypthash_squeeze(&h, out, sizeof out);
  states.emplace_back("xof128, 140 output bytes read", save(h));
  return states;
}

// Refused with CRYPTHASH_ERROR_STATE, the hasher left as it was.
void expect_refused(const unsigned char *buf, size_t size, const std::string &what) {
  crypthash_hasher h, before;
  memset(&h, 0x5C, sizeof h);  // the buffer bytes init leaves alone are compared too
  crypthash_init(&h, CRYPTHASH_SPONGE512);
  crypthash_update(&h, "abc", 3);
  before = h;
  EXPECT_EQ(crypthash_import(&h, buf, size), CRYPTHASH_ERROR_STATE) << what;
  EXPECT_EQ(memcmp(&h, &before, sizeof h), 0) << what << ": the hasher changed";
  int instance = -1;
  EXPECT_EQ(crypthash_saved_info(buf, size, &instance, nullptr), CRYPTHASH_ERROR_STATE) << what;
  EXPECT_EQ(instance, -1) << what;
}

// Every change of any one byte, and every truncation, is refused.
TEST(LibcrypthashSavedForm, DamagedOrCutShortIsRefused) {
  for (const auto &[name, saved] : sample_states()) {
    for (size_t i = 0; i < saved.size(); ++i) {
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        Saved damaged = saved;
        damaged[i] ^= flip;
        crypthash_hasher h;
        memset(&h, 0, sizeof h);
        ASSERT_EQ(crypthash_import(&h, damaged.data(), damaged.size()), CRYPTHASH_ERROR_STATE)
            << name << ": byte " << i << " ^ " << int{flip};
        int instance = -5, phase = -5;
        ASSERT_EQ(crypthash_saved_info(damaged.data(), damaged.size(), &instance, &phase), CRYPTHASH_ERROR_STATE)
            << name << ": byte " << i << " ^ " << int{flip};
        ASSERT_EQ(instance + phase, -10) << "nothing written";
      }
    }
    for (size_t size = 0; size < saved.size(); ++size) {
      expect_refused(saved.data(), size, name + ": cut to " + std::to_string(size) + " bytes");
    }
    Bytes longer(saved.begin(), saved.end());
    longer.push_back(0);
    expect_refused(longer.data(), longer.size(), name + ": a byte too many");
  }
}

// What a saved state holds, read without importing it.
TEST(LibcrypthashSavedForm, InfoWithoutImport) {
  const std::vector<std::pair<std::string, Saved>> states = sample_states();
  const struct {
    int instance, phase;
  } expected[] = {{CRYPTHASH_SPONGE384, CRYPTHASH_SAVED_ABSORBING},
                  {CRYPTHASH_SPONGE384, CRYPTHASH_SAVED_ABSORBING},
                  {CRYPTHASH_SPONGE384, CRYPTHASH_SAVED_PARTIAL},
                  {CRYPTHASH_XOF128, CRYPTHASH_SAVED_SQUEEZING}};
  ASSERT_EQ(states.size(), std::size(expected));
  for (size_t i = 0; i < states.size(); ++i) {
    const Saved &s = states[i].second;
    int instance = -1, phase = -1;
    ASSERT_EQ(crypthash_saved_info(s.data(), s.size(), &instance, &phase), 0) << states[i].first;
    EXPECT_EQ(instance, expected[i].instance) << states[i].first;
    EXPECT_EQ(phase, expected[i].phase) << states[i].first;
    EXPECT_EQ(crypthash_saved_info(s.data(), s.size(), nullptr, nullptr), 0) << "either output may be NULL";
    EXPECT_EQ(crypthash_saved_info(s.data(), s.size() - 1, &instance, nullptr), CRYPTHASH_ERROR_STATE);
  }
  EXPECT_EQ(crypthash_saved_info(nullptr, CRYPTHASH_EXPORT_SIZE, nullptr, nullptr), CRYPTHASH_ERROR_NULL);
}

// Under a valid check value (it is a keyless hash, anyone can make one), a buffer that breaks a
// rule of the form is refused: import takes nothing that export could not have written.
TEST(LibcrypthashSavedForm, ForgedFieldsAreRefused) {
  const auto states = sample_states();
  const Saved &empty = states[0].second, &bytes170 = states[1].second, &partial = states[2].second,
              &squeezing = states[3].second;
  const struct {
    const char *what;
    const Saved &from;
    std::function<void(Saved &)> change;
  } cases[] = {
      {"another magic", bytes170, [](Saved &s) { s[0] = 'C'; }},
      {"format version 2", bytes170, [](Saved &s) { s[8] = 2; }},
      {"format version 0", bytes170, [](Saved &s) { s[8] = 0; }},
      {"phase 0", bytes170, [](Saved &s) { s[10] = 0; }},
      {"phase 4 (finished)", bytes170, [](Saved &s) { s[10] = 4; }},
      {"squeezing on a fixed-output instance", bytes170, [](Saved &s) { s[10] = 3; }},
      {"partial without a partial bit count", bytes170, [](Saved &s) { s[10] = 2; }},
      {"whole bytes with a partial bit count", partial, [](Saved &s) { s[10] = 1; }},
      {"a nonzero byte after the phase", bytes170, [](Saved &s) { s[11] = 1; }},
      {"a nonzero byte after the count", bytes170, [](Saved &s) { s[15] = 1; }},
      {"an unknown instance", bytes170, [](Saved &s) { s[16] = 'x'; }},
      {"a name without its NUL", bytes170, [](Saved &s) { memset(&s[16], 'a', 16); }},
      {"a name with bytes after its NUL", bytes170, [](Saved &s) { s[30] = 'z'; }},
      {"a count that disagrees with the bits", bytes170, [](Saved &s) { s[12] = 11; }},
      {"a count of a whole block", empty, [](Saved &s) { s[12] = 160; s[32] = 0; s[33] = 5; }},
      {"a bit count that disagrees with the count", bytes170, [](Saved &s) { s[32] ^= 8; }},
      {"a nonzero state before the first block", empty, [](Saved &s) { s[40] = 1; }},
      {"a buffer byte past the buffered ones", bytes170, [](Saved &s) { s[296 + 10] = 1; }},
      {"bits of the partial byte past the message", partial, [](Saved &s) { s[296 + 10] |= 1; }},
      {"an output position past the block", squeezing, [](Saved &s) { s[12] = 129; }},
      {"a buffer byte while squeezing", squeezing, [](Saved &s) { s[296] = 1; }},
  };
  for (const auto &c : cases) {
    Saved s = c.from;
    c.change(s);
    reseal(s);
    expect_refused(s.data(), s.size(), c.what);
  }
  // The forged cases start from states that are taken back as they are.
  for (const auto &[name, saved] : states) {
    crypthash_hasher h;
    EXPECT_EQ(crypthash_import(&h, saved.data(), saved.size()), 0) << name;
  }
}

// The misuses of export and import, each refused with nothing written.
TEST(LibcrypthashSavedForm, MisuseIsRefused) {
  crypthash_hasher fresh, finished, zeroed;
  memset(&fresh, 0x5C, sizeof fresh);
  crypthash_init(&fresh, CRYPTHASH_SPONGE512);
  crypthash_init(&finished, CRYPTHASH_SPONGE512);
  unsigned char digest[64];
  crypthash_final(&finished, digest, sizeof digest);
  memset(&zeroed, 0, sizeof zeroed);
  const struct {
    const char *what;
    const crypthash_hasher *h;
    bool null_buffer;
    size_t size;
    int expected;
  } cases[] = {
      {"export of NULL", nullptr, false, CRYPTHASH_EXPORT_SIZE, CRYPTHASH_ERROR_NULL},
      {"export of a finished hash", &finished, false, CRYPTHASH_EXPORT_SIZE, CRYPTHASH_ERROR_FINISHED},
      {"export of a hasher never initialised", &zeroed, false, CRYPTHASH_EXPORT_SIZE, CRYPTHASH_ERROR_HASHER},
      {"export into NULL", &fresh, true, CRYPTHASH_EXPORT_SIZE, CRYPTHASH_ERROR_NULL},
      {"export into a byte too few", &fresh, false, CRYPTHASH_EXPORT_SIZE - 1, CRYPTHASH_ERROR_LENGTH},
      {"export into nothing", &fresh, false, 0, CRYPTHASH_ERROR_LENGTH},
  };
  for (const auto &c : cases) {
    Bytes out(CRYPTHASH_EXPORT_SIZE + 8, 0xA5);
    EXPECT_EQ(crypthash_export(c.h, c.null_buffer ? nullptr : out.data(), c.size), c.expected) << c.what;
    EXPECT_EQ(to_hex(out), to_hex(Bytes(out.size(), 0xA5))) << c.what << ": output written";
  }
  Bytes roomy(CRYPTHASH_EXPORT_SIZE + 8, 0xA5);
  ASSERT_EQ(crypthash_export(&fresh, roomy.data(), roomy.size()), 0) << "a larger buffer";
  EXPECT_EQ(to_hex(roomy.data() + CRYPTHASH_EXPORT_SIZE, 8), to_hex(Bytes(8, 0xA5))) << "written past the form";

  const Saved s = save(fresh);
  EXPECT_EQ(crypthash_import(nullptr, s.data(), s.size()), CRYPTHASH_ERROR_NULL);
  crypthash_hasher h = fresh;
  EXPECT_EQ(crypthash_import(&h, nullptr, s.size()), CRYPTHASH_ERROR_NULL);
  EXPECT_EQ(memcmp(&h, &fresh, sizeof h), 0);
}

}  // namespace
}  // namespace crypthash::test
