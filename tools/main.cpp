// crypthash: prints or verifies the digests of files with any instance of the family, in the
// formats of sha512sum, through libcrypthash (or, with -i, one of the one-shot libraries).
#include <errno.h>
#include <getopt.h>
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
  std::string kernel;  // --kernel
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
  void write(const void *bytes, size_t n) {
    if (n == 0 || write_errno_ != 0) return;
    if (fwrite(bytes, 1, n, stdout) != n) write_errno_ = errno ? errno : EIO;
  }
  bool failed() const { return write_errno_ != 0; }
  void error(const std::string &text) {
    fflush(stdout);  // keep the order of the two streams on a shared terminal or file
    fprintf(stderr, "crypthash: %s\n", text.c_str());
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
                                          "' (choose from sse2, avx, avx2, avx512)");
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
  if (!opts.form.empty() && !opts.kernel.empty()) {
    return usage_error(console, "-i and --kernel exclude each other: -i hashes with a library, "
                                "--kernel with libcrypthash");
  }
  if (opts.max_level && opts.form.empty() && !opts.list && !opts.selftest) {
    return usage_error(console, "--max-level applies to -i, --list and --selftest; --kernel "
                                "picks the code of libcrypthash");
  }
  const Instance &instance = *opts.instance;
  if (opts.length_given && instance.fixed_output() &&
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

// Makes --kernel, or the CRYPTHASH_KERNEL the library reads, take effect; a kernel that is not
// in this build or that this machine cannot run is an error rather than a quiet fallback.
bool choose_kernel(const Options &opts, Console &console) {
  const char *env = getenv("CRYPTHASH_KERNEL");
  const std::string name = !opts.kernel.empty() ? opts.kernel : env != nullptr ? env : "";
  if (name.empty()) return true;
  const std::string origin = !opts.kernel.empty() ? "--kernel " : "CRYPTHASH_KERNEL=";
  const int rc = crypthash_use_kernel(name.c_str());
  if (rc == CRYPTHASH_OK) return true;
  const std::string problem =
      origin + name + ": " +
      (rc == CRYPTHASH_ERROR_KERNEL ? "no such kernel (choose from " + join(kernel_names(), ", ") + ")"
                                    : std::string(crypthash_strerror(rc)));
  if (!opts.kernel.empty()) return usage_error(console, problem);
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
};

// Hands out the inputs of a run to the hashing, and the turns of standard input.
class Run {
 public:
  Run(const Options &opts, std::function<void(Item &)> finish)
      : jobs_(opts.jobs, kBatch,
              [this](Item *const *items, size_t count) {
                std::vector<Job *> batch;
                for (size_t i = 0; i < count; ++i) batch.push_back(items[i]->job.get());
                hashing_.run(batch.data(), batch.size());
              },
              std::move(finish)) {}

  void hash(Item item, Task task) {
    if (task.file == "-") task.stdin_turn = stdin_turns_++;
    const bool groupable = task.library == nullptr && small_file(task.file);
    item.job = std::make_unique<Job>();
    item.job->task = std::move(task);
    jobs_.add(std::move(item), true, groupable);
  }
  void note(Item item) { jobs_.add(std::move(item), false, false); }
  void drain() { jobs_.drain(); }

 private:
  Hashing hashing_;
  uint64_t stdin_turns_ = 0;
  OrderedJobs<Item> jobs_;
};

Task make_task(const std::string &file, const Instance &instance, uint64_t bits,
               CryptHashFn library) {
  Task task;
  task.file = file;
  task.instance = &instance;
  task.bits = instance.fixed_output() ? 8 * static_cast<uint64_t>(instance.digest) : bits;
  task.library = library;
  return task;
}

std::string input_problem(const Outcome &o) {
  return o.error != 0 ? strerror(o.error) : o.failure;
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
  const auto print = [&](Item &item) {
    Job &job = *item.job;
    if (!job.outcome.ok()) {
      console.error(quote_name(job.task.file) + ": " + input_problem(job.outcome));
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
    console.out(frame.before);
    each_output_piece(job.outcome, bytes, [&](const unsigned char *p, size_t n) {
      console.out(to_hex(p, n));
      return !console.failed();
    });
    console.out(frame.after);
  };
  Run run(opts, print);
  for (const std::string &file : opts.files) {
    run.hash(Item{}, make_task(file, *opts.instance, opts.bits, library));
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
        parser_(CheckRules{opts.instance, opts.algorithm_given, opts.length_given ? opts.bits : 0}),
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
      if (!text.empty() && text[0] == '#') continue;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (text.empty()) continue;
      Item item;
      item.line_number = number;
      std::optional<ChecksumLine> line = parser_.parse(text);
      if (!line || (from_stdin && line->file == "-")) {
        run_.note(std::move(item));
        continue;
      }
      counts_.formatted = true;
      item.formatted = true;
      item.line = std::move(*line);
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
          continue;
        }
      }
      Task task = make_task(item.line.file, *item.line.instance, item.line.bits, library);
      run_.hash(std::move(item), std::move(task));
    }
    run_.drain();
    if (lines.error() != 0) {
      console_.error(shown_list_ + ": read error");
      return 1;
    }
    return summary();
  }

 private:
  struct Counts {
    bool formatted = false;
    uint64_t malformed = 0, unreadable = 0, unchecked = 0, mismatched = 0, verified = 0;
  };

  bool quiet() const { return opts_.verbosity == Verbosity::quiet; }
  bool status_only() const { return opts_.verbosity == Verbosity::status; }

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

  void finish(Item &item) {
    const std::string where = shown_list_ + ": " + std::to_string(item.line_number) + ": ";
    if (!item.formatted) {
      ++counts_.malformed;
      if (opts_.verbosity == Verbosity::warn) {
        console_.error(where + "improperly formatted " + opts_.instance->name +
                       " checksum line");
      }
      return;
    }
    const ChecksumLine &line = item.line;
    const std::string name = status_only() ? line.file : check_line_name(line.file);
    if (!item.job) {
      ++counts_.unchecked;
      if (!status_only()) console_.error(where + item.problem);
      return;
    }
    Job &job = *item.job;
    const Outcome &o = job.outcome;
    if (o.error == ENOENT && !o.opened && opts_.ignore_missing) return;
    if (o.error != 0) {
      ++counts_.unreadable;
      console_.error(quote_name(line.file) + ": " + strerror(o.error));
      if (!status_only()) console_.out(name + ": FAILED open or read\n");
      return;
    }
    if (!o.failure.empty()) {
      ++counts_.unchecked;
      if (!status_only()) console_.error(quote_name(line.file) + ": " + o.failure);
      return;
    }
    if (matches(job, line.digest)) {
      ++counts_.verified;
      if (!status_only() && !quiet()) console_.out(name + ": OK\n");
    } else {
      ++counts_.mismatched;
      if (!status_only()) console_.out(name + ": FAILED\n");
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
  if (!opts.kernel.empty()) return {opts.kernel};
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

int list_everything(const Options &opts, const Machine &m, Console &console) {
  console.out(processor_line(m));
  char row[256];
  console.out(std::string("libcrypthash ") + crypthash_version() + ", kernel in use: " +
              crypthash_kernel() + "\n");
  snprintf(row, sizeof row, "%-22s %-10s %s\n", "kernel", "runs here", "in use");
  console.out(row);
  for (const std::string &k : selected_kernels(opts)) {
    snprintf(row, sizeof row, "%-22s %-10s %s\n", k.c_str(),
             crypthash_kernel_supported(k.c_str()) ? "yes" : "no",
             k == crypthash_kernel() ? "yes" : "no");
    console.out(row);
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

int run(int argc, char **argv) {
  Console console;
  Options opts;
  if (!parse_options(argc, argv, opts, console)) return 1;
  int status = 0;
  if (opts.help) {
    console.out(usage());
  } else if (opts.version) {
    console.out("crypthash " CRYPTHASH_VERSION " (libcrypthash " + std::string(crypthash_version()) +
                ")\n");
  } else if (!choose_kernel(opts, console)) {
    status = 1;
  } else {
    const Machine machine = probe_machine(opts);
    Libraries libraries(opts, machine);
    if (opts.list) {
      status = list_everything(opts, machine, console);
    } else if (opts.selftest) {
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
  if (!console.finish()) status = 1;
  return status;
}

}  // namespace
}  // namespace crypthash::tool

int main(int argc, char **argv) { return crypthash::tool::run(argc, argv); }
