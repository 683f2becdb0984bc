// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The ELF facts of libcrypthash: its SONAME, exactly the names its header declares exported, those
// of the first release at version CRYPTHASH_0 and each later one at the version the export list
// gives it, libc as its only NEEDED entry and the few libc routines it calls; and a static archive
// that needs nothing from the C++ runtime.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

const std::string kShared = CRYPTHASH_LIBRARY_DIR "/libcrypthash.so.0";
const std::string kStatic = CRYPTHASH_LIBRARY_DIR "/libcrypthash.a";

// The functions include/libcrypthash.h declares.
std::set<std::string> declared_functions() {
  std::ifstream in(CRYPTHASH_SOURCE_DIR "/include/libcrypthash.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  std::set<std::string> names;
  const std::regex declaration(R"(CRYPTHASH_API[^;(]*\b(crypthash_\w+)\()");
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// The version node of each name in libcrypthash/libcrypthash.map.
std::map<std::string, std::string> mapped_versions() {
  std::ifstream in(CRYPTHASH_SOURCE_DIR "/libcrypthash/libcrypthash.map");
  std::map<std::string, std::string> versions;
  const std::regex node(R"(^(CRYPTHASH_[0-9.]+) \{)"), name(R"(^\s+(crypthash_\w+);)");
  std::string version;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, node)) version = m[1];
    if (std::regex_search(line, m, name)) versions[m[1]] = version;
  }
  return versions;
}

// The names of the first release: they keep version CRYPTHASH_0 for the programs linked with it.
const std::set<std::string> kFirstRelease = {
    "crypthash_init", "crypthash_update", "crypthash_update_bits", "crypthash_final",
    "crypthash_squeeze", "crypthash_reset", "crypthash_hash", "crypthash_hash_many",
    "crypthash_instance_by_name", "crypthash_instance_name", "crypthash_digest_size",
    "crypthash_block_size", "crypthash_kernel", "crypthash_kernels", "crypthash_kernel_supported",
    "crypthash_use_kernel", "crypthash_version", "crypthash_strerror"};

TEST(LibcrypthashElf, SonameExportsAndNeeded) {
  if (instrumented(kShared)) GTEST_SKIP() << "a sanitizer build imports the sanitizer runtime";
  const std::set<std::string> declared = declared_functions();
  ASSERT_GE(declared.size(), 18u) << "cannot read the header";

  std::set<std::string> needed, soname;
  for (const std::string &line : command_lines("readelf -d --wide '" + kShared + "'")) {
    const size_t open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string value = line.substr(open + 1, close - open - 1);
    if (line.find("(NEEDED)") != std::string::npos) needed.insert(value);
    if (line.find("(SONAME)") != std::string::npos) soname.insert(value);
  }
  EXPECT_EQ(soname, std::set<std::string>{"libcrypthash.so.0"});
  EXPECT_EQ(needed, std::set<std::string>{"libc.so.6"});

  const std::map<std::string, std::string> versions = mapped_versions();
  ASSERT_GE(versions.size(), kFirstRelease.size()) << "cannot read the export list";
  for (const std::string &name : kFirstRelease) {
    EXPECT_EQ(versions.count(name) ? versions.at(name) : "", "CRYPTHASH_0") << name;
  }
  std::set<std::string> exported, imported;
  for (const std::string &line : command_lines("nm -D '" + kShared + "'")) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 2) continue;
    const std::string &type = f[f.size() - 2], &name = f.back();
    if (type == "U") {
      imported.insert(name.substr(0, name.find('@')));
    } else if (type != "w" && type != "A") {
      const std::string bare = name.substr(0, name.find('@'));
      const auto version = versions.find(bare);
      EXPECT_TRUE(version != versions.end() && name == bare + "@@" + version->second)
          << name << " is not at the version of the export list";
      exported.insert(bare);
    }
  }
  EXPECT_EQ(exported, declared);
  const std::set<std::string> allowed = {"getenv", "memcpy", "memset", "strcmp", "__stack_chk_fail"};
  for (const std::string &name : imported) EXPECT_EQ(allowed.count(name), 1u) << "calls " << name;

  // Each later version inherits the one before it, so that a program asking for the newer names
  // finds the older ones too.
  std::vector<std::string> chain;
  for (const std::string &line : command_lines("readelf -V --wide '" + kShared + "'")) {
    std::smatch m;
    static const std::regex definition(R"(Name: (CRYPTHASH_[0-9.]+))"), parent(R"(Parent 1: (CRYPTHASH_[0-9.]+))");
    if (std::regex_search(line, m, definition)) chain.push_back(m[1]);
    if (std::regex_search(line, m, parent)) chain.push_back("parent " + std::string(m[1]));
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"CRYPTHASH_0", "CRYPTHASH_0.3", "parent CRYPTHASH_0"}));
}

TEST(LibcrypthashElf, StaticArchiveNeedsNoCppRuntime) {
  if (instrumented(kShared)) GTEST_SKIP() << "a sanitizer build imports the sanitizer runtime";
  const std::vector<std::string> lines = command_lines("nm -g '" + kStatic + "'");
  ASSERT_FALSE(lines.empty()) << "nm could not read " << kStatic;
  for (const std::string &line : lines) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 2) continue;
    const std::string &type = f[f.size() - 2], &name = f.back();
    if (type == "U") {
      EXPECT_TRUE(name.rfind("_Z", 0) != 0 || name.rfind("_ZN9crypthash", 0) == 0) << "needs " << name;
      EXPECT_EQ(name.find("__cxa_"), std::string::npos) << "needs " << name;
      EXPECT_EQ(name.find("_Unwind_"), std::string::npos) << "needs " << name;
      EXPECT_EQ(name.find("__gxx_"), std::string::npos) << "needs " << name;
    } else if (name.rfind("_Z", 0) != 0) {
      EXPECT_EQ(name.rfind("crypthash_", 0), 0u) << "defines " << name << " outside the crypthash_ prefix";
    } else {
      EXPECT_EQ(name.rfind("_ZN9crypthash", 0), 0u) << "defines " << name << " outside the crypthash namespace";
    }
  }
}

}  // namespace
}  // namespace crypthash::test
