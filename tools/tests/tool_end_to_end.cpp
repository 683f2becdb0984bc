// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The crypthash program from outside: the binary named by CRYPTHASH_TOOL (the build tree's or an
// installed one) runs on small files in a scratch directory, and its digests are compared with
// those of the reference libraries called directly.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../platform/cpu_level.h"
#include "../../definition/instances.h"
#include "../../product/product_table.h"
#include "../../product/test_vectors.h"
#include "libcrypthash.h"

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

bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::vector<std::string> kernels() {
  std::vector<std::string> names;
  for (const char *const *k = crypthash_kernels(); *k != nullptr; ++k) names.emplace_back(*k);
  return names;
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

  // Limits (setrlimit) for the programs that start() starts.
  std::vector<std::pair<int, rlim_t>> limits_;

  std::string write(const std::string &name, const std::string &content) {
    std::ofstream(path(name), std::ios::binary) << content;
    return name;
  }

 public:
  std::string write_file(const std::string &name, const std::string &content) {
    return write(name, content);
  }

 protected:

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
    return run_program(tool_, args, input, out_path);
  }

  // Runs `program` (the tool, or sha512sum found in PATH) the same way, in the C locale and
  // with `env` added to the environment.
  Result run_program(const std::string &program, const std::vector<std::string> &args,
                     const std::string &input = "", const std::string &out_path = "",
                     const std::vector<std::string> &env = {}) {
    const std::string in = path(".stdin"), out = out_path.empty() ? path(".stdout") : out_path,
                      err = path(".stderr");
    std::ofstream(in, std::ios::binary) << input;
    const int fds[3] = {open(in.c_str(), O_RDONLY | O_CLOEXEC),
                        open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                        open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    const pid_t pid = start(program, args, fds, env);
    for (int fd : fds) close(fd);
    Result r;
    r.status = wait_for(pid);
    if (out_path.empty()) r.out = read(".stdout");
    r.err = read(".stderr");
    for (const char *f : {".stdin", ".stdout", ".stderr"}) fs::remove(path(f));
    return r;
  }

  // Starts `program` in the scratch directory with `fds` as its standard input, output and
  // error, in the C locale and with `env` added to the environment.
  pid_t start(const std::string &program, const std::vector<std::string> &args, const int fds[3],
              const std::vector<std::string> &env = {}) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char *> argv{const_cast<char *>(program.c_str())};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      for (int i = 0; i < 3; ++i) dup2(fds[i], i);
      if (chdir(dir_.c_str()) != 0) _exit(127);
      for (const auto &[resource, limit] : limits_) {
        const rlimit value{limit, limit};
        if (setrlimit(resource, &value) != 0) _exit(127);
      }
      setenv("LC_ALL", "C", 1);
      for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
      execvp(program.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }

  // The exit status, or -1 if the program did not exit normally.
  static int wait_for(pid_t pid) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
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

// Every instance, every kernel, one job and several, and the one-shot reference library, on
// inputs around the block edges, the largest input that joins a crypthash_hash_many batch and the
// 64 KiB read size, a file long enough to be read ahead, and standard input.
TEST_F(Tool, DigestsEqualTheLibraries) {
  std::vector<std::vector<std::string>> ways = {{}, {"-j", "4"}, {"-i", "ref"}};
  for (const std::string &k : kernels()) {
    if (crypthash_kernel_supported(k.c_str())) ways.push_back({"--kernel", k, "-j", "3"});
  }
  for (const Instance *instance : instance::all) {
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""}, {"abc", "abc"}, {"one block", counter(instance->rate)},
        {"three blocks", counter(3 * instance->rate + 5)}};
    for (size_t n : {16383, 16384, 16385, 65535, 65536, 65537, 200003, (3 << 20) + 17}) {
      files.emplace_back(std::to_string(n) + " bytes", counter(n));
    }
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
    const std::string from_stdin = reference_digest(*instance, counter(70000), bits) + "  -\n";
    std::vector<std::string> args = {"-a", instance->name};
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("-");

    for (const std::vector<std::string> &extra : ways) {
      std::vector<std::string> a = args;
      a.insert(a.end(), extra.begin(), extra.end());
      const Result r = run(a, counter(70000));
      EXPECT_EQ(r.status, 0) << instance->name << " " << r.err;
      EXPECT_EQ(r.out, plain + from_stdin) << instance->name << " " << testing::PrintToString(extra);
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
  // Instance names are taken in any case and printed in lower case.
  EXPECT_EQ(run({"-a", "SPONGE384", "--tag"}, "abc").out, run({"-a", "sponge384", "--tag"}, "abc").out);
  EXPECT_EQ(run({"-a", "Xof160", "-l", "16", "--tag"}, "abc").out, "xof160-16 (-) = f3aa\n");
  write("sums", run({"-a", "sponge512", "--tag"}, "abc").out);
  EXPECT_EQ(run({"-c", "-a", "SPONGE512", "sums"}, "abc").out, "-: OK\n");
  EXPECT_NE(run({"--list", "-a", "FSPONGE1024"}).out.find(" fsponge1024 "), std::string::npos);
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

// Every refusal names the offending option or value in getopt's or sha512sum's words, prints
// nothing on standard output and exits 1.
TEST_F(Tool, RefusedCommandLines) {
  write("f", "x");
  std::string levels;
  for (cpu::Level level : cpu::kLevels) levels += (levels.empty() ? "" : ", ") + std::string(cpu::level_name(level));
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-a", "xof128", "-l", "0", "f"}, "invalid length '0'"},
      {{"-a", "xof128", "-l", "12", "f"}, "invalid length '12': give a positive multiple of 8"},
      {{"-a", "xof128", "-l", "-8", "f"}, "invalid length"},
      {{"-a", "xof128", "-l", "8x", "f"}, "invalid length"},
      {{"-a", "xof128", "-l", "18446744073709551616", "f"}, "invalid length '18446744073709551616'"},
      {{"-a", "xof128", "-i", "ref", "-l", "2147483648", "f"}, "with -i the length is at most 2147483640"},
      {{"-a", "sponge384", "-l", "512", "f"}, "sponge384 has a fixed 384-bit digest"},
      {{"-c", "-a", "sponge384", "-l", "512", "f"}, "sponge384 has a fixed 384-bit digest"},
      {{"-l", "64", "f"}, "fsponge768 has a fixed 768-bit digest"},
      {{"-a", "sha256", "f"}, "unknown algorithm 'sha256'"},
      {{"-i", "turbo", "f"}, "unknown implementation 'turbo'"},
      {{"--max-level", "sse4", "f"}, "unknown processor level 'sse4' (choose from " + levels + ")\n"},
      {{"--max-level", cpu::level_name(cpu::kBaseLevel), "f"}, "--max-level applies to -i, --list and --selftest"},
      {{"--kernel", "turbo", "f"}, "--kernel turbo: no such kernel (choose from "},
      {{"--kernel", "", "f"}, "--kernel '': no such kernel (choose from "},
      {{"--kernel", "portable", "-i", "ref", "f"}, "-i and --kernel exclude each other"},
      {{"-j", "0", "f"}, "invalid number of jobs '0'"},
      {{"--raw", "f", "f"}, "--raw writes the digest of one FILE"},
      {{"--frobnicate", "f"}, "unrecognized option '--frobnicate'"},
      {{"--tag=yes", "f"}, "option '--tag' doesn't allow an argument"},
      {{"--s", "f"}, "option '--s' is ambiguous; possibilities: '--selftest' '--status' '--strict'"},
      {{"-dash", "f"}, "invalid option -- 'd'"},
      {{"f", "-a"}, "option requires an argument -- 'a'"},
      {{"f", "--algorithm"}, "option '--algorithm' requires an argument"},
      {{"--tag", "-c", "f"}, "the --tag option is meaningless when verifying checksums"},
      {{"-b", "-c", "f"}, "the --binary and --text options are meaningless when verifying"},
      {{"--tag", "-t", "f"}, "--tag does not support --text mode"},
      {{"-z", "-c", "f"}, "the --zero option is not supported when verifying checksums"},
      {{"--status", "f"}, "the --status option is meaningful only when verifying checksums"},
      {{"--ignore-missing", "f"}, "the --ignore-missing option is meaningful only when verifying"},
      {{"--list", "f"}, "--list takes no FILE"},
      {{"--selftest", "--list"}, "choose one of"},
  };
  for (const auto &[args, message] : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err.rfind("crypthash: " + message, 0), 0u) << "got: " << r.err;
    EXPECT_NE(r.err.find("Try 'crypthash --help'"), std::string::npos) << r.err;
  }
  EXPECT_EQ(run({"-a", "fsponge1024", "-l", "1024", "f"}).status, 0) << "its own length is fine";
  const Result r = run_program(tool_, {"f"}, "", "", {"CRYPTHASH_KERNEL=turbo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("crypthash: CRYPTHASH_KERNEL=turbo: no such kernel", 0), 0u) << r.err;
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
  EXPECT_NE(r.err.find("crypthash: 'a directory': Is a directory\n"), std::string::npos) << r.err;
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
      "plain: OK\nwith space: OK\nback\\slash: OK\n\\new\\nline: OK\n-dash: OK\n";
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

// Lines that only this tool can get wrong: a digest of another length than the instance's or -l
// asks for, a tag naming another instance than -a. They are improperly formatted lines as
// sha512sum counts them (the sha512sum table below covers the rest).
TEST_F(Check, LinesOfAnotherInstanceOrLength) {
  const std::string good = reference_digest(instance::fsponge1024, "content of plain", 1024);
  const std::vector<std::pair<const char *, std::string>> cases = {
      {"short digest", good.substr(2) + "  plain\n"},
      {"another instance than -a", "xof128-8 (plain) = 00\n"},
      {"tag length and digest disagree", "fsponge1024-16 (plain) = 00\n"},
      {"tag length not the instance's", "fsponge1024-16 (plain) = 0000\n"},
  };
  for (const auto &[what, line] : cases) {
    write("sums", plain_ + line);
    Result r = run({"-a", "fsponge1024", "-c", "sums"});
    EXPECT_EQ(r.status, 0) << what << ": " << r.err;
    EXPECT_NE(r.out.find("plain: OK\n"), std::string::npos) << what << ": the good lines pass";
    EXPECT_EQ(r.err, "crypthash: WARNING: 1 line is improperly formatted\n") << what;
    r = run({"-a", "fsponge1024", "-c", "--warn", "--strict", "sums"});
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.err, "crypthash: sums: 6: improperly formatted fsponge1024 checksum line\n"
                     "crypthash: WARNING: 1 line is improperly formatted\n") << what;
  }
  write("sums", "xof128-24 (plain) = 000000\n");
  const Result r = run({"-a", "xof128", "-l", "16", "-c", "sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "crypthash: sums: no properly formatted checksum lines found\n") << "-l 16";
}

// In --check, -l without -a sets the length of the tagged lines of extendable output (each names
// its instance); a plain line of that length is a digest of no known instance, which the check
// says.
TEST_F(Check, LengthWithoutAlgorithmIsForTaggedLines) {
  std::string tagged;
  for (const char *instance : {"xof128", "xof160", "sponge512"}) {
    tagged += run({"--tag", "-a", instance, "-l", instance[0] == 'x' ? "64" : "512", "plain"}).out;
  }
  write("tagged.sums", tagged);
  Result r = run({"-c", "-l", "64", "tagged.sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "plain: OK\nplain: OK\nplain: OK\n");
  EXPECT_EQ(r.err, "");
  r = run({"-c", "-l", "72", "tagged.sums"});
  EXPECT_EQ(r.status, 0) << "only the length of extendable output";
  EXPECT_EQ(r.out, "plain: OK\n");
  EXPECT_EQ(r.err, "crypthash: WARNING: 2 lines are improperly formatted\n");

  write("plain.sums", run({"-a", "xof128", "-l", "64", "plain"}).out);
  r = run({"-c", "-l", "64", "plain.sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "crypthash: plain.sums: 1: a 64-bit digest without a tag is the default of no "
                   "instance: check it with -a xof128 -l 64, -a xof160 -l 64, -a tree128 -l 64 or "
                   "-a tree160 -l 64\n"
                   "crypthash: WARNING: 1 line could not be checked\n");
  r = run({"-c", "-a", "xof128", "-l", "64", "plain.sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "plain: OK\n");
}

// Without -a, a plain line is checked with the one instance whose default output has its
// length, and a line that then fails says which that was; a length that several instances or
// none have by default cannot be checked, and the message says what -a (and -l) would do.
TEST_F(Check, PlainLinesWithoutAlgorithm) {
  write("m", counter(1000));
  const std::string not_checked = "crypthash: WARNING: 1 line could not be checked\n";
  const struct {
    std::vector<std::string> made_with;
    std::string out, err;
    int status;
  } cases[] = {
      {{"-a", "sponge384"}, "m: OK\n", "", 0},
      {{"-a", "fsponge768"}, "m: OK\n", "", 0},
      {{"-a", "fsponge1024"}, "m: OK\n", "", 0},
      {{"-a", "sponge512"}, "",
       "crypthash: sums: 1: a 512-bit digest without a tag may be sponge512, xof128, xof160, "
       "tree128 or tree160: give -a NAME to check it\n" + not_checked, 1},
      {{"-a", "xof160"}, "",
       "crypthash: sums: 1: a 512-bit digest without a tag may be sponge512, xof128, xof160, "
       "tree128 or tree160: give -a NAME to check it\n" + not_checked, 1},
      // 200 bits: a length no instance is likely to take as its digest.
      {{"-a", "xof128", "-l", "200"}, "",
       "crypthash: sums: 1: a 200-bit digest without a tag is the default of no instance: check "
       "it with -a xof128 -l 200, -a xof160 -l 200, -a tree128 -l 200 or -a tree160 -l 200\n" +
           not_checked, 1},
      // Of sponge384's length, so checked with it, and not its digest (a message longer than
      // the blocks of either).
      {{"-a", "xof128", "-l", "384"}, "m: FAILED\n",
       "crypthash: sums: 1: checked as sponge384, the instance of a 384-bit digest without a tag "
       "(-a names another)\ncrypthash: WARNING: 1 computed checksum did NOT match\n", 1},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.made_with;
    args.push_back("m");
    write("sums", run(args).out);
    Result r = run({"-c", "sums"});
    EXPECT_EQ(r.out, c.out) << args[1];
    EXPECT_EQ(r.err, c.err) << args[1];
    EXPECT_EQ(r.status, c.status) << args[1];
    r = run({"-c", "--status", "sums"});
    EXPECT_EQ(r.out + r.err, "") << args[1];
    EXPECT_EQ(r.status, c.status) << args[1];
    // -a checks every line with its instance, as before.
    args = {"-c", c.made_with[0], c.made_with[1], "sums"};
    EXPECT_EQ(run(args).status, 0) << args[2];
  }
}

// The same lists through sha512sum (with real SHA-512 digests) and through this tool (with its
// own): sha512sum defines what is printed on each stream and the exit status. In a list,
// {a} stands for the digest of file a, {A} for it in capitals, {F} and {L} for it with its first
// or its last hex digit changed, {b} {s} {n} {q} for the files
// "b", "with space", "new\nline" and "back\slash", and {T} for the tag (SHA512 or fsponge768).
TEST_F(Tool, CheckBehavesAsSha512sum) {
  const std::map<char, std::string> files = {
      {'a', "a"}, {'b', "b"}, {'s', "with space"}, {'n', "new\nline"}, {'q', "back\\slash"}};
  for (const auto &[key, name] : files) write(name, std::string("content of ") + key);
  fs::create_directory(path("dir"));
  struct Side {
    std::string program;
    std::vector<std::string> options;
    std::string tag;
    std::map<char, std::string> digests;
  };
  Side sides[2] = {{"sha512sum", {}, "SHA512", {}}, {tool_, {"-a", "fsponge768"}, "fsponge768", {}}};
  for (Side &side : sides) {
    for (const auto &[key, name] : files) {
      std::vector<std::string> args = side.options;
      args.push_back(name);
      const std::string line = run_program(side.program, args).out;
      const size_t at = line[0] == '\\' ? 1 : 0;
      side.digests[key] = line.substr(at, line.find(' ') - at);
      ASSERT_FALSE(side.digests[key].empty()) << side.program << " " << name;
    }
  }
  const auto fill = [](const std::string &list, const Side &side) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == '{' && i + 2 < list.size() && list[i + 2] == '}') {
        const char key = list[i + 1];
        if (key == 'T') {
          out += side.tag;
        } else if (key == 'F' || key == 'L') {
          std::string changed = side.digests.at('a');
          char &digit = key == 'F' ? changed.front() : changed.back();
          digit = digit == '0' ? '1' : '0';
          out += changed;
        } else if (key == 'A') {
          std::string upper = side.digests.at('a');
          for (char &c : upper) c = static_cast<char>(toupper(c));
          out += upper;
        } else {
          out += side.digests.at(key);
        }
        i += 2;
      } else {
        out += list[i];
      }
    }
    return out;
  };

  using namespace std::string_literals;
  struct Case {
    const char *what;
    std::string list;
    std::vector<std::string> options = {};
    bool on_stdin = false;        // the list is standard input, not the file "sums"
    std::vector<std::string> more_lists = {};
  };
  const Case cases[] = {
      {"two spaces", "{a}  a\n"},
      {"binary mark", "{a} *a\n"},
      {"one space", "{a} a\n"},
      {"a tab", "{a}\ta\n"},
      {"a tab and a mark", "{a}\t a\n"},
      {"leading blanks", " \t{a}  a\n"},
      {"CRLF", "{a}  a\r\n{b}  b\r\n"},
      {"blank and comment lines", "\n# comment\n{a}  a\n\r\n#\n"},
      {"a line of one space", " \n{a}  a\n"},
      {"no final newline", "{a}  a"},
      {"capital hex", "{A}  a\n"},
      {"tagged", "{T} (a) = {a}\n"},
      {"tagged, no spaces", "{T}(a)={a}\n"},
      {"tagged, blanks around", "  {T} (a)\t=  {a}\n"},
      {"tagged, two spaces before (", "{T}  (a) = {a}\n"},
      {"tagged, trailing blank", "{T} (a) = {a} \n"},
      {"tagged, parenthesis in the name", "{T} (a) = x) = {a}\n"},
      {"tagged, empty name", "{T} () = {a}\n"},
      {"tagged, escaped", "\\{T} (new\\nline) = {n}\n"},
      {"name with a space", "{s}  with space\n"},
      {"escaped newline", "\\{n}  new\\nline\n"},
      {"backslash as it is", "{q}  back\\slash\n"},
      {"backslash escaped", "\\{q}  back\\\\slash\n"},
      {"bad escape", "\\{a}  a\\q\n"},
      {"escape at the end", "\\{a}  a\\\n"},
      {"escaped, missing", "\\{n}  new\\nline2\n"},
      {"carriage return in the name", "{a}  a\rb\n"},
      {"one space, then two", "{a} a\n{b}  b\n"},
      {"two spaces, then one", "{b}  b\n{a} a\n"},
      {"mismatch", "{a}  b\n"},
      {"first digit changed", "{F}  a\n"},
      {"last digit changed", "{L}  a\n"},
      {"tagged, first digit changed", "{T} (a) = {F}\n"},
      {"tagged, last digit changed", "{T} (a) = {L}\n"},
      {"missing file", "{a}  gone\n"},
      {"missing file with a space", "{a}  it's gone\n"},
      {"a directory", "{a}  dir\n"},
      {"short digest", "{b}0  b\n"},
      {"only malformed lines", "junk\n"},
      {"malformed and good", "junk\n{a}  a\n"},
      {"--warn", "junk\n{a}  a\n\n# c\n{T} (a) = 00\n", {"--warn"}},
      {"--strict", "junk\n{a}  a\n", {"--strict"}},
      {"--strict, all good", "{a}  a\n", {"--strict"}},
      {"--quiet", "{a}  a\n{a}  b\n{a}  gone\n", {"--quiet"}},
      {"--status", "{a}  a\n{a}  gone\njunk\n{a}  b\n", {"--status"}},
      {"--status, all good", "{a}  a\n", {"--status"}},
      {"--status then --warn", "{a}  a\njunk\n", {"--status", "--warn"}},
      {"--warn then --status", "{a}  a\njunk\n", {"--warn", "--status"}},
      {"--quiet then --warn", "{a}  b\njunk\n", {"--quiet", "-w"}},
      {"--ignore-missing", "{a}  gone\n{a}  a\n", {"--ignore-missing"}},
      {"--ignore-missing, nothing verified", "{a}  gone\n", {"--ignore-missing"}},
      {"--ignore-missing and a mismatch", "{a}  gone\n{a}  b\n", {"--ignore-missing"}},
      {"--ignore-missing and a directory", "{a}  dir\n", {"--ignore-missing"}},
      {"list on standard input", "{a}  a\n", {}, true},
      {"'-' in a list on standard input", "{a}  -\n", {}, true},
      {"two lists, one missing", "{a}  a\n", {}, false, {"nosuch"}},
      {"two lists, one empty", "{a}  a\n", {}, false, {"dir"}},
  };
  for (const Case &c : cases) {
    Result got[2];
    for (int i = 0; i < 2; ++i) {
      std::vector<std::string> args = sides[i].options;
      args.push_back("-c");
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (!c.on_stdin) {
        write("sums", fill(c.list, sides[i]));
        args.push_back("sums");
      }
      args.insert(args.end(), c.more_lists.begin(), c.more_lists.end());
      got[i] = run_program(sides[i].program, args, c.on_stdin ? fill(c.list, sides[i]) : "");
    }
    std::string want_err = got[0].err;
    for (const auto &[from, to] : {std::pair<std::string, std::string>{"sha512sum: ", "crypthash: "},
                                   {"SHA512 checksum", "fsponge768 checksum"}}) {
      for (size_t at; (at = want_err.find(from)) != std::string::npos;) {
        want_err.replace(at, from.size(), to);
      }
    }
    EXPECT_EQ(got[1].out, got[0].out) << c.what;
    EXPECT_EQ(got[1].err, want_err) << c.what;
    EXPECT_EQ(got[1].status, got[0].status) << c.what;
  }
}

// -b and -t as sha512sum takes them: the last one given wins, -b marks plain lines with '*'
// (an escaped name too), --tag sets -b and refuses a -t after it, and --check refuses both; the
// refusals come in sha512sum's order. Digests and tags are compared as placeholders.
TEST_F(Tool, BinaryAndTextAsSha512sum) {
  write("f", "x");
  write("new\nline", "y");
  write("sums", "");
  const std::vector<std::vector<std::string>> cases = {
      {"-b", "f"}, {"--binary", "f", "new\nline"}, {"-t", "f"}, {"--text", "f"},
      {"-b", "-t", "f"}, {"-t", "-b", "f"}, {"-b", "-z", "f"}, {"-t", "-z", "f"},
      {"-b", "--tag", "f"}, {"-t", "--tag", "f"}, {"--tag", "-b", "f"}, {"--tag", "-t", "f"},
      {"-b", "-c", "sums"}, {"-c", "-t", "sums"}, {"--tag", "-t", "-c", "sums"},
      {"-z", "-b", "-c", "sums"}, {"--tag", "-b", "-c", "sums"}, {"-b", "--status", "f"},
  };
  const auto placeholders = [](const std::string &text, size_t digits) {
    std::string out = std::regex_replace(text, std::regex("[0-9a-f]{" + std::to_string(digits) + "}"), "HEX");
    out = std::regex_replace(out, std::regex("(SHA512|fsponge768-768) \\("), "TAG (");
    return std::regex_replace(out, std::regex("sha512sum"), "crypthash");
  };
  for (const std::vector<std::string> &args : cases) {
    const Result want = run_program("sha512sum", args);
    const Result got = run(args);
    std::string shown;
    for (const std::string &a : args) shown += a + " ";
    EXPECT_EQ(placeholders(got.out, 192), placeholders(want.out, 128)) << shown;
    EXPECT_EQ(got.err, placeholders(want.err, 128)) << shown;
    EXPECT_EQ(got.status, want.status) << shown;
  }
}

// Where this tool refuses what sha512sum takes: a name holding a NUL (sha512sum checks the
// name cut at the NUL, which is another file).
TEST_F(Tool, CheckRefusesANameHoldingANul) {
  write("a", "a");
  const std::string digest = run({"a"}).out.substr(0, 192);
  using namespace std::string_literals;
  write("sums", digest + "  a\0x\n"s + digest + "  a\n");
  const Result r = run({"-c", "--warn", "sums"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a: OK\n");
  EXPECT_EQ(r.err, "crypthash: sums: 1: improperly formatted fsponge768 checksum line\n"
                   "crypthash: WARNING: 1 line is improperly formatted\n");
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
  // Every instance of libcrypthash, the tree instances too.
  for (int i = 0; const char *name = crypthash_instance_name(static_cast<crypthash_instance>(i)); ++i) {
    instances.push_back(name);
    if (crypthash_extendable(static_cast<crypthash_instance>(i))) extendable.push_back(name);
  }
  for (cpu::Level level : cpu::kLevels) levels.push_back(cpu::level_name(level));
  for (const std::string &want :
       {"--algorithm NAME the instance, in any case: " + prose(instances, "or"),
        "with the whole message in memory: " + prose(forms(), "or") + " (for comparisons",
        "output length of " + prose(extendable, "and") + ":",
        "above LEVEL (" + prose(levels, "or") + ")"}) {
    EXPECT_NE(help.find(want), std::string::npos) << "no \"" << want << "\" in\n" << r.out;
  }
}

// One version number: the tool's own and that of the libcrypthash it carries are the project's.
TEST_F(Tool, VersionIsTheProjects) {
  const Result r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "crypthash " CRYPTHASH_PROJECT_VERSION " (libcrypthash " CRYPTHASH_PROJECT_VERSION ")\n");
  EXPECT_STREQ(CRYPTHASH_VERSION_STRING, CRYPTHASH_PROJECT_VERSION);
  EXPECT_EQ(r.err, "");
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
  // The columns of both tables line up whatever the length of a name or a level: every cell
  // starts where its heading does, after a blank.
  const auto aligned = [&](const std::string &heading) {
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line) &&
           (line.rfind(heading, 0) != 0 || line.find(':') != std::string::npos)) {
    }
    std::vector<size_t> starts;
    for (size_t i = 2; i < line.size(); ++i) {
      if (line[i - 2] == ' ' && line[i - 1] == ' ' && line[i] != ' ') starts.push_back(i);
    }
    EXPECT_FALSE(starts.empty()) << heading;
    while (std::getline(lines, line) && line.find(':') == std::string::npos) {
      for (size_t at : starts) {
        EXPECT_TRUE(at < line.size() && line[at - 1] == ' ' && line[at] != ' ')
            << "column at " << at << " in\n" << line;
      }
    }
  };
  aligned("kernel ");
  aligned("library ");
  // The processor level is named as the table names levels.
  std::smatch level;
  ASSERT_TRUE(std::regex_search(r.out, level, std::regex("^processor level: (\\S+)")));
  std::set<std::string> names = {"none"};
  for (cpu::Level l : cpu::kLevels) names.insert(cpu::level_name(l));
  EXPECT_EQ(names.count(level[1]), 1u) << level[1];

  // Exactly one default per instance.
  for (const Instance *instance : instance::all) {
    const std::regex row(std::string(" ") + instance->name + " .* yes\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), row),
                            std::sregex_iterator()), 1) << instance->name;
  }
}

TEST_F(Tool, SelftestPasses) {
  const std::string base = cpu::level_name(cpu::kBaseLevel);
  const std::vector<std::vector<std::string>> runs = {
      {"--selftest"}, {"--selftest", "--max-level", base}, {"--selftest", "--kernel", "portable"}};
  for (const std::vector<std::string> &args : runs) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\nselftest: (\\d+) passed, 0 failed, (\\d+) skipped\n$")))
        << r.out;
    const std::string option = args.size() > 1 ? args[1] : "";
    const std::vector<std::string> tested = option == "--kernel" ? std::vector<std::string>{"portable"} : kernels();
    EXPECT_EQ(std::stoul(m[1]) + std::stoul(m[2]), built().size() + tested.size());
    const auto outcome = [&](const std::string &line) {
      const size_t at = r.out.find("\n" + line + " ");
      return at == std::string::npos ? std::string("absent")
                                     : r.out.substr(r.out.find_first_not_of(' ', at + line.size() + 1), 6);
    };
    for (const std::string &k : tested) {
      EXPECT_EQ(outcome("kernel " + k), crypthash_kernel_supported(k.c_str()) ? "passed" : "skippe")
          << r.out;
    }
    for (const Built &b : built()) {
      const bool runs_here = option != "--max-level" ? cpu_runs(b.level) : std::string(b.level) == base;
      EXPECT_EQ(outcome("lib" + std::string(b.name) + ".so"), runs_here ? "passed" : "skippe") << r.out;
    }
  }
}

// A CRYPTHASH_KERNEL that this build lacks or this machine cannot run stops hashing, but --list
// still shows the table, whose row for that name says why it is not in use, and --selftest
// tests what the machine runs and says that the named kernel is not.
TEST_F(Tool, ListAndSelftestShowARefusedKernel) {
  std::vector<std::pair<std::string, int>> refused = {{"turbo", CRYPTHASH_ERROR_KERNEL}};
  for (const std::string &k : kernels()) {
    if (!crypthash_kernel_supported(k.c_str())) refused.emplace_back(k, CRYPTHASH_ERROR_UNSUPPORTED);
  }
  write("f", "x");
  for (const auto &[name, code] : refused) {
    const std::string env = "CRYPTHASH_KERNEL=" + name;
    Result r = run_program(tool_, {"--list"}, "", "", {env});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "");
    const std::regex row("\n" + name + " +no +no \\(CRYPTHASH_KERNEL names it: " +
                         crypthash_strerror(code) + "\\)\n");
    EXPECT_TRUE(std::regex_search(r.out, row)) << name << " in\n" << r.out;
    for (const std::string &k : kernels()) {
      EXPECT_NE(r.out.find("\n" + k + " "), std::string::npos) << k << " missing from\n" << r.out;
    }
    EXPECT_NE(r.out.find("\nlib" + std::string(built().front().name) + ".so "), std::string::npos) << r.out;

    r = run_program(tool_, {"--selftest"}, "", "", {env});
    EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
    EXPECT_EQ(r.out.rfind(env + ": ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("; it is not tested\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\nselftest: [1-9]\\d* passed, 0 failed, \\d+ skipped\n$")))
        << r.out;

    r = run_program(tool_, {"f"}, "", "", {env});
    EXPECT_EQ(r.status, 1) << "hashing keeps refusing " << name;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("crypthash: " + env + ": ", 0), 0u) << r.err;
  }
}

// The offset that process `pid` has reached in its open descriptor of `file`, or -1.
long long read_offset(pid_t pid, const std::string &file) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto &fd : fs::directory_iterator(proc + "/fd", ec)) {
    if (fs::read_symlink(fd.path(), ec) != file) continue;
    std::ifstream info(proc + "/fdinfo/" + fd.path().filename().string());
    std::string key;
    long long pos;
    if (info >> key >> pos && key == "pos:") return pos;
  }
  return -1;
}

// A digest line for a message of `bytes` zero bytes, from libcrypthash streamed in this process.
std::string zeros_line(uint64_t bytes, const std::string &name) {
  crypthash_hasher h;
  crypthash_init(&h, CRYPTHASH_FSPONGE768);
  const std::vector<unsigned char> zeros(1 << 20);
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    crypthash_update(&h, zeros.data(), n);
    left -= n;
  }
  Bytes digest(96);
  crypthash_final(&h, digest.data(), digest.size());
  return hex(digest) + "  " + name + "\n";
}

// A file that shrinks while it is hashed is hashed as read up to its new end (or up to where
// reading had got, when it shrinks below that), as sha512sum does, and the run goes on. The tool
// is stopped while the file is cut, so the offset it had reached is known exactly.
TEST_F(Tool, FileTruncatedWhileHashed) {
  const uint64_t size = 1ull << 30;
  for (bool below_the_offset : {false, true}) {
    const std::string big = path("big");
    write("big", "");
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(size)), 0);
    write("after", "after");
    const int fds[3] = {open("/dev/null", O_RDONLY | O_CLOEXEC),
                        open(path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                        open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    const pid_t pid = start(tool_, {"big", "after"}, fds);
    for (int fd : fds) close(fd);
    long long offset = -1;
    for (int i = 0; i < 200000 && offset <= 0; ++i) {
      offset = read_offset(pid, big);
      if (offset <= 0) usleep(50);
    }
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(wstatus)) << "the tool ended before it could be stopped";
    offset = read_offset(pid, big);
    ASSERT_GT(offset, 0);
    ASSERT_LT(static_cast<uint64_t>(offset), size - (8 << 20)) << "the tool read the file too fast";
    const uint64_t cut = below_the_offset ? static_cast<uint64_t>(offset) / 2
                                          : static_cast<uint64_t>(offset) + 1234567;
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(cut)), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(read(".stderr"), "");
    const uint64_t hashed = below_the_offset ? static_cast<uint64_t>(offset) : cut;
    EXPECT_EQ(read(".stdout"), zeros_line(hashed, "big") +
                                   reference_digest(instance::fsponge768, "after", 768) + "  after\n")
        << (below_the_offset ? "cut below" : "cut above") << " the offset " << offset;
  }
}

// Peak resident memory of the tool over a 1 GiB pipe, read from /proc while it still runs.
TEST_F(Tool, PipeOf1GiBInConstantMemory) {
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  const int fds[3] = {in[0],
                      open(path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                      open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  const pid_t pid = start(tool_, {"-a", "sponge384"}, fds);
  for (int fd : fds) close(fd);
  crypthash_hasher h;
  crypthash_init(&h, CRYPTHASH_SPONGE384);
  const std::string block = counter((1 << 20) + 13);
  uint64_t left = 1ull << 30;
  while (left > 0) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    ASSERT_EQ(write_all(in[1], block.data(), n), true) << "the tool stopped reading";
    crypthash_update(&h, block.data(), n);
    left -= n;
  }
  long peak_kb = -1;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) peak_kb = std::stol(line.substr(6));
  }
  close(in[1]);
  EXPECT_EQ(wait_for(pid), 0);
  Bytes digest(48);
  crypthash_final(&h, digest.data(), digest.size());
  EXPECT_EQ(read(".stdout"), hex(digest) + "  -\n");
  EXPECT_EQ(read(".stderr"), "");
  ASSERT_GT(peak_kb, 0) << "no VmHWM in /proc/" << pid << "/status";
  EXPECT_LT(peak_kb, 64 * 1000) << "peak resident memory in kB";
}

// ---- Tree instances -----------------------------------------------------------------------

// The output of a tree instance from libcrypthash's tree calls, in one update.
std::string tree_digest(crypthash_instance id, const std::string &message, size_t bytes = 64) {
  crypthash_tree_hasher t;
  Bytes out(bytes);
  if (crypthash_tree_init(&t, id, nullptr, 0) != 0 ||
      crypthash_tree_update(&t, message.data(), message.size()) != 0 ||
      crypthash_tree_final(&t, out.data(), out.size()) != 0) {
    return "refused";
  }
  return hex(out);
}

const std::pair<const char *, crypthash_instance> kTreeInstances[] = {
    {"tree128", CRYPTHASH_TREE128}, {"tree160", CRYPTHASH_TREE160}};

// Sizes around the chunk and the 64 KiB read, and files of several MiB: each alone with -j 1, 2
// and 4 (one file of a tree is hashed on the threads of -j) gives the library's digest, and all
// of them at once with -j 4, with standard input among them, the same lines; so does --tag and
// -l, and the kernels each with one file on three threads.
TEST_F(Tool, TreeDigestsEqualTheLibrary) {
  const size_t B = crypthash_tree_chunk_size(CRYPTHASH_TREE128);
  ASSERT_EQ(B, 8192u);
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t n : {size_t{0}, size_t{1}, B - 1, B, B + 1, size_t{65535}, size_t{65536}, size_t{65537}, 65536 + 3 * B + 5,
                   size_t{(1 << 20) - 1}, size_t{(3 << 20) + 17}, size_t{6 << 20}}) {
    files.emplace_back(std::to_string(n) + " bytes", counter(n));
  }
  for (const auto &[name, id] : kTreeInstances) {
    std::string all;
    std::vector<std::string> args = {"-a", name, "-j", "4"};
    for (const auto &[file, content] : files) {
      write(file, content);
      const std::string line = tree_digest(id, content) + "  " + file + "\n";
      for (const char *jobs : {"1", "2", "4"}) {
        const Result r = run({"-a", name, "-j", jobs, file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, line) << name << ", " << file << ", -j " << jobs;
        EXPECT_EQ(r.err, "");
      }
      all += line;
      args.push_back(file);
    }
    const std::string piped = counter((2 << 20) + 3);
    args.push_back("-");
    EXPECT_EQ(run(args, piped).out, all + tree_digest(id, piped) + "  -\n") << name;
    EXPECT_EQ(run({"-a", name, "-j", "4"}, piped).out, tree_digest(id, piped) + "  -\n")
        << name << ": standard input alone, on the threads";

    const auto &[big, content] = files.back();
    EXPECT_EQ(run({"-a", name, "-j", "3", "--tag", "-l", "1000", big}).out,
              std::string(name) + "-1000 (" + big + ") = " + tree_digest(id, content, 125) + "\n");
    for (const std::string &k : kernels()) {
      if (!crypthash_kernel_supported(k.c_str())) continue;
      EXPECT_EQ(run({"-a", name, "--kernel", k, "-j", "3", big}).out,
                tree_digest(id, content) + "  " + big + "\n") << name << ", kernel " << k;
    }
  }
  // An output longer than the tool holds is squeezed as it is written.
  Bytes want(1 << 17);
  crypthash_tree_hasher t;
  ASSERT_EQ(crypthash_tree_init(&t, CRYPTHASH_TREE160, nullptr, 0), 0);
  ASSERT_EQ(crypthash_tree_update(&t, "abc", 3), 0);
  ASSERT_EQ(crypthash_tree_squeeze(&t, want.data(), want.size()), 0);
  const Result r = run({"-a", "tree160", "-l", std::to_string(8 * want.size()), "--raw"}, "abc");
  EXPECT_EQ(hex(Bytes(r.out.begin(), r.out.end())), hex(want));
}

// --check of tree lines: tagged lines name their instance; a plain line is checked with -a, and
// without it a 512-bit one cannot be told from the other instances of that default length.
TEST_F(Tool, TreeCheck) {
  write("small", counter(1000));  // longer than a block of either sponge, so the two trees differ
  write("big", counter((1 << 20) + 5 * 8192 + 7));
  std::string tagged;
  for (const auto &[name, id] : kTreeInstances) {
    tagged += run({"-a", name, "--tag", "small", "big"}).out;
    tagged += run({"-a", name, "--tag", "-l", "64", "small"}).out;
  }
  write("tagged.sums", tagged);
  Result r = run({"-c", "-j", "3", "tagged.sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "small: OK\nbig: OK\nsmall: OK\nsmall: OK\nbig: OK\nsmall: OK\n");
  r = run({"-c", "-a", "tree160", "tagged.sums"});
  EXPECT_EQ(r.out, "small: OK\nbig: OK\nsmall: OK\n") << "-a checks its own lines only";
  EXPECT_EQ(r.err, "crypthash: WARNING: 3 lines are improperly formatted\n");

  write("big", counter((1 << 20) + 5 * 8192 + 6));
  r = run({"-c", "tagged.sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "small: OK\nbig: FAILED\nsmall: OK\nsmall: OK\nbig: FAILED\nsmall: OK\n");

  write("plain.sums", run({"-a", "tree128", "small"}).out);
  r = run({"-c", "-a", "tree128", "plain.sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "small: OK\n");
  EXPECT_EQ(run({"-c", "-a", "tree160", "plain.sums"}).out, "small: FAILED\n");
  r = run({"-c", "plain.sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "crypthash: plain.sums: 1: a 512-bit digest without a tag may be sponge512, "
                   "xof128, xof160, tree128 or tree160: give -a NAME to check it\n"
                   "crypthash: WARNING: 1 line could not be checked\n");
}

// What the tree instances do not offer is refused before anything is read: a MAC, -i.
TEST_F(Tool, TreeRefusals) {
  write("f", "x");
  write("k", "key");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-a", "tree128", "--hmac", "k", "f"},
       std::string("tree128 has no HMAC: ") + crypthash_strerror(CRYPTHASH_ERROR_MODE)},
      {{"-c", "-a", "tree160", "--hmac", "k", "f"},
       std::string("tree160 has no HMAC: ") + crypthash_strerror(CRYPTHASH_ERROR_MODE)},
      {{"-a", "tree128", "-i", "ref", "f"}, "-i: no one-shot library computes tree128"},
      {{"-a", "TREE160", "-i", "fast", "f"}, "-i: no one-shot library computes tree160"},
      {{"-a", "tree128", "-l", "12", "f"}, "invalid length '12'"},
  };
  for (const auto &[args, message] : cases) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 1) << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("crypthash: " + message, 0), 0u) << "got: " << r.err;
  }
  // A tree line checked with -i: no library serves it, and the line says so.
  write("sums", run({"-a", "tree128", "--tag", "f"}).out);
  const Result r = run({"-c", "-i", "ref", "sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tree128"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// One tree file on the threads of -j stays in the memory class of one job, and where threads
// cannot start or memory runs out it is hashed on the tool's own thread or reported, never
// aborted.
TEST_F(Tool, TreeThreadsInBoundedMemoryAndWithoutThreads) {
  const std::string content = counter((8 << 20) + 3);
  write("big", content);
  const std::string want = tree_digest(CRYPTHASH_TREE128, content) + "  big\n";
#ifndef CRYPTHASH_SANITIZED
  // Peak resident memory from the kernel's account of the finished child, in kB.
  const auto peak_kb = [&](const char *jobs) {
    const int fds[3] = {open("/dev/null", O_RDONLY | O_CLOEXEC),
                        open(path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600),
                        open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    const pid_t pid = start(tool_, {"-a", "tree128", "-j", jobs, "big"}, fds);
    for (int fd : fds) close(fd);
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << read(".stderr");
    EXPECT_EQ(read(".stdout"), want) << "-j " << jobs;
    return usage.ru_maxrss;
  };
  const long one = peak_kb("1"), sixteen = peak_kb("16");
  EXPECT_LT(sixteen, one + 3 * 1024) << "kB with -j 16, against " << one << " with -j 1";

  const std::vector<std::pair<std::vector<std::string>, bool>> faults = {
      {{std::string("LD_PRELOAD=") + CRYPTHASH_FAULT_SHIM, "CRYPTHASH_SHIM_THREADS=fail"}, true},
      {{std::string("LD_PRELOAD=") + CRYPTHASH_FAULT_SHIM, "CRYPTHASH_SHIM_FAIL_FROM=4096",
        "CRYPTHASH_SHIM_FAIL_EVERY=3"}, false}};
  for (const auto &[env, must_pass] : faults) {
    for (const char *jobs : {"2", "8"}) {
      const Result r = run_program(tool_, {"-a", "tree128", "-j", jobs, "big"}, "", "", env);
      if (must_pass || r.status == 0) {
        EXPECT_EQ(r.status, 0) << env.back() << ": " << r.err;
        EXPECT_EQ(r.out, want) << env.back() << ", -j " << jobs;
      } else {
        EXPECT_EQ(r.status, 1) << env.back();
        EXPECT_EQ(r.err, "crypthash: big: Cannot allocate memory\n") << env.back();
      }
    }
  }
#endif
}

// -j N hashes several files at once and keeps their lines, and the errors, in the order given;
// so does --check; standard input named twice is read by the first.
TEST_F(Tool, JobsKeepTheOrderOfTheFiles) {
  std::vector<std::string> names;
  for (int i = 0; i < 48; ++i) {
    const std::string name = "f" + std::to_string(i);
    names.push_back(name);
    if (i % 7 == 3) continue;  // missing
    write(name, counter(i % 5 == 0 ? (1 << 20) + 977 * i : 331 * i));
  }
  fs::create_directory(path("f24"));
  std::vector<std::string> args = {"-a", "sponge512"};
  args.insert(args.end(), names.begin(), names.end());
  const Result one = run(args);
  EXPECT_EQ(one.status, 1);
  for (const char *jobs : {"2", "8", "16"}) {
    std::vector<std::string> a = {"-j", jobs};
    a.insert(a.end(), args.begin(), args.end());
    const Result r = run(a);
    EXPECT_EQ(r.out, one.out) << jobs << " jobs";
    EXPECT_EQ(r.err, one.err) << jobs << " jobs";
    EXPECT_EQ(r.status, 1);
  }
  size_t at = 0;
  for (const std::string &name : names) {
    const size_t line = one.out.find("  " + name + "\n", at);
    if (line != std::string::npos) at = line;
  }
  EXPECT_EQ(at, one.out.rfind("  f47\n")) << "lines in the order of the files";

  write("sums", one.out + "junk\n" + one.out);
  const Result check_one = run({"-a", "sponge512", "-c", "--warn", "sums"});
  const Result check_many = run({"-a", "sponge512", "-j", "8", "-c", "--warn", "sums"});
  EXPECT_EQ(check_many.out, check_one.out);
  EXPECT_EQ(check_many.err, check_one.err);
  EXPECT_EQ(check_many.status, 0);

  const Result twice = run({"-j", "4", "-", "f1", "-"}, "standard input");
  EXPECT_EQ(twice.out, reference_digest(instance::fsponge768, "standard input", 768) + "  -\n" +
                           reference_digest(instance::fsponge768, counter(331), 768) + "  f1\n" +
                           reference_digest(instance::fsponge768, "", 768) + "  -\n");
}

// --raw writes the digest bytes; an extendable output longer than the tool holds is squeezed as
// it is written, also beyond 2^31 bits.
TEST_F(Tool, RawAndStreamedLongOutput) {
  const std::string message = counter(1000);
  write("m", message);
  const Result raw = run({"--raw", "m"});
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(hex(Bytes(raw.out.begin(), raw.out.end())),
            reference_digest(instance::fsponge768, message, 768));

  Bytes want(1 << 17);
  ASSERT_EQ(crypthash_hash(CRYPTHASH_XOF160, message.data(), 8 * message.size(), want.data(),
                           8 * want.size()), 0);
  EXPECT_EQ(run({"-a", "xof160", "-l", std::to_string(8 * want.size()), "m"}).out, hex(want) + "  m\n");

  signal(SIGPIPE, SIG_IGN);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const uint64_t bits = (1ull << 31) + 8;
  const int fds[3] = {open("/dev/null", O_RDONLY | O_CLOEXEC), out[1],
                      open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
  const pid_t pid = start(tool_, {"-a", "xof128", "-l", std::to_string(bits), "--raw", "m"}, fds);
  for (int fd : fds) close(fd);
  crypthash_hasher h;
  crypthash_init(&h, CRYPTHASH_XOF128);
  crypthash_update(&h, message.data(), message.size());
  std::vector<unsigned char> got(1 << 16), expected(1 << 16);
  uint64_t total = 0;
  bool same = true;
  for (ssize_t n; (n = ::read(out[0], got.data(), got.size())) > 0; total += static_cast<uint64_t>(n)) {
    crypthash_squeeze(&h, expected.data(), static_cast<size_t>(n));
    same = same && std::equal(got.begin(), got.begin() + n, expected.begin());
  }
  close(out[0]);
  EXPECT_EQ(wait_for(pid), 0);
  EXPECT_EQ(total, bits / 8);
  EXPECT_TRUE(same) << "the streamed output differs from libcrypthash's";
  EXPECT_EQ(read(".stderr"), "");
}

// The messages and keys of the HMAC test vectors: byte i = i mod 251.
std::string vector_bytes(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// The MAC of a message under a key, from product/test_vectors.json (computed outside
// libcrypthash, whose HMAC the tool calls).
std::string reference_mac(const Instance &instance, const std::string &key,
                          const std::string &message) {
  const test_vectors::Hmac *v = test_vectors::find_hmac(instance.name, key.data(), key.size(),
                                                         message.data(), message.size());
  EXPECT_NE(v, nullptr) << "no test vector of " << instance.name << " with a key of " << key.size()
                        << " bytes and a message of " << message.size();
  return v != nullptr ? v->mac : "no vector";
}

// The MAC that libcrypthash gives, for keys no test vector holds: the tests that use it are about
// where the tool takes its key from, and the vectors check the MACs themselves.
std::string library_mac(const Instance &instance, const std::string &key, const std::string &message) {
  Bytes mac(static_cast<size_t>(instance.digest));
  EXPECT_EQ(crypthash_hmac(static_cast<crypthash_instance>(crypthash_instance_by_name(instance.name)), key.data(), key.size(),
                           message.data(), message.size(), mac.data(), mac.size()), 0);
  return hex(mac);
}

// --hmac on every fixed-output instance: keys shorter than, as long as and longer than the
// block (hashed first; fsponge1024's digest is longer than its block), files that are empty,
// small (which would join a crypthash_hash_many batch without the key), and long enough to be
// read ahead, standard input among them, with one job and four.
TEST_F(Tool, HmacEqualsTheLibrary) {
  const std::vector<std::pair<std::string, std::string>> messages = {
      {"empty", ""}, {"one", vector_bytes(1)}, {"small", vector_bytes(1000)},
      {"long", vector_bytes((1 << 20) + 1)}};
  std::vector<std::string> files;
  for (const auto &[name, content] : messages) files.push_back(write(name, content));
  const std::string from_stdin = vector_bytes(777);
  files.push_back("-");
  for (const Instance *instance : instance::all) {
    if (!instance->fixed_output()) continue;
    for (size_t key_bytes : {size_t{0}, size_t{1}, static_cast<size_t>(instance->rate), size_t{300}}) {
      std::string key = vector_bytes(key_bytes);
      write("key", key);
      std::string want;
      for (const auto &[name, content] : messages) {
        want += std::string("HMAC-") + instance->name + " (" + name + ") = " +
                reference_mac(*instance, key, content) + "\n";
      }
      want += std::string("HMAC-") + instance->name + " (-) = " +
              reference_mac(*instance, key, from_stdin) + "\n";
      for (const char *jobs : {"1", "4"}) {
        std::vector<std::string> args = {"-a", instance->name, "--hmac", "key", "-j", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const Result r = run(args, from_stdin);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, want) << instance->name << ", key of " << key_bytes << " bytes, -j " << jobs;
        EXPECT_EQ(r.err, "");
      }
    }
  }
  // The default instance, --tag (implied anyway), and --raw for one file.
  write("key", vector_bytes(16));
  const std::string mac = reference_mac(instance::fsponge768, vector_bytes(16), vector_bytes(1000));
  EXPECT_EQ(run({"--tag", "--hmac", "key", "small"}).out, "HMAC-fsponge768 (small) = " + mac + "\n");
  const Result raw = run({"--raw", "--hmac", "key", "small"});
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(hex(Bytes(raw.out.begin(), raw.out.end())), mac);

  // A key from a pipe, whose size the tool learns only by reading: longer than its first buffer.
  const std::string long_key = vector_bytes(10000);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(path("fifo").c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) write_all(fd, long_key.data(), long_key.size());
    if (fd >= 0) close(fd);
  });
  const Result piped = run({"--hmac", "fifo", "small"});
  writer.join();
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "HMAC-fsponge768 (small) = " +
                           reference_mac(instance::fsponge768, long_key, vector_bytes(1000)) + "\n");
}

// -c --hmac verifies its own lines, under the instance each line names; a changed file or
// another key fails; digest lines and MAC lines the tool never writes are improperly formatted.
TEST_F(Tool, HmacCheck) {
  write("a", vector_bytes(1000));
  write("b", counter(20000));
  write("key", vector_bytes(16));
  write("other", "another key");
  std::string sums = run({"--hmac", "key", "a", "b"}).out;
  sums += run({"-a", "sponge512", "--hmac", "key", "a"}).out;
  write("sums", sums);
  Result r = run({"-c", "--hmac", "key", "sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a: OK\nb: OK\na: OK\n");
  r = run({"-c", "--hmac", "key", "-j", "4"}, sums);  // the list on standard input
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a: OK\nb: OK\na: OK\n");

  r = run({"-c", "--hmac", "other", "sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a: FAILED\nb: FAILED\na: FAILED\n");
  EXPECT_NE(r.err.find("WARNING: 3 computed checksums did NOT match"), std::string::npos) << r.err;

  // A MAC with its first or its last hex digit changed fails.
  const std::string good = run({"--hmac", "key", "a"}).out;  // "HMAC-fsponge768 (a) = HEX\n"
  for (const size_t at : {good.find(" = ") + 3, good.size() - 2}) {
    std::string near_miss = good;
    near_miss[at] = near_miss[at] == '0' ? '1' : '0';
    r = run({"-c", "--hmac", "key"}, near_miss);
    EXPECT_EQ(r.status, 1) << near_miss;
    EXPECT_EQ(r.out, "a: FAILED\n") << near_miss;
    EXPECT_EQ(r.err, "crypthash: WARNING: 1 computed checksum did NOT match\n");
  }

  write("a", "changed");
  r = run({"-c", "--hmac", "key", "sums"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "a: FAILED\nb: OK\na: FAILED\n");
  write("a", vector_bytes(1000));

  // -a names the one instance whose lines count.
  r = run({"-c", "-a", "sponge512", "--hmac", "key", "sums"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a: OK\n");
  EXPECT_NE(r.err.find("WARNING: 2 lines are improperly formatted"), std::string::npos) << r.err;

  const std::string mac = reference_mac(instance::fsponge768, vector_bytes(16), vector_bytes(1000));
  const std::string bad = run({"a"}).out +                          // a plain digest
                          run({"--tag", "a"}).out +                 // a tagged digest
                          "HMAC-fsponge768-768 (a) = " + mac + "\n" +  // a length in the tag
                          "HMAC-xof128 (a) = " + mac + "\n" +          // no HMAC
                          "HMAC-fsponge768 (a) = " + mac.substr(2) + "\n";  // short
  r = run({"-c", "-w", "--hmac", "key"}, bad + "HMAC-fsponge768 (a) = " + mac + "\n" +
                                             "HMAC-sponge512 (a) = " + mac.substr(2) + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a: OK\n");
  // Each warning names the line's instance.
  for (const auto &[line, instance] : std::vector<std::pair<int, const char *>>{
           {1, "fsponge768"}, {2, "fsponge768"}, {3, "fsponge768"}, {4, "xof128"},
           {5, "fsponge768"}, {7, "sponge512"}}) {
    EXPECT_NE(r.err.find("'standard input': " + std::to_string(line) +
                         ": improperly formatted HMAC-" + instance + " checksum line\n"),
              std::string::npos) << line << ": " << r.err;
  }
  r = run({"-c", "--hmac", "key", "--strict"}, bad);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no properly formatted checksum lines found"), std::string::npos) << r.err;
}

TEST_F(Tool, HmacRefusals) {
  write("f", "x");
  write("k", "key");
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{"--hmac", "-", "f"}, "--hmac -: the key cannot come from standard input"},
      {{"--hmac", "", "f"}, "--hmac needs the name of a key file"},
      {{"-a", "xof128", "--hmac", "k", "f"},
       std::string("xof128 has no HMAC: ") + crypthash_strerror(CRYPTHASH_ERROR_MODE)},
      {{"-c", "-a", "xof160", "--hmac", "k", "f"},
       std::string("xof160 has no HMAC: ") + crypthash_strerror(CRYPTHASH_ERROR_MODE)},
      {{"-i", "ref", "--hmac", "k", "f"}, "--hmac and -i exclude each other"},
      {{"-l", "768", "--hmac", "k", "f"}, "--hmac takes no -l"},
      {{"--list", "--hmac", "k"}, "--hmac applies to printing and checking MACs only"},
      {{"--raw", "--hmac", "k", "f", "f"}, "--raw writes the digest of one FILE"},
      // Standard input by another name, while it carries the messages or the list.
      {{"--hmac", "/dev/stdin"}, "--hmac /dev/stdin: the key cannot come from standard input, "
                                 "which carries the messages"},
      {{"--hmac", "/proc/self/fd/0", "f", "-"}, "--hmac /proc/self/fd/0: the key cannot come"},
      {{"-c", "--hmac", "/dev/stdin"}, "--hmac /dev/stdin: the key cannot come from standard "
                                       "input, which carries the list"},
  };
  for (const auto &[args, message] : usage) {
    const Result r = run(args, "the key");
    EXPECT_EQ(r.status, 1) << message;
    EXPECT_EQ(r.out, "") << message;
    EXPECT_EQ(r.err.rfind("crypthash: " + message, 0), 0u) << "got: " << r.err;
    EXPECT_NE(r.err.find("Try 'crypthash --help'"), std::string::npos) << r.err;
  }
  // A key file that cannot be read stops the run before any input is read.
  fs::create_directory(path("dir"));
  const std::vector<std::pair<std::string, std::string>> unreadable = {
      {"missing", strerror(ENOENT)}, {"dir", strerror(EISDIR)}};
  for (const auto &[key, problem] : unreadable) {
    for (const std::vector<std::string> &more : {std::vector<std::string>{"f"},
                                                 std::vector<std::string>{"-c", "f"}}) {
      std::vector<std::string> args = {"--hmac", key};
      args.insert(args.end(), more.begin(), more.end());
      const Result r = run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "crypthash: --hmac " + key + ": " + problem + "\n");
    }
  }
  // Standard input may be the key when no message comes from it.
  Result r = run({"--hmac", "/dev/stdin", "f"}, "the key");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "HMAC-fsponge768 (f) = " + library_mac(instance::fsponge768, "the key", "x") + "\n");
  write("sums", r.out + "HMAC-fsponge768 (-) = " + library_mac(instance::fsponge768, "the key", "") + "\n");
  r = run({"-c", "--hmac", "/dev/stdin", "sums"}, "the key");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "f: OK\n");
  EXPECT_EQ(r.err, "crypthash: sums: 2: '-': standard input was the key of --hmac\n"
                   "crypthash: WARNING: 1 line could not be checked\n");

  // A key of 1 MiB is read; a longer one, or one that never ends, is refused.
  const std::string longest = counter(1 << 20);
  write("longest", longest);
  r = run({"--hmac", "longest", "f"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "HMAC-fsponge768 (f) = " + library_mac(instance::fsponge768, longest, "x") + "\n");
  write("longer", longest + "!");
  for (const std::string key : {"longer", "/dev/zero"}) {
    r = run({"--hmac", key, "f"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "crypthash: --hmac " + key + ": a key holds at most 1 MiB (1048576 bytes)\n");
  }
}

// The man page is what the generator makes of this very program's --help, and groff reads it
// without a warning and shows every option.
TEST_F(Tool, ManPageIsTheHelp) {
  const std::string page_path =
      (fs::path(tool_).parent_path() / CRYPTHASH_MANPAGE_FROM_BINDIR).lexically_normal().string();
  const char *page = page_path.c_str();
  const char *generator = CRYPTHASH_MANPAGE_GENERATOR;
  const std::string help = run({"--help"}).out;
  std::string version = run({"--version"}).out;
  version.pop_back();
  std::ifstream in(page, std::ios::binary);
  ASSERT_TRUE(in.good()) << page;
  std::ostringstream installed;
  installed << in.rdbuf();
  const std::string man = installed.str();
  EXPECT_EQ(run_program(generator, {CRYPTHASH_MANPAGE_SECTIONS, CRYPTHASH_MANPAGE_DATE, version}, help).out,
            man);
  // The date is the sources', fixed when the build was configured.
  EXPECT_NE(man.find(std::string("\n.TH CRYPTHASH 1 \"") + CRYPTHASH_MANPAGE_DATE + "\" "),
            std::string::npos) << man.substr(0, 200);
  for (const char *section : {"OPTIONS", "\"LINE FORMATS\"", "\"EXIT STATUS\"", "ENVIRONMENT",
                              "EXAMPLES", "\"SEE ALSO\""}) {
    EXPECT_NE(man.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
  }

  // The options of the page, one per .TP entry, are those of --help's option lines, in order.
  const auto words = [](const std::string &spec) {
    std::string names;
    std::istringstream in(spec);
    for (std::string word; in >> word;) {
      if (word[0] == '-') names += (names.empty() ? "" : " ") + word;
    }
    return names;
  };
  std::vector<std::string> help_options, page_options;
  std::istringstream help_lines(help);
  bool in_options = false;
  for (std::string line; std::getline(help_lines, line);) {
    EXPECT_LE(line.size(), 80u) << "too wide for a terminal: " << line;
    if (!line.empty() && line.back() == ':' && line[0] != ' ') {
      in_options = line.find("ptions") != std::string::npos;  // "Options:", "Checking options"
    }
    const size_t indent = line.find_first_not_of(' ');
    if (!in_options || indent == 0 || indent > 6 || line[indent] != '-') continue;
    help_options.push_back(words(line.substr(indent, line.find("  ", indent) - indent)));
  }
  std::istringstream page_lines(man);
  for (std::string line; std::getline(page_lines, line);) {
    if (line != ".TP" || !std::getline(page_lines, line) || line.rfind("\\fB", 0) != 0) continue;
    line = std::regex_replace(line, std::regex("\\\\f[BIR]|\\\\%"), "");
    page_options.push_back(words(std::regex_replace(line, std::regex("\\\\-"), "-")));
  }
  EXPECT_EQ(page_options, help_options);
  EXPECT_GT(help_options.size(), 15u);

  if (access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "groff is not installed";
  const Result check = run_program("groff", {"-man", "-ww", "-z", page});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.err, "") << "groff warnings";
  const std::string text =
      run_program("groff", {"-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-rLL=200n", page}).out;
  const std::regex option("\n +(-[a-z], )?(--[a-z-]+)");
  int options = 0;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it, ++options) {
    EXPECT_NE(text.find((*it)[2].str()), std::string::npos) << (*it)[2] << " missing from the man page";
  }
  EXPECT_GT(options, 15);
}

// -i needs the whole message in memory; one that does not fit (here under a 200 MB address-space
// limit) is reported as such, and the run goes on.
TEST_F(Tool, OneShotFormReportsAMessageThatDoesNotFit) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit leaves";
#endif
  write("big", "");
  ASSERT_EQ(::truncate(path("big").c_str(), 1 << 30), 0);
  write("after", "after");
  const Result r = run_program("sh", {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", tool_,
                                      "-a", "sponge384", "-i", "ref", "big", "after"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, reference_digest(instance::sponge384, "after", 384) + "  after\n");
  EXPECT_EQ(r.err, "crypthash: big: does not fit in memory (0 bytes read); -i hashes a whole "
                   "message in one call\n");
}

// --check holds a line once: a line naming a 60 MB file name is checked (the name is too long to
// open) under a 200 MB address-space limit, which three copies of it and their growth exceed.
TEST_F(Tool, CheckHoldsOneCopyOfALongLine) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit leaves";
#endif
  const std::string name(60'000'000, 'n');
  write("sums", std::string(192, '0') + "  " + name + "\n");
  const Result r = run_program("sh", {"-c", "ulimit -v 200000 && exec \"$0\" \"$@\"", tool_, "-c", "sums"},
                               "", "/dev/null");
  EXPECT_EQ(r.status, 1);
  const std::string want = "crypthash: " + name + ": " + strerror(ENAMETOOLONG) +
                           "\ncrypthash: WARNING: 1 listed file could not be read\n";
  EXPECT_TRUE(r.err == want) << r.err.size() << " bytes on standard error, ending in "
                             << r.err.substr(r.err.size() - std::min<size_t>(r.err.size(), 200));
}

// Files for the tests of threads and memory that run out: empty, small enough for a batch, one
// past the size that is read ahead (1 MiB + 1) and up to 3 MiB; `count` of them, with distinct
// contents. Returns their names.
std::vector<std::string> mixed_files(Tool &tool, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const size_t size = i == 1 ? (1 << 20) + 1 : static_cast<size_t>(i) * (3 << 20) / count + 977 * (i % 3);
    std::string content = counter(size);
    if (!content.empty()) content[size / 2] = static_cast<char>(i);
    names.push_back(tool.write_file("m" + std::to_string(i), content));
  }
  return names;
}

// The lines of `text`, each with its line end.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

// A run under a limit gives, file by file in order, the digest line of an unlimited run or
// "FILE: Cannot allocate memory" (for --check: "FILE: OK" or that), never an abort. Returns how
// many files failed.
size_t expect_each_file_done_or_out_of_memory(const Result &r, const Result &unlimited,
                                              const std::vector<std::string> &files, bool check,
                                              const std::string &what) {
  EXPECT_NE(r.status, -1) << what << ": killed by a signal: " << r.err.substr(0, 300);
  const std::vector<std::string> want = lines_of(unlimited.out), got = lines_of(r.out);
  std::vector<std::string> errors = lines_of(r.err);
  if (check && !errors.empty() && errors.back().rfind("crypthash: WARNING: ", 0) == 0) {
    EXPECT_EQ(errors.back(), "crypthash: WARNING: " + std::to_string(errors.size() - 1) +
                                 (errors.size() == 2 ? " line" : " lines") + " could not be checked\n")
        << what;
    errors.pop_back();
  }
  size_t g = 0, e = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (g < got.size() && got[g] == want[i]) {
      ++g;
    } else if (e < errors.size() && errors[e] == "crypthash: " + files[i] + ": Cannot allocate memory\n") {
      ++e;
    } else {
      ADD_FAILURE() << what << ": " << files[i] << " neither hashed nor out of memory; stdout line "
                    << (g < got.size() ? got[g] : "(none)") << "stderr line "
                    << (e < errors.size() ? errors[e] : "(none)");
      return e;
    }
  }
  EXPECT_EQ(g, got.size()) << what << ": more output than files";
  EXPECT_EQ(e, errors.size()) << what << ": more errors than files";
  EXPECT_EQ(r.status, e > 0 ? 1 : 0) << what;
  return e;
}

// Without a thread to read ahead or to hash on, the tool reads and hashes on its own thread:
// pthread_create fails in a preloaded library, as under ulimit -u.
TEST_F(Tool, ThreadsThatCannotStartLeaveTheWorkToTheMainThread) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes own pthread_create in the executable, so a preloaded "
                  "library cannot make it fail";
#endif
  const std::vector<std::string> files = mixed_files(*this, 24);
  const std::vector<std::string> no_threads = {std::string("LD_PRELOAD=") + CRYPTHASH_FAULT_SHIM,
                                               "CRYPTHASH_SHIM_THREADS=fail"};
  const std::string big = read(files[1]);
  Result r = run_program(tool_, {files[1]}, "", "", no_threads);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, reference_digest(instance::fsponge768, big, 768) + "  " + files[1] + "\n");
  EXPECT_EQ(r.err, "");

  std::vector<std::string> args = {"-j", "8"};
  args.insert(args.end(), files.begin(), files.end());
  const Result unlimited = run(args);
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  r = run_program(tool_, args, "", "", no_threads);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, unlimited.out);
  EXPECT_EQ(r.err, "");
  write("sums", unlimited.out);
  r = run_program(tool_, {"-j", "8", "-c", "--quiet", "sums"}, "", "", no_threads);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

// The same under a real process limit, which binds only a user other than root.
TEST_F(Tool, ProcessLimitLeavesTheWorkToTheMainThread) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes start threads of their own";
#endif
  if (geteuid() == 0) GTEST_SKIP() << "RLIMIT_NPROC does not bind root, so ulimit -u cannot stop a thread here";
  const std::vector<std::string> files = mixed_files(*this, 24);
  std::vector<std::string> args = {"-j", "8"};
  args.insert(args.end(), files.begin(), files.end());
  const Result unlimited = run(args);
  limits_ = {{RLIMIT_NPROC, 1}};
  for (const char *jobs : {"1", "8"}) {
    args[1] = jobs;
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << jobs << " jobs: " << r.err;
    EXPECT_EQ(r.out, unlimited.out) << jobs << " jobs";
  }
}

// Memory that cannot be had fails the input it was for, and the others are hashed: every third
// (fifth, ninth) allocation of 4 KiB or more fails in a preloaded library, with one job and
// several, hashing and checking.
TEST_F(Tool, MemoryThatRunsOutFailsOnlyItsInput) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes own malloc in the executable, so a preloaded library "
                  "cannot make it fail";
#endif
  const std::vector<std::string> files = mixed_files(*this, 40);
  std::vector<std::string> args = {"-j", "1"};
  args.insert(args.end(), files.begin(), files.end());
  const Result unlimited = run(args);
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  write("sums", unlimited.out);
  std::string ok;
  for (const std::string &f : files) ok += f + ": OK\n";
  size_t failed = 0;
  for (const char *every : {"3", "5", "9"}) {
    const std::vector<std::string> env = {std::string("LD_PRELOAD=") + CRYPTHASH_FAULT_SHIM,
                                          "CRYPTHASH_SHIM_FAIL_FROM=4096",
                                          std::string("CRYPTHASH_SHIM_FAIL_EVERY=") + every};
    for (const char *jobs : {"1", "8"}) {
      const std::string what = std::string("every ") + every + ", " + jobs + " jobs";
      args[1] = jobs;
      failed += expect_each_file_done_or_out_of_memory(run_program(tool_, args, "", "", env),
                                                       unlimited, files, false, what);
      const Result check = run_program(tool_, {"-j", jobs, "-c", "sums"}, "", "", env);
      failed += expect_each_file_done_or_out_of_memory(check, Result{0, ok, ""}, files, true,
                                                       "--check, " + what);
    }
  }
  EXPECT_GT(failed, 0u) << "no allocation failed: the preloaded library did not take effect";
}

// Under a real address-space limit that sha512sum and one job live with, -j 8 hashes 100 files
// of up to 3 MiB (each of 8 threads and the read-ahead takes address space, for its stack and
// its memory).
TEST_F(Tool, JobsUnderAnAddressSpaceLimit) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes need more address space than the limit leaves";
#endif
  const std::vector<std::string> files = mixed_files(*this, 100);
  std::vector<std::string> args = {"-c", "ulimit -v 400000 && exec \"$0\" \"$@\"", tool_, "-j", "8"};
  args.insert(args.end(), files.begin(), files.end());
  std::vector<std::string> plain(args.begin() + 3, args.end());
  const Result unlimited = run(plain);
  ASSERT_EQ(unlimited.status, 0) << unlimited.err;
  for (int round = 0; round < 3; ++round) {
    const Result r = run_program("sh", args);
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 500);
    EXPECT_EQ(r.out, unlimited.out);
  }
}

// Without /proc (a tmpfs over it in a private mount namespace) the tool still finds the
// libraries of its tree.
TEST_F(Tool, FindsItsLibrariesWithoutProc) {
#ifdef CRYPTHASH_SANITIZED
  GTEST_SKIP() << "the sanitizer runtimes read /proc themselves";
#endif
  const std::string hide = "mount -t tmpfs none /proc && [ ! -e /proc/self ] && exec \"$0\" \"$@\"";
  std::vector<std::string> prefix;
  for (const std::vector<std::string> &p : {std::vector<std::string>{"--mount"},
                                            std::vector<std::string>{"--user", "--map-root-user", "--mount"}}) {
    std::vector<std::string> args = p;
    args.insert(args.end(), {"--propagation", "private", "sh", "-c", hide, "true"});
    if (run_program("unshare", args).status == 0) {
      prefix = args;
      prefix.pop_back();
      break;
    }
  }
  if (prefix.empty()) GTEST_SKIP() << "cannot unshare a mount namespace here";
  write("abc", "abc");
  std::vector<std::string> args = prefix;
  args.insert(args.end(), {tool_, "-a", "sponge384", "-i", "ref", "abc"});
  const Result r = run_program("unshare", args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, reference_digest(instance::sponge384, "abc", 384) + "  abc\n") << r.err;
}

}  // namespace
}  // namespace crypthash::tool
