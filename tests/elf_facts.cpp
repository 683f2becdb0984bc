// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The ELF facts of each library: exactly its symbols exported, exactly its NEEDED entries, no
// undefined symbol beyond the runtime routines it is meant to call, and no dynamic relocation
// against its own exports; the self-contained ones import and call nothing at all.
#include <stdio.h>

#include <set>
#include <sstream>

#include "harness.h"

namespace crypthash::test {
namespace {

std::set<std::string> words(const std::string &text) {
  std::istringstream in(text);
  std::set<std::string> out;
  for (std::string w; in >> w;) out.insert(w);
  return out;
}

// Symbol names from `nm -D` lines of the given types.
std::set<std::string> symbols(const std::string &path, const char *options, const std::string &types) {
  std::set<std::string> names;
  for (const std::string &line : command_lines("nm -D " + std::string(options) + " '" + path + "' 2>/dev/null")) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    if (fields.size() < 2) continue;
    const std::string &type = fields[fields.size() - 2];
    std::string name = fields.back();
    if (const size_t at = name.find('@'); at != std::string::npos) name.resize(at);
    if (types.find(type) != std::string::npos) names.insert(name);
  }
  return names;
}

// In a sanitizer build the instrumented libraries call the sanitizer runtime, which the
// executable that loads them provides.
bool sanitizer_runtime(const std::string &name) {
#ifdef CRYPTHASH_SANITIZED
  for (const char *prefix : {"__asan_", "__ubsan_", "__tsan_", "__sanitizer_", "__sancov_"}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
#endif
  (void)name;
  return false;
}

class ElfFacts : public ::testing::TestWithParam<const LibrarySpec *> {};

TEST_P(ElfFacts, ExportsNeededAndImports) {
  const LibrarySpec &spec = *GetParam();
  const std::string path = library_path(spec);
  ASSERT_FALSE(command_lines("nm -D --defined-only '" + path + "' 2>/dev/null").empty())
      << "nm could not read " << path;
  EXPECT_EQ(symbols(path, "--defined-only", "TtDdBbRrVWi"), words(spec.exports));

  std::set<std::string> needed;
  const std::vector<std::string> dynamic = command_lines("readelf -d --wide '" + path + "' 2>/dev/null");
  ASSERT_FALSE(dynamic.empty()) << "readelf could not read " << path;
  for (const std::string &line : dynamic) {
    const size_t open = line.find("Shared library: ["), close = line.find(']');
    if (line.find("(NEEDED)") != std::string::npos && open != std::string::npos) {
      needed.insert(line.substr(open + 17, close - open - 17));
    }
  }
  EXPECT_EQ(needed, words(spec.needed));

  const std::set<std::string> allowed = words(spec.imports);
  for (const std::string &name : symbols(path, "--undefined-only", "U")) {
    if (sanitizer_runtime(name)) continue;
    EXPECT_TRUE(allowed.count(name)) << spec.name << " calls " << name;
  }
}

// A library's calls of its own driver and permutation are bound inside it when it is linked: no
// dynamic relocation (PLT slot, GOT entry or pointer) names one of its exports, so the dynamic
// linker cannot hand those calls to a program or another library that defines the same names.
TEST_P(ElfFacts, OwnExportsBoundInside) {
  const LibrarySpec &spec = *GetParam();
  const std::string path = library_path(spec);
  const std::set<std::string> own = words(spec.exports);
  const std::vector<std::string> relocations = command_lines("readelf -r --wide '" + path + "' 2>/dev/null");
  ASSERT_FALSE(relocations.empty()) << "readelf could not read " << path;
  for (const std::string &line : relocations) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string f; in >> f;) fields.push_back(f);
    // Offset, info, type, symbol value, symbol name, '+', addend.
    if (fields.size() < 5 || fields[2].rfind("R_X86_64_", 0) != 0) continue;
    std::string name = fields[4];
    if (const size_t at = name.find('@'); at != std::string::npos) name.resize(at);
    EXPECT_FALSE(own.count(name)) << spec.name << " reaches its own " << name << " through: " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, ElfFacts, ::testing::ValuesIn(library_params()),
                         library_param_name);

// A library that needs no shared library is self-contained: it references no symbol at all
// (weak ones included), has no PLT, no relocation that names a symbol, and no call instruction,
// so a compiler that brings back a memcpy, memset or outlined helper fails here.
class SelfContainedElf : public ::testing::TestWithParam<const LibrarySpec *> {};

TEST_P(SelfContainedElf, NothingImportedNothingCalled) {
  const std::string path = library_path(*GetParam());
  ASSERT_FALSE(command_lines("nm -D --defined-only '" + path + "' 2>/dev/null").empty())
      << "nm could not read " << path;
  for (const std::string &line : command_lines("nm -D --undefined-only '" + path + "' 2>/dev/null")) {
    ADD_FAILURE() << "undefined symbol: " << line;
  }

  const std::vector<std::string> sections = command_lines("readelf -S --wide '" + path + "' 2>/dev/null");
  ASSERT_FALSE(sections.empty()) << "readelf could not read " << path;
  for (const std::string &line : sections) {
    EXPECT_EQ(line.find(" .plt"), std::string::npos) << "PLT section: " << line;
  }
  for (const std::string &line : command_lines("readelf -r --wide '" + path + "' 2>/dev/null")) {
    if (line.find("R_X86_64_") == std::string::npos) continue;
    EXPECT_NE(line.find("R_X86_64_RELATIVE"), std::string::npos) << "relocation against a symbol: " << line;
  }

  const std::vector<std::string> code = command_lines("objdump -d --no-show-raw-insn '" + path + "' 2>/dev/null");
  ASSERT_FALSE(code.empty()) << "objdump could not read " << path;
  for (const std::string &line : code) {
    const size_t tab = line.find(":\t");
    if (tab == std::string::npos) continue;
    const std::string instruction = line.substr(tab + 2);
    EXPECT_NE(instruction.rfind("call", 0), 0u) << "call: " << line;
    EXPECT_EQ(instruction.rfind("jmp", 0) == 0 && instruction.find('*') != std::string::npos, false)
        << "indirect jump: " << line;
  }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SelfContainedElf);
INSTANTIATE_TEST_SUITE_P(Libraries, SelfContainedElf,
                         ::testing::ValuesIn(library_params([](const LibrarySpec &s) {
                           return s.self_contained;
                         })),
                         library_param_name);

}  // namespace
}  // namespace crypthash::test
