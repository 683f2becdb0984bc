// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The shape of the optimized libraries' code, read from the disassembly (objdump). CryptHash,
// the driver and permutation, with any piece the compiler split off them, call no routine but
// puts and their own entry points: the rounds are inline in the driver, and no rotation routine,
// outlined round or copy routine is called. 256-bit registers appear only in moves (zeroing the
// final-block buffer, storing the digest), never in arithmetic.
#include <stdio.h>
#include <string.h>

#include <map>
#include <regex>

#include "harness.h"

namespace crypthash::test {
namespace {

struct Instruction {
  std::string mnemonic;
  std::string operands;
  std::string text;
};

// The library's code by function name; the names of split-off pieces keep their suffix
// (hash_Fsponge.part.0, permutation.cold).
std::map<std::string, std::vector<Instruction>> functions(const std::string &path) {
  static const std::regex start_re(R"(^[0-9a-f]+ <([^>]+)>:)");
  static const std::regex insn_re(R"(^\s*[0-9a-f]+:\s+((?:notrack |bnd |rep |lock )?\S+)\s*([^#]*))");
  std::map<std::string, std::vector<Instruction>> out;
  std::vector<Instruction> *current = nullptr;
  for (const std::string &line : command_lines("objdump -d --no-show-raw-insn '" + path + "' 2>/dev/null")) {
    std::smatch m;
    if (std::regex_search(line, m, start_re)) {
      current = &out[m[1]];
    } else if (current != nullptr && std::regex_search(line, m, insn_re)) {
      current->push_back({m[1], m[2], line});
    }
  }
  return out;
}

// An entry point of the library, or a piece the compiler split off one.
bool own_code(const std::string &name) {
  std::string base = name.substr(0, name.find_first_of(".@"));
  return base == "CryptHash" || base == "hash_sponge" || base == "hash_Fsponge" ||
         base == "permutation";
}

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

class OptimizedShape : public ::testing::TestWithParam<const LibrarySpec *> {};

TEST_P(OptimizedShape, NoCallsButPutsAndNo256BitArithmetic) {
  const LibrarySpec &spec = *GetParam();
  const std::string path = library_path(spec);
  if (instrumented(path)) GTEST_SKIP() << spec.name << " is built with sanitizer instrumentation";
  const auto code = functions(path);
  ASSERT_TRUE(code.count("permutation") && code.count("CryptHash")) << "objdump could not read " << path;

  static const std::regex target_re(R"(<([^>+]+)(\+0x[0-9a-f]+)?>)");
  static const std::regex ymm_re(R"(%ymm(\d+))");
  static const std::regex zero_idiom_re(R"(^(%ymm\d+),\1,\1\s*$)");
  int digest_or_buffer_moves = 0;
  for (const auto &[name, instructions] : code) {
    if (!own_code(name) || name.find("@plt") != std::string::npos) continue;
    for (const Instruction &in : instructions) {
      const std::string &m = in.mnemonic;
      const bool call = m.find("call") != std::string::npos;
      if (call || m.find("jmp") != std::string::npos) {
        std::smatch t;
        if (std::regex_search(in.operands, t, target_re)) {
          const std::string target = t[1];
          EXPECT_TRUE(target == "puts@plt" || own_code(target)) << name << " reaches " << in.text;
        } else {
          EXPECT_FALSE(call) << name << " makes an indirect call: " << in.text;
        }
      }
      if (!std::regex_search(in.operands, ymm_re)) continue;
      const bool move = starts_with(m, "vmovdq") || starts_with(m, "vmovap") ||
                        starts_with(m, "vmovup") || starts_with(m, "vinsert");
      const bool zeroing = (m == "vpxor" || m == "vxorps" || m == "vxorpd") &&
                           std::regex_search(in.operands, zero_idiom_re);
      EXPECT_TRUE(move || zeroing) << name << " has 256-bit arithmetic: " << in.text;
      if (move) ++digest_or_buffer_moves;
    }
  }
  EXPECT_GT(digest_or_buffer_moves, 0) << "the buffer and the digest take 32-byte moves";
}

CRYPTHASH_LIBRARY_SUITE(OptimizedShape, [](const LibrarySpec &s) { return strcmp(s.form, "opt") == 0; });

}  // namespace
}  // namespace crypthash::test
