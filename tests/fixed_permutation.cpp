// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The exported 20-round permutations (orvo_perm, orvo_perm20): the reference's result on random
// states at odd addresses with nothing around the state touched, and the shape of the code, read
// from its disassembly: one straight-line block with no branch and no stack frame, no memory
// touched but the 256 state bytes and the read-only constant tables, the constants used as
// memory operands; and, for GCC's output under the options in CMakeLists.txt, at most eleven
// vector registers. A compiler change that spills, loops or sets up a frame fails here.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <regex>
#include <set>
#include <sstream>

#include "harness.h"

#ifndef CRYPTHASH_COMPILER_ID
#error "CRYPTHASH_COMPILER_ID must name the compiler that built the libraries"
#endif

namespace crypthash::test {
namespace {

struct Instruction {
  std::string mnemonic;
  std::vector<std::string> operands;  // AT&T order: sources first, destination last
  std::string text;
};

// Operands split at the commas outside parentheses.
std::vector<std::string> split_operands(const std::string &text) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(cur);
      cur.clear();
    } else if (!isspace(static_cast<unsigned char>(c))) {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

std::vector<Instruction> disassemble(const std::string &path, const std::string &symbol) {
  std::vector<Instruction> code;
  static const std::regex line_re(R"(^\s*[0-9a-f]+:\s+(\S+)\s*([^#<]*))");
  bool inside = false;
  for (const std::string &line : command_lines("objdump -d --no-show-raw-insn --disassemble=" +
                                              symbol + " '" + path + "' 2>/dev/null")) {
    if (line.find("<" + symbol + ">:") != std::string::npos) inside = true;
    std::smatch m;
    if (!inside || !std::regex_search(line, m, line_re)) continue;
    code.push_back({m[1], split_operands(m[2]), line});
  }
  return code;
}

bool is_memory(const std::string &operand) { return operand.find('(') != std::string::npos; }

bool starts_with(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool exports_fixed_permutation(const LibrarySpec &s) {
  return exports(s, "orvo_perm") || exports(s, "orvo_perm20");
}

class FixedPermutation : public LibraryTest {};

TEST_P(FixedPermutation, RandomStatesMatchTheReference) {
  const Library &reference = ref();
  ASSERT_EQ(lib().perm20.size(), 1u);
  for (uint64_t seed = 100; seed < 164; ++seed) {
    const size_t offset = seed % 33;
    const Bytes start = random_bytes(256, seed);
    Bytes want = start;
    reference.permutation(want.data(), 20);
    Bytes buffer = random_bytes(256 + 96, ~seed);
    const Bytes before = buffer;
    uint8_t *state = buffer.data() + 32 + offset;
    memcpy(state, start.data(), 256);
    lib().perm20[0](state);
    ASSERT_EQ(to_hex(state, 256), to_hex(want)) << "seed " << seed << ", offset " << offset;
    for (size_t i = 0; i < buffer.size(); ++i) {
      if (i < 32 + offset || i >= 32 + offset + 256) {
        ASSERT_EQ(buffer[i], before[i]) << "byte " << i << " outside the state, offset " << offset;
      }
    }
  }
}

CRYPTHASH_LIBRARY_SUITE(FixedPermutation, exports_fixed_permutation);

// The shape is that of uninstrumented code: a sanitizer build skips it.
class PermutationShape : public ::testing::TestWithParam<const LibrarySpec *> {
 protected:
  bool skip_instrumented() const { return instrumented(library_path(*GetParam())); }
  std::vector<Instruction> code() const {
    const LibrarySpec &spec = *GetParam();
    return disassemble(library_path(spec), exports(spec, "orvo_perm") ? "orvo_perm" : "orvo_perm20");
  }
};

TEST_P(PermutationShape, StraightLineInRegisters) {
  const LibrarySpec &spec = *GetParam();
  if (skip_instrumented()) GTEST_SKIP() << spec.name << " is built with sanitizer instrumentation";
  const std::vector<Instruction> code = this->code();
  ASSERT_FALSE(code.empty()) << "objdump found no permutation in " << library_path(spec);
  EXPECT_GT(code.size(), 20u * 40) << "too short for twenty rounds written out";
  ASSERT_EQ(code.back().mnemonic, "ret") << code.back().text;

  static const std::regex stack_re(R"(%[re]?(sp|bp)\b|%[sb]pl\b)");
  // The state: 32-byte accesses at offsets 0 to 224 from the pointer argument.
  static const std::regex state_re(R"(^(0x([0-9a-f]+))?\(%rdi\)$)");
  int state_loads = 0, state_stores = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    const Instruction &in = code[i];
    const std::string &m = in.mnemonic;
    const bool last = i + 1 == code.size();
    EXPECT_FALSE((m[0] == 'j' || starts_with(m, "call") || starts_with(m, "loop") ||
                  (m == "ret" && !last)))
        << "branch: " << in.text;
    EXPECT_FALSE(starts_with(m, "push") || starts_with(m, "pop") || m == "leave" || m == "enter")
        << "stack frame: " << in.text;
    for (size_t k = 0; k < in.operands.size(); ++k) {
      const std::string &op = in.operands[k];
      EXPECT_FALSE(std::regex_search(op, stack_re)) << "stack pointer or frame: " << in.text;
      if (!is_memory(op)) continue;
      std::smatch s;
      if (op.find("(%rip)") != std::string::npos) {
        // A constant table entry: an operand of the operation itself, never loaded on its own.
        EXPECT_FALSE(starts_with(m, "vmov") || starts_with(m, "vbroadcast") || starts_with(m, "mov"))
            << "constant loaded into a register: " << in.text;
      } else if (std::regex_match(op, s, state_re)) {
        const unsigned long offset = s[2].matched ? std::stoul(s[2], nullptr, 16) : 0;
        EXPECT_TRUE(offset % 32 == 0 && offset <= 224) << "outside the state: " << in.text;
        ++(k + 1 == in.operands.size() ? state_stores : state_loads);
      } else {
        ADD_FAILURE() << "memory other than the state and the constant tables: " << in.text;
      }
    }
    if (m == "vpsrlvq" || m == "vpsllvq") {
      EXPECT_TRUE(!in.operands.empty() && in.operands[0].find("(%rip)") != std::string::npos)
          << "shift counts not taken from the table: " << in.text;
    }
  }
  EXPECT_EQ(state_loads, 8) << "32-byte loads of the state";
  EXPECT_EQ(state_stores, 8) << "32-byte stores of the state";
}

// Eight state vectors and three scratch ones: the register budget that GCC keeps to under the
// vector options in CMakeLists.txt (ymm11 to ymm15 reserved, statements in source order).
// Another compiler allocates its own way, so the count holds for GCC's output only.
TEST_P(PermutationShape, ElevenVectorRegistersUnderGcc) {
  const LibrarySpec &spec = *GetParam();
  if (std::string(CRYPTHASH_COMPILER_ID) != "GNU") {
    GTEST_SKIP() << "the eleven-register count describes GCC's output; these libraries are built by "
                 << CRYPTHASH_COMPILER_ID;
  }
  if (skip_instrumented()) GTEST_SKIP() << spec.name << " is built with sanitizer instrumentation";
  const std::vector<Instruction> code = this->code();
  ASSERT_FALSE(code.empty()) << "objdump found no permutation in " << library_path(spec);
  static const std::regex vector_re(R"(%[xyz]mm(\d+))");
  std::set<std::string> vector_registers;
  for (const Instruction &in : code) {
    for (const std::string &op : in.operands) {
      for (std::sregex_iterator r(op.begin(), op.end(), vector_re), end; r != end; ++r) {
        vector_registers.insert((*r)[1]);
      }
    }
  }
  EXPECT_LE(vector_registers.size(), 11u) << "vector registers in use";
}

CRYPTHASH_LIBRARY_SUITE(PermutationShape, exports_fixed_permutation);

}  // namespace
}  // namespace crypthash::test
