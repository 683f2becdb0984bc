// The ELF facts of libcrypthash: its SONAME, exactly the names its header declares exported at
// version CRYPTHASH_0, libc as its only NEEDED entry and the few libc routines it calls; and a
// static archive that needs nothing from the C++ runtime.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

// Reads the text that readelf and nm print about the built libraries, so neither library is loaded
// here. The expected exports are scanned out of the public header, so a function declared there is
// looked for in the symbol table without an edit to this test. Both tests skip when the shared
// library is instrumented, since a sanitizer adds imports of its own.
const std::string kShared = CRYPTHASH_LIBRARY_DIR "/libcrypthash.so.0";
const std::string kStatic = CRYPTHASH_LIBRARY_DIR "/libcrypthash.a";

// The functions include/libcrypthash.h declares.
std::set<std::string> declared_functions() {
  std::ifstream in(CRYPTHASH_SOURCE_DIR "/include/libcrypthash.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  std::set<std::string> names;
  // The class [^;(] keeps a match inside one declaration, and the group takes the name directly
  // before the opening parenthesis: "CRYPTHASH_API int crypthash_x(" yields crypthash_x.
  const std::regex declaration(R"(CRYPTHASH_API[^;(]*\b(crypthash_\w+)\()");
  for (std::sregex_iterator it(header.begin(), header.end(), declaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

TEST(LibcrypthashElf, SonameExportsAndNeeded) {
  if (instrumented(kShared)) GTEST_SKIP() << "a sanitizer build imports the sanitizer runtime";
  const std::set<std::string> declared = declared_functions();
  ASSERT_GE(declared.size(), 18u) << "cannot read the header";

  std::set<std::string> needed, soname;
  for (const std::string &line : command_lines("readelf -d --wide '" + kShared + "'")) {
    // The value stands in brackets, so "[libc.so.6]" yields libc.so.6; entries without brackets
    // carry no name and are skipped.
    const size_t open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string value = line.substr(open + 1, close - open - 1);
    if (line.find("(NEEDED)") != std::string::npos) needed.insert(value);
    if (line.find("(SONAME)") != std::string::npos) soname.insert(value);
  }
  EXPECT_EQ(soname, std::set<std::string>{"libcrypthash.so.0"});
  EXPECT_EQ(needed, std::set<std::string>{"libc.so.6"});

  std::set<std::string> exported, imported;
  for (const std::string &line : command_lines("nm -D '" + kShared + "'")) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 2) continue;
    // Undefined symbols have no address column, so type and name are taken from the end of the
    // line, which fits both two and three fields.
    const std::string &type = f[f.size() - 2], &name = f.back();
    if (type == "U") {
      imported.insert(name.substr(0, name.find('@')));
    } else if (type != "w" && type != "A") {
      // A double @ marks the default version of a symbol, the one a program binds to when it is
      // linked.
      EXPECT_NE(name.find("@@CRYPTHASH_0"), std::string::npos) << name << " is not at version CRYPTHASH_0";
      exported.insert(name.substr(0, name.find('@')));
    }
  }
  EXPECT_EQ(exported, declared);
  // An upper bound: a build that calls fewer of these routines still passes.
  const std::set<std::string> allowed = {"getenv", "memcpy", "memset", "strcmp", "__stack_chk_fail"};
  for (const std::string &name : imported) EXPECT_EQ(allowed.count(name), 1u) << "calls " << name;
}

TEST(LibcrypthashElf, StaticArchiveNeedsNoCppRuntime) {
  if (instrumented(kShared)) GTEST_SKIP() << "a sanitizer build imports the sanitizer runtime";
  const std::vector<std::string> lines = command_lines("nm -g '" + kStatic + "'");
  ASSERT_FALSE(lines.empty()) << "nm could not read " << kStatic;
  for (const std::string &line : lines) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // Archive member headings such as "x.o:" have a single field.
    if (f.size() < 2) continue;
    const std::string &type = f[f.size() - 2], &name = f.back();
    if (type == "U") {
      // rfind(prefix, 0) == 0 means "starts with". Objects of the archive may need each other's
      // crypthash names, but a mangled name such as _Znwm, operator new, fails.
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
