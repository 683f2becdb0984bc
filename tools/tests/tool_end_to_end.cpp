// The crypthash program from outside: the binary named by CRYPTHASH_TOOL (the build tree's or an
// installed one) runs on small files in a scratch directory, and its digests are compared with
// those of the reference libraries called directly.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../common/cpu_level.h"
#include "../../common/instances.h"
#include "../../common/product_table.h"

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif

namespace crypthash::tool {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The deliverable libraries of the build, as the tool knows them.
struct Built {
  const char *name;
  const Instance *instance;
  const char *form;
  const char *level;
};

const std::vector<Built> &built() {
  static const std::vector<Built> table = [] {
    std::vector<Built> libraries;
    for (const product::Library &l : product::libraries) {
      libraries.push_back({l.name, l.instance, l.form, cpu::level_name(l.level)});
    }
    return libraries;
  }();
  return table;
}

bool cpu_runs(const std::string &level) { return cpu::runs_here(*cpu::parse_level(level)); }

// The forms of the build in the tool's order of preference, then those chosen only by name.
std::vector<std::string> forms() {
  std::vector<std::string> names;
  for (const product::Library *first : product::forms_by_preference()) names.emplace_back(first->form);
  return names;
}

std::string hex(const Bytes &b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : b) s += {digits[c >> 4], digits[c & 15]};
  return s;
}

// The digest from the instance's reference library, opened directly.
std::string reference_digest(const Instance &instance, const std::string &message, int bits) {
  static std::map<const Instance *, void *> handles;
  void *&handle = handles[&instance];
  if (handle == nullptr) {
    const std::string path = std::string(CRYPTHASH_LIBRARY_DIR) + "/lib" + instance.name + "_ref.so";
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) return "cannot open the reference library";
  auto hash = reinterpret_cast<int (*)(int, const unsigned char *, uint64_t, unsigned char *)>(
      dlsym(handle, "CryptHash"));
  Bytes out(instance.fixed_output() ? instance.digest : bits / 8);
  if (hash(bits, reinterpret_cast<const unsigned char *>(message.data()), 8 * message.size(),
           out.data()) != 0) {
    return "refused";
  }
  return hex(out);
}

int default_bits(const Instance &instance) {
  return instance.fixed_output() ? 8 * instance.digest : 512;
}

struct Result {
  int status = -1;  // the exit status; -1 if the program did not exit normally
  std::string out, err;
};

// A scratch directory, removed afterwards; the tool runs with it as working directory.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *tool = getenv("CRYPTHASH_TOOL");
    ASSERT_NE(tool, nullptr) << "CRYPTHASH_TOOL must name the program under test";
    tool_ = tool;
    std::string pattern = (fs::temp_directory_path() / "crypthash-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string path(const std::string &name) const { return (dir_ / name).string(); }

  std::string write(const std::string &name, const std::string &content) {
    std::ofstream(path(name), std::ios::binary) << content;
    return name;
  }

  std::string read(const std::string &name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs the tool with `args`, `input` on standard input and standard output sent to `out_path`
  // (a file of the scratch directory when empty).
  Result run(const std::vector<std::string> &args, const std::string &input = "",
             const std::string &out_path = "") {
    const std::string in = path(".stdin"), out = out_path.empty() ? path(".stdout") : out_path,
                      err = path(".stderr");
    std::ofstream(in, std::ios::binary) << input;
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char *> argv{const_cast<char *>(tool_.c_str())};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      const int fds[3] = {open(in.c_str(), O_RDONLY),
                          open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                          open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
      for (int i = 0; i < 3; ++i) dup2(fds[i], i);
      if (chdir(dir_.c_str()) != 0) _exit(127);
      execv(tool_.c_str(), argv.data());
      _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Result r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (out_path.empty()) r.out = read(".stdout");
    r.err = read(".stderr");
    for (const char *f : {".stdin", ".stdout", ".stderr"}) fs::remove(path(f));
    return r;
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto &e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    return names;
  }

  std::string tool_;
  fs::path dir_;
};

std::string counter(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

TEST_F(Tool, DigestsEqualTheLibraries) {
  for (const Instance *instance : instance::all) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"abc", "abc"}, {"one block", counter(instance->rate)},
        {"three blocks", counter(3 * instance->rate + 5)}};
    std::vector<std::string> names;
    std::string plain, tagged;
    const int bits = default_bits(*instance);
    const std::string tag = std::string(instance->name) + "-" + std::to_string(bits);
    for (const auto &[name, content] : files) {
      names.push_back(write(name, content));
      const std::string digest = reference_digest(*instance, content, bits);
      plain += digest + "  " + name + "\n";
      tagged += tag + " (" + name + ") = " + digest + "\n";
    }
    const std::string from_stdin = reference_digest(*instance, "standard input", bits) + "  -\n";
    std::vector<std::string> args = {"-a", instance->name};
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("-");

    for (const std::vector<std::string> &extra :
         std::vector<std::vector<std::string>>{{}, {"-i", "ref"}, {"--max-level", "sse2"}}) {
      std::vector<std::string> a = args;
      a.insert(a.end(), extra.begin(), extra.end());
      const Result r = run(a, "standard input");
      EXPECT_EQ(r.status, 0) << instance->name << " " << r.err;
      EXPECT_EQ(r.out, plain + from_stdin) << instance->name;
      EXPECT_EQ(r.err, "");
    }
    args.insert(args.begin(), "--tag");
    args.pop_back();
    EXPECT_EQ(run(args).out, tagged) << instance->name;
  }
}

TEST_F(Tool, KnownAnswersAndTheDefaultInstance) {
  const std::string fsponge768_abc =
      "c9439906eed996930e373ae2f347ef1dd7d7aa47b58c5489eec79db6153f2902b1a8531fc095e25b9faa6f18"
      "1079f88dcce01064eda1de4fb47ccf0edd4d9debe5121ea8777c84b02a4bd45a72dc094742056c55212af26a"
      "f5f4037ace0f728c";
  EXPECT_EQ(run({}, "abc").out, fsponge768_abc + "  -\n");
  EXPECT_EQ(run({"-a", "sponge384", "--tag"}, "abc").out,
            "sponge384-384 (-) = f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"
            "a81e938795a675a409083fce63f2eb1f\n");
  EXPECT_EQ(run({"-a", "xof160", "-l", "16"}, "abc").out, "f3aa  -\n");
}

TEST_F(Tool, LengthOfExtendableOutput) {
  const std::string message = counter(333);
  write("m", message);
  for (const Instance *instance : instance::all) {
    if (instance->fixed_output()) continue;
    std::string longest;
    for (int bits : {3 * 8 * instance->rate + 8, 1032, 1024, 512, 256, 8}) {
      const Result r = run({"-a", instance->name, "-l", std::to_string(bits), "m"});
      const std::string want = reference_digest(*instance, message, bits);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, want + "  m\n") << instance->name << " " << bits;
      EXPECT_EQ(want.size(), static_cast<size_t>(bits / 4));
      if (longest.empty()) longest = want;
      EXPECT_EQ(longest.compare(0, want.size(), want), 0) << "a longer output extends a shorter";
    }
    EXPECT_EQ(run({"-a", instance->name, "m"}).out,
              reference_digest(*instance, message, 512) + "  m\n") << "512 bits by default";
  }
}

TEST_F(Tool, RefusedCommandLines) {
  write("f", "x");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-a", "xof128", "-l", "0", "f"}, "invalid length '0'"},
      {{"-a", "xof128", "-l", "12", "f"}, "positive multiple of 8"},
      {{"-a", "xof128", "-l", "-8", "f"}, "invalid length"},
      {{"-a", "xof128", "-l", "8x", "f"}, "invalid length"},
      {{"-a", "xof128", "-l", "2147483648", "f"}, "at most 2147483640"},
      {{"-a", "sponge384", "-l", "512", "f"}, "sponge384 has a fixed 384-bit digest"},
      {{"-a", "sha256", "f"}, "unknown algorithm 'sha256'"},
      {{"-i", "turbo", "f"}, "unknown implementation 'turbo'"},
      {{"--max-level", "sse4", "f"}, "unknown processor level 'sse4'"},
      {{"--frobnicate", "f"}, "unknown option '--frobnicate'"},
      {{"f", "-a"}, "option '-a' needs an argument"},
      {{"--tag", "-c", "f"}, "--tag applies to printing digests only"},
      {{"--status", "f"}, "apply to --check only"},
      {{"--list", "f"}, "--list takes no FILE"},
      {{"--selftest", "--list"}, "choose one of"},
  };
  for (const auto &[args, message] : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err.find(message), std::string::npos) << "got: " << r.err;
    EXPECT_NE(r.err.find("Try 'crypthash --help'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"-a", "fsponge1024", "-l", "1024", "f"}).status, 0) << "its own length is fine";
}

TEST_F(Tool, UnreadableInputsAreReportedAndTheRestHashed) {
  write("first", "1");
  write("last", "2");
  fs::create_directory(path("a directory"));
  std::vector<std::string> args = {"first", "a directory", "missing", "last"};
  const bool can_deny = geteuid() != 0;  // root reads files without read permission
  if (can_deny) {
    write("locked", "3");
    chmod(path("locked").c_str(), 0);
    args.push_back("locked");
  }
  const Result r = run(args);
  EXPECT_EQ(r.status, 1);
  const auto &d = instance::fsponge768;
  EXPECT_EQ(r.out, reference_digest(d, "1", 768) + "  first\n" +
                       reference_digest(d, "2", 768) + "  last\n");
  EXPECT_NE(r.err.find("crypthash: a directory: Is a directory\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("crypthash: missing: No such file or directory\n"), std::string::npos);
  if (can_deny) {
    EXPECT_NE(r.err.find("crypthash: locked: Permission denied\n"), std::string::npos);
  }
}

TEST_F(Tool, WriteErrorsAreReported) {
  write("f", "x");
  const Result r = run({"f"}, "", "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("write error: No space left on device"), std::string::npos) << r.err;
}

// Files whose names the lines must carry intact, and the sums files that list them.
class Check : public Tool {
 protected:
  void SetUp() override {
    Tool::SetUp();
    for (const std::string name : {"plain", "with space", "back\\slash", "new\nline", "-dash"}) {
      files_.push_back(write(name, "content of " + name));
    }
    std::vector<std::string> args = {"-a", "fsponge1024", "--"};
    args.insert(args.end(), files_.begin(), files_.end());
    plain_ = run(args).out;
    args = {"--tag", "-a", "xof128", "-l", "200", "--"};
    args.insert(args.end(), files_.begin(), files_.end());
    tagged_ = run(args).out;
    args = {"--tag", "-a", "sponge512", "plain"};
    tagged_ += run(args).out;
  }

  std::vector<std::string> files_;
  std::string plain_, tagged_;
};

TEST_F(Check, PassesOnItsOwnOutput) {
  write("plain.sums", plain_);
  write("tagged.sums", tagged_);
  const std::string ok =
      "plain: OK\nwith space: OK\n\\back\\\\slash: OK\n\\new\\nline: OK\n-dash: OK\n";
  const std::set<std::string> before = entries();

  Result r = run({"-a", "fsponge1024", "-c", "plain.sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ok);
  EXPECT_EQ(r.err, "");
  r = run({"-c", "tagged.sums"});  // two instances, named by the lines
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ok + "plain: OK\n");
  r = run({"-c"}, tagged_);  // the list on standard input
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(run({"-c", "--quiet", "tagged.sums"}).out, "");
  r = run({"-c", "--status", "tagged.sums"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(entries(), before) << "the tool wrote a file";
}

TEST_F(Check, FailsOnEveryKindOfBadLine) {
  write("changed", "before");
  const std::string changed = run({"-a", "fsponge1024", "changed"}).out;
  write("changed", "after");
  const std::string good = reference_digest(instance::fsponge1024, "content of plain", 1024);
  struct Case {
    const char *what;
    std::string line;  // appended to the good lines
    std::string out;   // the failure's line on standard output
    std::string err;   // expected in standard error
  };
  const std::vector<Case> cases = {
      {"changed file", changed, "changed: FAILED\n", "WARNING: 1 computed checksum did NOT match"},
      {"missing file", good + "  gone\n", "gone: FAILED open or read\n",
       "crypthash: gone: No such file or directory"},
      {"malformed line", "this is no digest line\n", "", "sums: 6: improperly formatted line"},
      {"short digest", good.substr(2) + "  plain\n", "", "not a fsponge1024 digest"},
      {"unknown algorithm", "sha1-160 (plain) = 00\n", "", "unknown algorithm 'sha1'"},
      {"another instance than -a", "xof128-8 (plain) = 00\n", "",
       "the line names xof128, not fsponge1024"},
      {"tag length and digest disagree", "fsponge1024-16 (plain) = 00\n", "",
       "the digest is not 16 bits long"},
  };
  const auto with = [](const char *option) {
    std::vector<std::string> args = {"-a", "fsponge1024", "-c", "sums"};
    if (option != nullptr) args.insert(args.begin(), option);
    return args;
  };
  for (const Case &c : cases) {
    write("sums", plain_ + c.line);
    const Result r = run(with(nullptr));
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("plain: OK\n"), std::string::npos) << c.what << ": the good lines pass";
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.what << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;

    const Result quiet = run(with("--quiet"));
    EXPECT_EQ(quiet.status, 1) << c.what;
    EXPECT_EQ(quiet.out, c.out) << c.what << ": --quiet prints only the failures";
    const Result status = run(with("--status"));
    EXPECT_EQ(status.status, 1) << c.what;
    EXPECT_EQ(status.out, "") << c.what;
  }
  write("sums", "nothing here\n");
  const Result r = run({"-c", "sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("sums: no properly formatted checksum lines found"), std::string::npos);
}

// The help names this build's instances, forms (in the order of the default choice) and
// levels, from the product table.
TEST_F(Tool, HelpNamesTheInstancesFormsAndLevelsOfTheBuild) {
  const Result r = run({"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string help = std::regex_replace(r.out, std::regex("\\s+"), " ");
  // "a, b or c"; with `last` ",": "a, b, c".
  const auto prose = [](const std::vector<std::string> &names, const std::string &last) {
    const std::string tail = last == "," ? ", " : " " + last + " ";
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
      text += (i == 0 ? "" : i + 1 < names.size() ? ", " : tail) + names[i];
    }
    return text;
  };
  std::vector<std::string> instances, extendable, levels;
  for (const Instance *instance : instance::all) {
    instances.push_back(instance->name + std::string(instance == &instance::fsponge768 ? " (default)" : ""));
    if (!instance->fixed_output()) extendable.push_back(instance->name);
  }
  for (cpu::Level level : cpu::kLevels) levels.push_back(cpu::level_name(level));
  for (const std::string &want :
       {"--algorithm NAME " + prose(instances, "or"),
        "use the FORM library of the instance: " + prose(forms(), "or") + " (default:",
        "digest length of " + prose(extendable, "and") + ":",
        "use no library built above LEVEL (" + prose(levels, ",") + ")"}) {
    EXPECT_NE(help.find(want), std::string::npos) << "no \"" << want << "\" in\n" << r.out;
  }
}

TEST_F(Tool, FormNotBuiltGivesAClearError) {
  int checked = 0;
  for (const Instance *instance : instance::all) {
    for (const std::string &form : forms()) {
      bool is_built = false;
      for (const Built &b : built()) is_built |= b.instance == instance && b.form == form;
      if (is_built) continue;
      const Result r = run({"-a", instance->name, "-i", form}, "abc");
      EXPECT_EQ(r.status, 1) << instance->name << " " << form;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind(std::string("crypthash: this build has no ") + form + " library of " +
                                instance->name + " (built: ", 0), 0) << r.err;
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "every form of every instance is built";
}

TEST_F(Tool, FormAboveTheProcessorGivesAClearError) {
  int checked = 0;
  for (const Built &b : built()) {
    if (std::string(b.level) == "sse2") continue;
    // Above the level --max-level allows, on any machine; above this processor, where it is.
    Result r = run({"--max-level", "sse2", "-a", b.instance->name, "-i", b.form}, "abc");
    EXPECT_EQ(r.status, 1) << b.name;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("which --max-level sse2 rules out"), std::string::npos) << r.err;
    if (!cpu_runs(b.level)) {
      r = run({"-a", b.instance->name, "-i", b.form}, "abc");
      EXPECT_EQ(r.status, 1) << b.name;
      EXPECT_NE(r.err.find("which this processor lacks"), std::string::npos) << r.err;
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "this build has no library above SSE2";
}

TEST_F(Tool, ListNamesEveryLibrary) {
  const Result r = run({"--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const Built &b : built()) {
    const std::regex row("lib" + std::string(b.name) + "\\.so +" + b.instance->name + " +" +
                         b.form + " +" + b.level + " +(yes|no) +yes +(yes|no)\n");
    EXPECT_TRUE(std::regex_search(r.out, row)) << b.name << " in\n" << r.out;
  }
  // Exactly one default per instance.
  for (const Instance *instance : instance::all) {
    const std::regex row(std::string(" ") + instance->name + " .* yes\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), row),
                            std::sregex_iterator()), 1) << instance->name;
  }
}

TEST_F(Tool, SelftestPasses) {
  const size_t libraries = built().size();
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"--selftest"}, {"--selftest", "--max-level", "sse2"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nselftest: (\\d+) passed, 0 failed, (\\d+) skipped\n$")))
        << r.out;
    EXPECT_EQ(std::stoul(m[1]) + std::stoul(m[2]), libraries);
    for (const Built &b : built()) {
      const bool runs = args.size() == 1 ? cpu_runs(b.level) : std::string(b.level) == "sse2";
      const std::string line = "lib" + std::string(b.name) + ".so";
      const size_t at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      EXPECT_EQ(r.out.compare(r.out.find_first_not_of(' ', at + line.size()), 6,
                              runs ? "passed" : "skippe"), 0) << r.out;
    }
  }
}

}  // namespace
}  // namespace crypthash::tool
