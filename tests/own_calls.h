// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Calls that go through a library's driver and permutation: CryptHash and the exported driver on a
// few lengths and messages, each with canary bytes around the digest. The suites that put foreign
// definitions of the same names in reach (the host program's, another library's) compare what
// they see with what the library must give on its own.
#pragma once

#include <string>
#include <vector>

#include "harness.h"
#include "model_sponge.h"

namespace crypthash::test {

struct OwnCall {
  std::string what;  // names the call in failure messages
  Call call;
};

struct LengthCase {
  int hashbitlen;
  size_t writes;  // digest bytes the call writes; 0 for a refused or empty output
};

// The lengths that reach the driver: the digest length and its longest accepted variant (where a
// foreign driver of another instance writes a byte too many), an output across a squeeze, and a
// refused or empty one.
inline std::vector<LengthCase> length_cases(const LibrarySpec &spec) {
  const Instance &in = *spec.instance;
  switch (spec.accepts) {
    case Accepts::digest_bytes:
      return {{8 * in.digest, size_t(in.digest)}, {8 * in.digest + 7, size_t(in.digest)},
              {8 * in.digest + 8, 0}};
    case Accepts::exact_bits:
      return {{8 * in.digest, size_t(in.digest)}, {8 * in.digest + 1, 0}};
    case Accepts::any_length:
    case Accepts::positive_length:
      return {{391, 49}, {16 * in.rate + 4, size_t(2 * in.rate + 1)}, {0, 0}};
  }
  return {};
}

// Empty, three bytes, three bits short of one block, and three blocks and five bits.
inline std::vector<uint64_t> message_bits(const Instance &in) {
  return {0, 24, 8 * uint64_t(in.rate) - 3, 8 * uint64_t(3 * in.rate) + 5};
}

inline std::string case_name(const LibrarySpec &spec, const LengthCase &length, uint64_t bits) {
  return std::string(spec.name) + " hashbitlen " + std::to_string(length.hashbitlen) +
         ", databitlen " + std::to_string(bits);
}

inline const Bytes &own_call_message() {
  static const Bytes message = random_bytes(1024, 2048);
  return message;
}

// Every case through CryptHash, and through the exported driver where there is one.
inline std::vector<OwnCall> run_own_calls(const Library &lib) {
  const Instance &in = *lib.spec->instance;
  const uint8_t *data = own_call_message().data();
  std::vector<OwnCall> calls;
  for (const LengthCase &length : length_cases(*lib.spec)) {
    for (uint64_t bits : message_bits(in)) {
      const std::string what = case_name(*lib.spec, length, bits);
      calls.push_back({"CryptHash, " + what, call_hash(lib, length.hashbitlen, data, bits, length.writes)});
      if (lib.driver != nullptr) {
        const int hashlen = in.fixed_output() ? length.hashbitlen / 8 : 0;
        calls.push_back({"driver, " + what, call_driver(lib, hashlen, in.rate, data, bits,
                                                        length.hashbitlen, length.writes)});
      }
    }
  }
  return calls;
}

// What the calls of run_own_calls must give: the model's digest on a correct permutation for the
// accepted lengths, the library's refusal for the others.
inline std::vector<OwnCall> expected_own_calls(const LibrarySpec &spec, ModelPermutation permutation) {
  const Instance &in = *spec.instance;
  const uint8_t *data = own_call_message().data();
  std::vector<OwnCall> calls;
  for (const LengthCase &length : length_cases(spec)) {
    for (uint64_t bits : message_bits(in)) {
      Call call{};
      call.intact = true;
      if (length.writes > 0) {
        call.out = model_hash(in, permutation, length.hashbitlen, data, bits);
      } else if (in.fixed_output()) {
        call.result = 1;
        if (spec.prints_refusal) call.printed = "Invalid rate or hash length\n";
      } else {
        call.result = spec.accepts == Accepts::positive_length ? 1 : 0;
      }
      const std::string what = case_name(spec, length, bits);
      calls.push_back({"CryptHash, " + what, call});
      if (exports(spec, "hash_sponge") || exports(spec, "hash_Fsponge")) {
        calls.push_back({"driver, " + what, call});
      }
    }
  }
  return calls;
}

// Each call gave the wanted result, digest bytes and printed text, and wrote nothing else.
inline void expect_same_calls(const std::vector<OwnCall> &got, const std::vector<OwnCall> &want,
                              const std::string &context) {
  ASSERT_EQ(got.size(), want.size()) << context;
  for (size_t i = 0; i < got.size(); ++i) {
    const Call &g = got[i].call, &w = want[i].call;
    EXPECT_EQ(g.result, w.result) << got[i].what << ", " << context;
    EXPECT_EQ(to_hex(g.out), to_hex(w.out)) << got[i].what << ", " << context;
    EXPECT_EQ(g.printed, w.printed) << got[i].what << ", " << context;
    EXPECT_TRUE(g.intact) << got[i].what << " wrote outside its digest, " << context;
  }
}

}  // namespace crypthash::test
