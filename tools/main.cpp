// crypthash: prints or verifies the digests of files with any instance of the family, in the
// formats of sha512sum, through libcrypthash (or, with -i, one of the one-shot libraries).
#include <errno.h>
#include <getopt.h>
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../platform/cpu_level.h"
#include "digest_lines.h"
#include "hashing.h"
#include "input.h"
#include "libcrypthash.h"
#include "library_table.h"
#include "loaded_library.h"
#include "ordered_jobs.h"
#include "quoting.h"
#include "selftest.h"

#ifndef CRYPTHASH_VERSION
#define CRYPTHASH_VERSION "unknown"
#endif

namespace crypthash::tool {
namespace {

// Output lengths -l accepts: whole bytes; the one-shot libraries take an int.
constexpr uint64_t kMaxBits = UINT64_MAX - 7;
constexpr uint64_t kMaxLibraryBits = 2147483640;
constexpr uint64_t kDefaultXofBits = 512;
constexpr unsigned kMaxJobs = 256;
// Inputs that crypthash_hash_many may take at once.
constexpr size_t kBatch = 16;
// Regular files at most this long may join a batch; the hashing decides after reading.
constexpr uint64_t kSmallFile = 16 * 1024;

std::string join(const std::vector<std::string> &words, const char *last) {
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    text += i == 0 ? "" : (i + 1 == words.size() ? last : ", ");
    text += words[i];
  }
  return text;
}

std::vector<std::string> kernel_names() {
  std::vector<std::string> names;
  for (const char *const *k = crypthash_kernels(); *k != nullptr; ++k) names.emplace_back(*k);
  return names;
}

std::vector<std::string> instance_names() {
  std::vector<std::string> names;
  for (const Instance *instance : instance::all) names.emplace_back(instance->name);
  return names;
}

std::vector<std::string> extendable_names() {
  std::vector<std::string> names;
  for (const Instance *instance : instance::all) {
    if (!instance->fixed_output()) names.emplace_back(instance->name);
  }
  return names;
}

std::vector<std::string> level_names() {
  std::vector<std::string> names;
  for (Level level : cpu::kLevels) names.emplace_back(level_name(level));
  return names;
}

// The help text. Its layout is read back by the man page generator: a usage line, a
// paragraph, then sections under "Heading:" lines, with options as "  -x, --long ARG  text" and
// continuation lines indented further.
std::string usage() {
  return "Usage: crypthash [OPTION]... [FILE]...\n"
         "Print or check crypthash digests. With no FILE, or when FILE is -, read standard "
         "input.\n"
         "\n"
         "Options:\n"
         "  -a, --algorithm NAME  the instance: " + join(instance_names(), " or ") + "\n"
         "                        (default fsponge768)\n"
         "  -l, --length BITS     output length of " + join(extendable_names(), " and ") + ": a\n"
         "                        positive multiple of 8 (default 512); the fixed-output\n"
         "                        instances accept only their own length\n"
         "  -j, --jobs N          hash up to N files at once (default 1); lines keep the\n"
         "                        order of the files\n"
         "      --tag             print BSD-style lines: NAME-BITS (FILE) = HEX\n"
         "  -z, --zero            end each line with a NUL instead of a newline, and write\n"
         "                        file names as they are\n"
         "      --raw             write the digest of the one FILE as raw bytes\n"
         "  -c, --check           read digest lines from the FILEs and verify them\n"
         "      --kernel NAME     hash with that kernel of libcrypthash: " +
         join(kernel_names(), " or ") + "\n"
         "                        (default: CRYPTHASH_KERNEL if set, else the fastest this\n"
         "                        processor runs)\n"
         "  -i, --impl FORM       hash with the FORM library of the instance, in one call\n"
         "                        with the whole message in memory: " +
         join(built_forms(), " or ") + "\n"
         "                        (for comparisons; -l is then at most 2147483640)\n"
         "      --max-level LEVEL\n"
         "                        with -i, --list and --selftest: use no library built\n"
         "                        above LEVEL (" + join(level_names(), " or ") + ")\n"
         "      --list            list the kernels and the libraries, whether this machine\n"
         "                        can run them and which -i picks by default\n"
         "      --selftest        test every kernel and every library this machine can run\n"
         "  -h, --help            print this help\n"
         "      --version         print the version\n"
         "\n"
         "Checking options (with --check):\n"
         "      --ignore-missing  do not fail or report status for missing files\n"
         "      --quiet           print no line for a file that verifies\n"
         "      --status          print nothing; the exit status tells\n"
         "      --strict          fail on improperly formatted lines\n"
         "  -w, --warn            warn about improperly formatted lines\n"
         "\n"
         "Exit status:\n"
         "  0 on success; 1 if any file could not be read or hashed, any digest did not\n"
         "  verify, any checked list had no properly formatted line, or the command line\n"
         "  was wrong.\n";
}

enum LongOnly {
  kTag = 256, kRaw, kKernel, kQuiet, kStatus, kStrict, kIgnoreMissing, kList, kSelftest,
  kMaxLevel, kVersion
};

const option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"length", required_argument, nullptr, 'l'},
    {"jobs", required_argument, nullptr, 'j'},
    {"tag", no_argument, nullptr, kTag},
    {"zero", no_argument, nullptr, 'z'},
    {"raw", no_argument, nullptr, kRaw},
    {"check", no_argument, nullptr, 'c'},
    {"kernel", required_argument, nullptr, kKernel},
    {"impl", required_argument, nullptr, 'i'},
    {"max-level", required_argument, nullptr, kMaxLevel},
    {"list", no_argument, nullptr, kList},
    {"selftest", no_argument, nullptr, kSelftest},
    {"ignore-missing", no_argument, nullptr, kIgnoreMissing},
    {"quiet", no_argument, nullptr, kQuiet},
    {"status", no_argument, nullptr, kStatus},
    {"strict", no_argument, nullptr, kStrict},
    {"warn", no_argument, nullptr, 'w'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// What --check prints besides the failures: quiet drops the OK lines, status everything, warn
// adds a line per improperly formatted line. The last of the three given wins, as in sha512sum.
enum class Verbosity { normal, quiet, status, warn };

struct Options {
  const Instance *instance = &instance::fsponge768;
  bool algorithm_given = false;
  std::string form;    // -i; empty: libcrypthash
  std::optional<std::string> kernel;  // --kernel (given empty is refused, as the library does)
  uint64_t bits = 0;   // the output length; set after parsing
  bool length_given = false;
  unsigned jobs = 1;
  bool tag = false, zero = false, raw = false, check = false;
  Verbosity verbosity = Verbosity::normal;
  bool strict = false, ignore_missing = false;
  bool list = false, selftest = false, help = false, version = false;
  std::optional<Level> max_level;
  std::vector<std::string> files;
};

// Standard output and error. Writes to standard output are checked, so a full disk or a closed
// pipe turns into exit status 1 rather than silently lost digests.
class Console {
 public:
  void out(std::string_view text) { write(text.data(), text.size()); }
  // Bytes in lower-case hexadecimal, through a buffer of its own (no allocation).
  void hex(const unsigned char *bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[4096];
    for (size_t at = 0; at < n;) {
      const size_t take = std::min(n - at, sizeof text / 2);
      for (size_t i = 0; i < take; ++i) {
        text[2 * i] = kDigits[bytes[at + i] >> 4];
        text[2 * i + 1] = kDigits[bytes[at + i] & 15];
      }
      write(text, 2 * take);
      at += take;
    }
  }
  void write(const void *bytes, size_t n) {
    if (n == 0 || write_errno_ != 0) return;
    if (fwrite(bytes, 1, n, stdout) != n) write_errno_ = errno ? errno : EIO;
  }
  bool failed() const { return write_errno_ != 0; }
  void error(std::string_view text) {
    fflush(stdout);  // keep the order of the two streams on a shared terminal or file
    fputs("crypthash: ", stderr);
    fwrite(text.data(), 1, text.size(), stderr);
    fputc('\n', stderr);
  }
  // "crypthash: WHERE: TEXT" without building the line (nothing allocated).
  void error(std::string_view where, std::string_view text) {
    fflush(stdout);
    fputs("crypthash: ", stderr);
    fwrite(where.data(), 1, where.size(), stderr);
    fputs(": ", stderr);
    fwrite(text.data(), 1, text.size(), stderr);
    fputc('\n', stderr);
  }
  // "crypthash: FILE: text", the name quoted as quote_name does, without a copy where it
  // needs no quotes (a name may be as long as a line of a list).
  // Throws nothing: without memory for the quoting, the name is written as it is.
  void error_about(const std::string &file, std::string_view text) {
    std::string quoted;
    try {
      if (needs_quotes(file)) quoted = quote_name(file);
    } catch (const std::bad_alloc &) {
    }
    error(quoted.empty() ? file : quoted, text);
  }
  // Flushes standard output; false (with a message) if anything written was lost.
  bool finish() {
    if ((fflush(stdout) != 0 || ferror(stdout)) && write_errno_ == 0) {
      write_errno_ = errno ? errno : EIO;
    }
    if (write_errno_ == 0) return true;
    error(std::string("write error: ") + strerror(write_errno_));
    return false;
  }

 private:
  int write_errno_ = 0;
};

bool usage_error(Console &console, const std::string &message) {
  console.error(message);
  fprintf(stderr, "Try 'crypthash --help' for more information.\n");
  return false;
}

// A decimal number of digits only, no greater than `max`.
std::optional<uint64_t> parse_number(const char *text, uint64_t max) {
  if (*text == '\0') return std::nullopt;
  uint64_t value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(*p - '0');
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

bool known_form(const std::string &form) {
  for (const std::string &f : form_preference()) {
    if (f == form) return true;
  }
  for (const LibraryInfo &library : built_libraries()) {
    if (library.form == form) return true;
  }
  return false;
}

// The message getopt would print for the option at `argv[optind - 1]` or `optopt`.
std::string option_problem(int c, char **argv) {
  const std::string word = argv[optind - 1];
  const bool long_form = word.rfind("--", 0) == 0;
  if (c == ':') {
    if (long_form) return "option '" + word.substr(0, word.find('=')) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
  }
  if (optopt != 0 && !long_form) {
    return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  }
  const std::string name = word.substr(0, word.find('='));
  if (optopt != 0) return "option '" + name + "' doesn't allow an argument";
  std::string matches;
  int count = 0;
  for (const option *o = kLongOptions; o->name != nullptr; ++o) {
    if (std::string_view(o->name).substr(0, name.size() - 2) == name.substr(2)) {
      matches += std::string(" '--") + o->name + "'";
      ++count;
    }
  }
  if (count > 1) return "option '" + name + "' is ambiguous; possibilities:" + matches;
  return "unrecognized option '" + word + "'";
}

bool parse_options(int argc, char **argv, Options &opts, Console &console) {
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":a:i:l:j:cwzh", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'a':
        opts.instance = find_instance(optarg);
        opts.algorithm_given = true;
        if (opts.instance == nullptr) {
          return usage_error(console, std::string("unknown algorithm '") + optarg +
                                          "' (choose from " + join(instance_names(), ", ") + ")");
        }
        break;
      case 'i':
        opts.form = optarg;
        if (!known_form(opts.form)) {
          return usage_error(console, "unknown implementation '" + opts.form + "' (choose from " +
                                          join(form_preference(), ", ") + ")");
        }
        break;
      case 'l': {
        const std::optional<uint64_t> bits = parse_number(optarg, kMaxBits);
        if (!bits || *bits == 0 || *bits % 8 != 0) {
          return usage_error(console, std::string("invalid length '") + optarg +
                                          "': give a positive multiple of 8 bits, at most " +
                                          std::to_string(kMaxBits));
        }
        opts.bits = *bits;
        opts.length_given = true;
        break;
      }
      case 'j': {
        const std::optional<uint64_t> jobs = parse_number(optarg, kMaxJobs);
        if (!jobs || *jobs == 0) {
          return usage_error(console, std::string("invalid number of jobs '") + optarg +
                                          "': give 1 to " + std::to_string(kMaxJobs));
        }
        opts.jobs = static_cast<unsigned>(*jobs);
        break;
      }
      case kKernel: opts.kernel = optarg; break;
      case kTag: opts.tag = true; break;
      case 'z': opts.zero = true; break;
      case kRaw: opts.raw = true; break;
      case 'c': opts.check = true; break;
      case kQuiet: opts.verbosity = Verbosity::quiet; break;
      case kStatus: opts.verbosity = Verbosity::status; break;
      case 'w': opts.verbosity = Verbosity::warn; break;
      case kStrict: opts.strict = true; break;
      case kIgnoreMissing: opts.ignore_missing = true; break;
      case kList: opts.list = true; break;
      case kSelftest: opts.selftest = true; break;
      case kMaxLevel:
        opts.max_level = parse_level(optarg);
        if (!opts.max_level) {
          return usage_error(console, std::string("unknown processor level '") + optarg +
                                          "' (choose from " + join(level_names(), ", ") + ")");
        }
        break;
      case 'h': opts.help = true; break;
      case kVersion: opts.version = true; break;
      default: return usage_error(console, option_problem(c, argv));
    }
  }
  for (int i = optind; i < argc; ++i) opts.files.emplace_back(argv[i]);

  if (opts.help || opts.version) return true;
  // sha512sum's checks, in its order, then the tool's own.
  if (opts.tag && opts.check) {
    return usage_error(console, "the --tag option is meaningless when verifying checksums");
  }
  if (opts.zero && opts.check) {
    return usage_error(console, "the --zero option is not supported when verifying checksums");
  }
  const std::pair<bool, const char *> check_only[] = {
      {opts.ignore_missing, "--ignore-missing"},
      {opts.verbosity == Verbosity::status, "--status"},
      {opts.verbosity == Verbosity::warn, "--warn"},
      {opts.verbosity == Verbosity::quiet, "--quiet"},
      {opts.strict, "--strict"},
  };
  for (const auto &[given, name] : check_only) {
    if (given && !opts.check) {
      return usage_error(console, std::string("the ") + name +
                                      " option is meaningful only when verifying checksums");
    }
  }
  if (opts.list + opts.selftest + opts.check + opts.raw > 1) {
    return usage_error(console, "choose one of --check, --list, --selftest and --raw");
  }
  if ((opts.list || opts.selftest) && !opts.files.empty()) {
    return usage_error(console, std::string(opts.list ? "--list" : "--selftest") +
                                    " takes no FILE");
  }
  if ((opts.list || opts.selftest) && opts.length_given) {
    return usage_error(console, "-l applies to hashing and --check only");
  }
  if (opts.tag && (opts.list || opts.selftest || opts.raw)) {
    return usage_error(console, "--tag applies to printing digest lines only");
  }
  if (opts.raw && opts.files.size() > 1) {
    return usage_error(console, "--raw writes the digest of one FILE");
  }
  if (!opts.form.empty() && opts.kernel) {
    return usage_error(console, "-i and --kernel exclude each other: -i hashes with a library, "
                                "--kernel with libcrypthash");
  }
  if (opts.max_level && opts.form.empty() && !opts.list && !opts.selftest) {
    return usage_error(console, "--max-level applies to -i, --list and --selftest; --kernel "
                                "picks the code of libcrypthash");
  }
  const Instance &instance = *opts.instance;
  // In --check without -a the instance of a tagged line is the line's own, so -l concerns those
  // of extendable output; plain lines then need -a (the check says so line by line).
  if (opts.length_given && instance.fixed_output() && (opts.algorithm_given || !opts.check) &&
      opts.bits != 8 * static_cast<uint64_t>(instance.digest)) {
    return usage_error(console, std::string(instance.name) + " has a fixed " +
                                    std::to_string(8 * instance.digest) +
                                    "-bit digest; -l sets the length of xof128 and xof160");
  }
  if (opts.length_given && !opts.form.empty() && opts.bits > kMaxLibraryBits) {
    return usage_error(console, "with -i the length is at most " +
                                    std::to_string(kMaxLibraryBits) +
                                    " bits: the libraries write the whole output at once");
  }
  if (!opts.length_given) {
    opts.bits = instance.fixed_output() ? 8 * static_cast<uint64_t>(instance.digest)
                                        : kDefaultXofBits;
  }
  if (opts.files.empty() && !opts.list && !opts.selftest) opts.files.emplace_back("-");
  return true;
}

// A kernel named by CRYPTHASH_KERNEL that libcrypthash refused, for --list and --selftest.
struct RefusedKernel {
  std::string name;
  int code = CRYPTHASH_OK;  // crypthash_use_kernel's answer
  std::string problem;      // "CRYPTHASH_KERNEL=NAME: why"
};

// Makes --kernel, or the CRYPTHASH_KERNEL the library reads, take effect; a kernel that is not
// in this build or that this machine cannot run is an error rather than a quiet fallback. Only
// --list and --selftest go on past a refused CRYPTHASH_KERNEL (in `refused`): they are how one
// sees what this machine runs. An empty CRYPTHASH_KERNEL counts as unset; an empty --kernel is
// a name like any other, and refused.
bool choose_kernel(const Options &opts, Console &console, std::optional<RefusedKernel> &refused) {
  const char *env = getenv("CRYPTHASH_KERNEL");
  if (!opts.kernel && (env == nullptr || *env == '\0')) return true;
  const std::string name = opts.kernel ? *opts.kernel : env;
  const int rc = crypthash_use_kernel(name.c_str());
  if (rc == CRYPTHASH_OK) return true;
  const std::string problem =
      (opts.kernel ? "--kernel " : "CRYPTHASH_KERNEL=") + quote_name(name) + ": " +
      (rc == CRYPTHASH_ERROR_KERNEL ? "no such kernel (choose from " + join(kernel_names(), ", ") + ")"
                                    : std::string(crypthash_strerror(rc)));
  if (opts.kernel) return usage_error(console, problem);
  if (opts.list || opts.selftest) {
    refused = RefusedKernel{name, rc, problem};
    return true;
  }
  console.error(problem);
  return false;
}

// What this run may use: the highest level (the processor's, or lower with --max-level) and the
// directory of the libraries.
struct Machine {
  std::optional<Level> processor;
  std::optional<Level> highest;
  std::string reason;  // completes "needs X, which ..."
  std::string directory;
  std::vector<std::string> candidates;
};

Machine probe_machine(const Options &opts) {
  Machine m;
  m.processor = cpu::machine_level();
  m.highest = m.processor;
  m.reason = "this processor lacks";
  if (opts.max_level && m.highest && *opts.max_level < *m.highest) {
    m.highest = opts.max_level;
    m.reason = std::string("--max-level ") + level_name(*opts.max_level) + " rules out";
  }
  m.directory = library_directory(&m.candidates);
  return m;
}

std::string looked_in(const Machine &m) { return join(m.candidates, ", "); }

// The library of each instance that -i hashes with, opened on first use (on the main thread).
class Libraries {
 public:
  Libraries(const Options &opts, const Machine &machine) : opts_(opts), machine_(machine) {}

  // Null, with the reason in `error`, when no library can serve the instance.
  CryptHashFn get(const Instance &instance, std::string &error) {
    auto it = served_.find(&instance);
    if (it == served_.end()) it = served_.emplace(&instance, open(instance)).first;
    error = it->second.error;
    return it->second.library.hash();
  }

 private:
  struct Served {
    LoadedLibrary library;
    std::string error;
  };

  Served open(const Instance &instance) {
    Served s;
    if (machine_.directory.empty()) {
      s.error = "no crypthash libraries found (looked in " + looked_in(machine_) + ")";
      return s;
    }
    const Choice choice = choose_library(
        built_libraries(), instance, opts_.form, machine_.highest, machine_.reason,
        [&](const LibraryInfo &library) { return is_present(machine_.directory, library); },
        machine_.directory);
    if (choice.library == nullptr) {
      s.error = choice.error;
      return s;
    }
    s.library.open(machine_.directory + "/" + choice.library->file_name(), s.error);
    return s;
  }

  const Options &opts_;
  const Machine &machine_;
  std::map<const Instance *, Served> served_;
};

// The output of a hashed input, piece by piece: held bytes, or squeezed from the hasher in
// chunks (an extendable output of any length in constant memory). `sink` returns false to stop.
template <typename Sink>
bool each_output_piece(Outcome &o, uint64_t bytes, Sink sink) {
  if (!o.squeeze) return sink(o.output.data(), o.output.size());
  constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece]);
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
    if (crypthash_squeeze(&o.squeezer, piece.get(), n) != CRYPTHASH_OK) return false;
    if (!sink(piece.get(), n)) return false;
    left -= n;
  }
  return true;
}

uint64_t output_bytes(const Task &task) {
  return task.instance->fixed_output() ? static_cast<uint64_t>(task.instance->digest)
                                       : task.bits / 8;
}

// Whether a regular file is small enough to join a batch for crypthash_hash_many.
bool small_file(const std::string &name) {
  struct stat st;
  return name != "-" && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) <= kSmallFile;
}

// One input of a run, and (for --check) the line that named it.
struct Item {
  std::unique_ptr<Job> job;  // null: nothing to hash
  uint64_t line_number = 0;
  bool formatted = false;  // --check: the line parsed into `line`
  ChecksumLine line;
  std::string problem;  // a line that cannot be checked: why
  int error = 0;        // or an errno value: ENOMEM, for a line there was no memory for
};

// Hands out the inputs of a run to the hashing, and the turns of standard input.
class Run {
 public:
  Run(const Options &opts, std::function<void(Item &)> finish)
      : jobs_(opts.jobs, kBatch,
              [this](Item *const *items, size_t count) {
                // No more than kBatch items come at once; the work allocates nothing here.
                Job *batch[kBatch];
                for (size_t i = 0; i < count; ++i) batch[i] = items[i]->job.get();
                hashing_.run(batch, count);
              },
              std::move(finish)) {}

  // May throw std::bad_alloc, and then queues nothing (the turn of standard input included).
  void hash(Item item, Task task) {
    const bool from_stdin = task.file == "-";
    if (from_stdin) task.stdin_turn = stdin_turns_;
    const bool groupable = task.library == nullptr && small_file(task.file);
    item.job = std::make_unique<Job>();
    item.job->task = std::move(task);
    jobs_.add(std::move(item), true, groupable);
    if (from_stdin) ++stdin_turns_;
  }
  void note(Item item) { jobs_.add(std::move(item), false, false); }
  void drain() { jobs_.drain(); }

 private:
  Hashing hashing_;
  uint64_t stdin_turns_ = 0;
  OrderedJobs<Item> jobs_;
};

Task make_task(std::string file, const Instance &instance, uint64_t bits, CryptHashFn library) {
  Task task;
  task.file = std::move(file);
  task.instance = &instance;
  task.bits = instance.fixed_output() ? 8 * static_cast<uint64_t>(instance.digest) : bits;
  task.library = library;
  return task;
}

std::string_view input_problem(const Outcome &o) {
  return o.error != 0 ? std::string_view(strerror(o.error)) : std::string_view(o.failure);
}

int hash_files(const Options &opts, Libraries &libraries, Console &console) {
  CryptHashFn library = nullptr;
  if (!opts.form.empty()) {
    std::string error;
    library = libraries.get(*opts.instance, error);
    if (library == nullptr) {
      console.error(error);
      return 1;
    }
  }
  int status = 0;
  // Prints one result; what it allocates comes before anything is written, so that running out
  // of memory leaves no part of a line.
  const auto print_result = [&](Job &job) {
    if (!job.outcome.ok()) {
      console.error_about(job.task.file, input_problem(job.outcome));
      status = 1;
      return;
    }
    const uint64_t bytes = output_bytes(job.task);
    if (opts.raw) {
      each_output_piece(job.outcome, bytes, [&](const unsigned char *p, size_t n) {
        console.write(p, n);
        return !console.failed();
      });
      return;
    }
    const LineFrame frame = line_frame(job.task.file, opts.tag ? opts.instance->name : nullptr,
                                       job.task.bits, opts.zero);
    bool first = true;
    each_output_piece(job.outcome, bytes, [&](const unsigned char *p, size_t n) {
      if (first) console.out(frame.before);
      first = false;
      console.hex(p, n);
      return !console.failed();
    });
    if (!first) console.out(frame.after);
  };
  const auto print = [&](Item &item) {
    try {
      print_result(*item.job);
    } catch (const std::bad_alloc &) {
      console.error_about(item.job->task.file, strerror(ENOMEM));
      status = 1;
    }
  };
  Run run(opts, print);
  for (const std::string &file : opts.files) {
    try {
      run.hash(Item{}, make_task(file, *opts.instance, opts.bits, library));
    } catch (const std::bad_alloc &) {
      // Not queued: what came before is printed first, to keep the order of the files.
      run.drain();
      console.error_about(file, strerror(ENOMEM));
      status = 1;
    }
  }
  run.drain();
  return status;
}

std::string count_of(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Verifies the lines of every list, as sha512sum -c does.
class Checker {
 public:
  Checker(const Options &opts, Libraries &libraries, Console &console)
      : opts_(opts),
        libraries_(libraries),
        console_(console),
        parser_(CheckRules{opts.instance, opts.algorithm_given, opts.length_given ? opts.bits : 0,
                           opts.length_given && !opts.algorithm_given &&
                               opts.instance->fixed_output() &&
                               opts.bits != 8 * static_cast<uint64_t>(opts.instance->digest)}),
        run_(opts, [this](Item &item) { finish(item); }) {}

  // Returns 1 if anything in the list failed.
  int check_list(const std::string &list_name) {
    counts_ = Counts{};
    const bool from_stdin = list_name == "-";
    shown_list_ = quote_name(from_stdin ? "standard input" : list_name);
    Input input;
    if (const int error = input.open(list_name)) {
      console_.error(quote_name(list_name) + ": " + strerror(error));
      return 1;
    }
    LineReader lines(input);
    std::string text;
    for (uint64_t number = 1; lines.next(text); ++number) {
      if (lines.lost()) {
        no_memory_for(number);
        continue;
      }
      try {
        read_line(std::move(text), number, from_stdin);
      } catch (const std::bad_alloc &) {
        no_memory_for(number);
      }
    }
    run_.drain();
    if (lines.error() != 0) {
      console_.error(shown_list_ + ": " + (lines.error() == ENOMEM ? strerror(ENOMEM) : "read error"));
      return 1;
    }
    return summary();
  }

 private:
  struct Counts {
    bool formatted = false;
    uint64_t malformed = 0, unreadable = 0, unchecked = 0, mismatched = 0, verified = 0;
  };

  // One line of the list, queued to be hashed or reported in its turn. May throw
  // std::bad_alloc, and then queues nothing.
  void read_line(std::string text, uint64_t number, bool from_stdin) {
    if (!text.empty() && text[0] == '#') return;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return;
    Item item;
    item.line_number = number;
    std::optional<ChecksumLine> line = parser_.parse(std::move(text));
    if (!line || (from_stdin && line->file == "-")) {
      run_.note(std::move(item));
      return;
    }
    counts_.formatted = true;
    item.formatted = true;
    item.line = std::move(*line);
    if (item.line.instance == nullptr) {
      item.problem = "-l " + std::to_string(opts_.bits) + " without -a applies to tagged lines; " +
                     "give -a " + join(extendable_names(), " or -a ") +
                     " to check this line without a tag";
      run_.note(std::move(item));
      return;
    }
    CryptHashFn library = nullptr;
    if (!opts_.form.empty()) {
      library = libraries_.get(*item.line.instance, item.problem);
      if (library != nullptr && item.line.bits > kMaxLibraryBits) {
        library = nullptr;
        item.problem = "a digest longer than " + std::to_string(kMaxLibraryBits) +
                       " bits cannot be checked with -i";
      }
      if (library == nullptr) {
        run_.note(std::move(item));
        return;
      }
    }
    // The task holds the line's name from now on: one copy of a long line.
    Task task = make_task(std::move(item.line.file), *item.line.instance, item.line.bits, library);
    run_.hash(std::move(item), std::move(task));
  }

  // A line that could not be read or queued for want of memory: it could not be checked.
  void no_memory_for(uint64_t number) {
    counts_.formatted = true;
    const auto lost = [number] {
      Item item;
      item.line_number = number;
      item.formatted = true;
      item.error = ENOMEM;
      return item;
    };
    try {
      run_.note(lost());
    } catch (const std::bad_alloc &) {
      run_.drain();  // the lines before it first
      Item item = lost();
      finish(item);
    }
  }

  bool quiet() const { return opts_.verbosity == Verbosity::quiet; }
  bool status_only() const { return opts_.verbosity == Verbosity::status; }

  void result_line(const std::string &name, const char *result) {
    console_.out(name);
    console_.out(result);
  }

  bool matches(Job &job, const std::vector<unsigned char> &want) {
    size_t at = 0;
    bool same = true;
    each_output_piece(job.outcome, want.size(), [&](const unsigned char *p, size_t n) {
      same = std::equal(p, p + n, want.begin() + static_cast<ptrdiff_t>(at));
      at += n;
      return same;
    });
    return same && at == want.size();
  }

  // Reports one line in its turn. Throws nothing: without memory for the report, the line
  // counts as one that could not be checked.
  void finish(Item &item) {
    try {
      finish_line(item);
    } catch (const std::bad_alloc &) {
      ++counts_.unchecked;
      if (item.job) {
        console_.error_about(item.job->task.file, strerror(ENOMEM));
      } else {
        console_.error(shown_list_, strerror(ENOMEM));
      }
    }
  }

  // What it allocates comes before the counts and the output, so that a std::bad_alloc leaves
  // neither half done.
  void finish_line(Item &item) {
    const auto where = [&] { return shown_list_ + ": " + std::to_string(item.line_number) + ": "; };
    if (!item.formatted) {
      if (opts_.verbosity == Verbosity::warn) {
        const std::string message =
            where() + "improperly formatted " + opts_.instance->name + " checksum line";
        console_.error(message);
      }
      ++counts_.malformed;
      return;
    }
    const ChecksumLine &line = item.line;
    if (!item.job) {
      if (!status_only()) {
        const std::string message = where() + (item.error != 0 ? strerror(item.error) : item.problem);
        console_.error(message);
      }
      ++counts_.unchecked;
      return;
    }
    Job &job = *item.job;
    const std::string &file = job.task.file;
    const Outcome &o = job.outcome;
    if (o.error == ENOENT && !o.opened && opts_.ignore_missing) return;
    // The name for "FILE: OK" as it stands, or escaped when it holds a newline.
    const bool escape = !status_only() && file.find('\n') != std::string::npos;
    const std::string escaped = escape ? check_line_name(file) : std::string();
    const std::string &shown = escape ? escaped : file;
    if (o.error == ENOMEM) {
      // Not the file's fault: it could not be checked.
      console_.error_about(file, strerror(o.error));
      ++counts_.unchecked;
      return;
    }
    if (o.error != 0) {
      console_.error_about(file, strerror(o.error));
      if (!status_only()) result_line(shown, ": FAILED open or read\n");
      ++counts_.unreadable;
      return;
    }
    if (!o.failure.empty()) {
      if (!status_only()) console_.error_about(file, o.failure);
      ++counts_.unchecked;
      return;
    }
    if (matches(job, line.digest)) {
      if (!status_only() && !quiet()) result_line(shown, ": OK\n");
      ++counts_.verified;
    } else {
      if (!status_only()) result_line(shown, ": FAILED\n");
      ++counts_.mismatched;
    }
  }

  int summary() {
    const Counts &c = counts_;
    if (!c.formatted) {
      console_.error(shown_list_ + ": no properly formatted checksum lines found");
      return 1;
    }
    if (!status_only()) {
      const auto warn = [&](uint64_t n, const char *one, const char *many, const char *what) {
        if (n > 0) console_.error("WARNING: " + count_of(n, one, many) + what);
      };
      warn(c.malformed, "line is", "lines are", " improperly formatted");
      warn(c.unreadable, "listed file", "listed files", " could not be read");
      warn(c.mismatched, "computed checksum", "computed checksums", " did NOT match");
      warn(c.unchecked, "line", "lines", " could not be checked");
      if (opts_.ignore_missing && c.verified == 0) {
        console_.error(shown_list_ + ": no file was verified");
      }
    }
    const bool ok = c.mismatched == 0 && c.unreadable == 0 && c.unchecked == 0 &&
                    (!opts_.ignore_missing || c.verified > 0) && (!opts_.strict || c.malformed == 0);
    return ok ? 0 : 1;
  }

  const Options &opts_;
  Libraries &libraries_;
  Console &console_;
  LineParser parser_;
  Counts counts_;
  std::string shown_list_;
  Run run_;
};

// The libraries --list and --selftest cover: all of them, or those of -a and -i.
std::vector<const LibraryInfo *> selected_libraries(const Options &opts) {
  std::vector<const LibraryInfo *> selected;
  for (const LibraryInfo &library : built_libraries()) {
    if (opts.algorithm_given && library.instance != opts.instance) continue;
    if (!opts.form.empty() && library.form != opts.form) continue;
    selected.push_back(&library);
  }
  return selected;
}

// The kernels --list and --selftest cover: all of them, or the one of --kernel.
std::vector<std::string> selected_kernels(const Options &opts) {
  if (opts.kernel) return {*opts.kernel};
  return opts.form.empty() ? kernel_names() : std::vector<std::string>{};
}

std::string processor_line(const Machine &m) {
  std::string line = "processor level: ";
  line += m.processor ? level_name(*m.processor) : "none (no SSE2)";
  if (m.highest != m.processor && m.highest) {
    line += std::string(", limited to ") + level_name(*m.highest) + " by --max-level";
  }
  return line + "\n";
}

// `text` and at least one space, `width` characters in all.
std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// A row of the kernel table; the kernel that CRYPTHASH_KERNEL names in vain says why it is not
// in use.
std::string kernel_row(const std::string &kernel, bool runs, bool in_use,
                       const std::optional<RefusedKernel> &refused) {
  std::string row = padded(kernel, 23) + padded(runs ? "yes" : "no", 11) + (in_use ? "yes" : "no");
  if (refused && refused->name == kernel) {
    row += std::string(" (CRYPTHASH_KERNEL names it: ") + crypthash_strerror(refused->code) + ")";
  }
  return row + "\n";
}

int list_everything(const Options &opts, const Machine &m,
                    const std::optional<RefusedKernel> &refused, Console &console) {
  console.out(processor_line(m));
  char row[256];
  console.out(std::string("libcrypthash ") + crypthash_version() + ", kernel in use: " +
              crypthash_kernel() + "\n");
  console.out(padded("kernel", 23) + padded("runs here", 11) + "in use\n");
  const std::vector<std::string> kernels = selected_kernels(opts);
  for (const std::string &k : kernels) {
    console.out(kernel_row(k, crypthash_kernel_supported(k.c_str()), k == crypthash_kernel(), refused));
  }
  // A name this build lacks still gets its row, so that the table says why it is not in use.
  if (refused && opts.form.empty() &&
      std::find(kernels.begin(), kernels.end(), refused->name) == kernels.end()) {
    const std::string shown = quote_name(refused->name);
    console.out(kernel_row(shown, false, false, RefusedKernel{shown, refused->code, ""}));
  }
  console.out(m.directory.empty() ? "library directory: none found (looked in " + looked_in(m) + ")\n"
                                  : "library directory: " + m.directory + "\n");
  snprintf(row, sizeof row, "%-22s %-12s %-9s %-7s %-10s %-8s %s\n", "library", "instance", "form",
           "level", "runs here", "present", "default");
  console.out(row);
  for (const LibraryInfo *library : selected_libraries(opts)) {
    const auto present = [&](const LibraryInfo &l) { return is_present(m.directory, l); };
    const Choice fastest =
        choose_library(built_libraries(), *library->instance, "", m.highest, m.reason, present,
                       m.directory);
    snprintf(row, sizeof row, "%-22s %-12s %-9s %-7s %-10s %-8s %s\n",
             library->file_name().c_str(), library->instance->name, library->form.c_str(),
             level_name(library->level), can_run(library->level, m.highest) ? "yes" : "no",
             present(*library) ? "yes" : "no", fastest.library == library ? "yes" : "no");
    console.out(row);
  }
  return 0;
}

int run(Console &console, int argc, char **argv) {
  Options opts;
  if (!parse_options(argc, argv, opts, console)) return 1;
  int status = 0;
  std::optional<RefusedKernel> refused_kernel;
  if (opts.help) {
    console.out(usage());
  } else if (opts.version) {
    console.out("crypthash " CRYPTHASH_VERSION " (libcrypthash " + std::string(crypthash_version()) +
                ")\n");
  } else if (!choose_kernel(opts, console, refused_kernel)) {
    status = 1;
  } else {
    const Machine machine = probe_machine(opts);
    Libraries libraries(opts, machine);
    if (opts.list) {
      status = list_everything(opts, machine, refused_kernel, console);
    } else if (opts.selftest) {
      // Every kernel is forced in turn anyway; the one asked for that cannot be is named first.
      if (refused_kernel) console.out(refused_kernel->problem + "; it is not tested\n");
      fflush(stdout);
      const SelftestCounts counts =
          run_selftest(selected_libraries(opts), selected_kernels(opts), machine.directory,
                       machine.highest, machine.reason, stdout);
      status = counts.failed > 0 || counts.passed == 0 ? 1 : 0;
    } else if (opts.check) {
      Checker checker(opts, libraries, console);
      for (const std::string &list : opts.files) status |= checker.check_list(list);
    } else {
      status = hash_files(opts, libraries, console);
    }
  }
  return status;
}

// Running out of memory fails one input where it can (that input's message, the others
// hashed); anywhere else it ends the run with one message rather than an abort.
int run(int argc, char **argv) {
  Console console;
  int status;
  try {
    status = run(console, argc, argv);
  } catch (const std::bad_alloc &) {
    console.error(strerror(ENOMEM));
    status = 1;
  }
  if (!console.finish()) status = 1;
  return status;
}

}  // namespace
}  // namespace crypthash::tool

int main(int argc, char **argv) {
#ifdef M_ARENA_MAX
  // One malloc arena for all threads: each further arena reserves 64 MiB of address space,
  // and under an address-space limit (ulimit -v) -j N would spend it there, leaving threads
  // without an arena no memory at all. The tool allocates little per file, so they do not
  // contend for it.
  mallopt(M_ARENA_MAX, 1);
#endif
  return crypthash::tool::run(argc, argv);
}
