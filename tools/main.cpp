// crypthash: prints or verifies the digests of files with any instance of the family, in the
// formats of sha512sum, through the fastest library this processor can run.
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "digest_lines.h"
#include "library_table.h"
#include "loaded_library.h"
#include "message_source.h"
#include "selftest.h"

#ifndef CRYPTHASH_VERSION
#define CRYPTHASH_VERSION "unknown"
#endif

namespace crypthash::tool {
namespace {

// Digest lengths -l accepts for extendable output: whole bytes, up to the largest int.
constexpr int kMaxBits = 2147483640;
constexpr int kDefaultXofBits = 512;
constexpr const Instance *kDefaultInstance = &instance::fsponge768;

// Names joined as in prose: "a, b or c" (`last` "or") or "a, b, c" (`last` ",").
std::string joined(const std::vector<std::string> &names, const char *last) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text += i + 1 < names.size() || strcmp(last, ",") == 0 ? ", " : std::string(" ") + last + " ";
    }
    text += names[i];
  }
  return text;
}

std::vector<std::string> instance_names(bool extendable_only = false) {
  std::vector<std::string> names;
  for (const Instance *instance : instance::all) {
    if (!extendable_only || !instance->fixed_output()) names.emplace_back(instance->name);
  }
  return names;
}

std::vector<std::string> level_names() {
  std::vector<std::string> names;
  for (Level level : cpu::kLevels) names.emplace_back(level_name(level));
  return names;
}

// One option of the help: the option in the first 24 columns, its text wrapped at 86.
std::string help_entry(const std::string &option, const std::string &text) {
  constexpr size_t kIndent = 24, kWidth = 86;
  std::string out = option + std::string(option.size() < kIndent ? kIndent - option.size() : 1, ' ');
  size_t column = out.size();
  size_t start = 0;
  bool first = true;
  while (start < text.size()) {
    size_t space = text.find(' ', start);
    if (space == std::string::npos) space = text.size();
    const std::string word = text.substr(start, space - start);
    start = space + 1;
    if (!first && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(kIndent, ' ');
      column = kIndent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  return out + "\n";
}

// The help text: the instances, forms and levels are those of this build.
std::string usage_text(const Instance &default_instance) {
  std::vector<std::string> instances = instance_names();
  for (std::string &name : instances) {
    if (name == default_instance.name) name += " (default)";
  }
  std::string text =
      "Usage: crypthash [OPTION]... [FILE]...\n"
      "Print or check crypthash digests. With no FILE, or when FILE is -, read standard input.\n"
      "\n";
  text += help_entry("  -a, --algorithm NAME", joined(instances, "or"));
  text += help_entry("  -i, --impl FORM", "use the FORM library of the instance: " +
                                              joined(built_forms(), "or") +
                                              " (default: the fastest this processor runs)");
  text += help_entry("  -l, --length BITS",
                     "digest length of " + joined(instance_names(true), "and") +
                         ": a positive multiple of 8, at most " + std::to_string(kMaxBits) +
                         " (default " + std::to_string(kDefaultXofBits) +
                         "); the fixed-output instances accept only their own length");
  text += help_entry("      --tag", "print BSD-style lines: NAME-BITS (FILE) = HEX");
  text += help_entry("  -c, --check", "read digest lines from the FILEs and verify them");
  text += help_entry("      --quiet", "with --check: print no line for a file that verifies");
  text += help_entry("      --status",
                     "with --check: print no lines and no summary; the exit status tells");
  text += help_entry("      --list",
                     "list the libraries, their form and processor level, whether this machine "
                     "can run them and whether they are present");
  text += help_entry("      --selftest", "test every library this machine can run");
  text += help_entry("      --max-level LEVEL",
                     "use no library built above LEVEL (" + joined(level_names(), ",") + ")");
  text += help_entry("  -h, --help", "print this help");
  text += help_entry("      --version", "print the version");
  return text +
         "\n"
         "The exit status is 0 on success and 1 if any file could not be read or hashed, any\n"
         "digest did not verify, any checked line was malformed, or the command line was wrong.\n";
}

enum LongOnly { kTag = 256, kQuiet, kStatus, kList, kSelftest, kMaxLevel, kVersion };

struct Options {
  const Instance *instance = kDefaultInstance;
  bool algorithm_given = false;
  std::string form;  // empty: the fastest
  int bits = 0;      // 0: the instance's default
  bool length_given = false;
  bool tag = false, check = false, quiet = false, status = false;
  bool list = false, selftest = false, help = false, version = false;
  std::optional<Level> max_level;
  std::vector<std::string> files;
};

// Standard output and error. Writes to standard output are checked, so a full disk or a closed
// pipe turns into exit status 1 rather than silently lost digests.
class Console {
 public:
  void out(const std::string &text) {
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() && write_errno_ == 0) {
      write_errno_ = errno ? errno : EIO;
    }
  }
  void error(const std::string &text) { fprintf(stderr, "crypthash: %s\n", text.c_str()); }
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

// A decimal count of bits: digits only, a positive multiple of 8, at most kMaxBits.
std::optional<int> parse_bits(const char *text) {
  long long value = 0;
  if (*text == '\0') return std::nullopt;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9' || value > kMaxBits) return std::nullopt;
    value = value * 10 + (*p - '0');
  }
  if (value <= 0 || value > kMaxBits || value % 8 != 0) return std::nullopt;
  return static_cast<int>(value);
}

bool known_form(const std::string &form) {
  const std::vector<std::string> &forms = built_forms();
  return std::find(forms.begin(), forms.end(), form) != forms.end();
}

bool parse_options(int argc, char **argv, Options &opts, Console &console) {
  static const option long_options[] = {
      {"algorithm", required_argument, nullptr, 'a'},
      {"impl", required_argument, nullptr, 'i'},
      {"length", required_argument, nullptr, 'l'},
      {"tag", no_argument, nullptr, kTag},
      {"check", no_argument, nullptr, 'c'},
      {"quiet", no_argument, nullptr, kQuiet},
      {"status", no_argument, nullptr, kStatus},
      {"list", no_argument, nullptr, kList},
      {"selftest", no_argument, nullptr, kSelftest},
      {"max-level", required_argument, nullptr, kMaxLevel},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, ":a:i:l:ch", long_options, nullptr)) != -1) {
    switch (c) {
      case 'a':
        opts.instance = find_instance(optarg);
        opts.algorithm_given = true;
        if (opts.instance == nullptr) {
          return usage_error(console, std::string("unknown algorithm '") + optarg +
                                          "' (choose from " + joined(instance_names(), ",") + ")");
        }
        break;
      case 'i':
        opts.form = optarg;
        if (!known_form(opts.form)) {
          return usage_error(console, "unknown implementation '" + opts.form +
                                          "' (choose from " + joined(built_forms(), ",") + ")");
        }
        break;
      case 'l': {
        const std::optional<int> bits = parse_bits(optarg);
        if (!bits) {
          return usage_error(console, std::string("invalid length '") + optarg +
                                          "': give a positive multiple of 8 bits, at most " +
                                          std::to_string(kMaxBits));
        }
        opts.bits = *bits;
        opts.length_given = true;
        break;
      }
      case kTag: opts.tag = true; break;
      case 'c': opts.check = true; break;
      case kQuiet: opts.quiet = true; break;
      case kStatus: opts.status = true; break;
      case kList: opts.list = true; break;
      case kSelftest: opts.selftest = true; break;
      case kMaxLevel:
        opts.max_level = parse_level(optarg);
        if (!opts.max_level) {
          return usage_error(console, std::string("unknown processor level '") + optarg +
                                          "' (choose from " + joined(level_names(), ",") + ")");
        }
        break;
      case 'h': opts.help = true; break;
      case kVersion: opts.version = true; break;
      case ':':
        return usage_error(console, std::string("option '") + argv[optind - 1] +
                                        "' needs an argument");
      default:
        return usage_error(console, std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  for (int i = optind; i < argc; ++i) opts.files.emplace_back(argv[i]);

  if (opts.help || opts.version) return true;
  if (opts.list + opts.selftest + opts.check > 1) {
    return usage_error(console, "choose one of --check, --list and --selftest");
  }
  if ((opts.list || opts.selftest) && !opts.files.empty()) {
    return usage_error(console, std::string(opts.list ? "--list" : "--selftest") +
                                    " takes no FILE");
  }
  if ((opts.list || opts.selftest) && opts.length_given) {
    return usage_error(console, "-l applies to hashing and --check only");
  }
  if (opts.tag && (opts.check || opts.list || opts.selftest)) {
    return usage_error(console, "--tag applies to printing digests only");
  }
  if ((opts.quiet || opts.status) && !opts.check) {
    return usage_error(console, "--quiet and --status apply to --check only");
  }
  const Instance &instance = *opts.instance;
  if (opts.length_given && instance.fixed_output() && opts.bits != 8 * instance.digest) {
    return usage_error(console, std::string(instance.name) + " has a fixed " +
                                    std::to_string(8 * instance.digest) +
                                    "-bit digest; -l sets the length of " +
                                    joined(instance_names(true), "and"));
  }
  if (!opts.length_given) opts.bits = instance.fixed_output() ? 8 * instance.digest : kDefaultXofBits;
  if (opts.files.empty() && !opts.list && !opts.selftest) opts.files.emplace_back("-");
  return true;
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

std::string looked_in(const Machine &m) {
  std::string dirs;
  for (const std::string &d : m.candidates) dirs += (dirs.empty() ? "" : ", ") + d;
  return dirs;
}

// The library of each instance that this run hashes with, opened on first use.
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

// Reads a named file, or standard input for "-".
bool open_input(const std::string &name, MessageSource &source, std::string &error) {
  if (name == "-") return source.read_all(STDIN_FILENO, error);
  return source.open_file(name, error);
}

// The digest of the message, `bits` long; false if the library refused it (it fails only for
// lack of memory for its padded copy, since the length was checked).
bool digest_of(CryptHashFn hash, const Instance &instance, int bits,
               const MessageSource &message, std::vector<unsigned char> &digest) {
  digest.assign(instance.fixed_output() ? static_cast<size_t>(instance.digest)
                                        : static_cast<size_t>(bits) / 8,
                0);
  return hash(bits, message.data(), 8 * message.size(), digest.data()) == 0;
}

// A file name in a message: escaped as in the digest lines, so that it stays on one line.
std::string shown(const std::string &name) {
  bool escaped;
  return escape_name(name, escaped);
}

// A file name starting a "FILE: OK" line: escaped, and then marked by a leading backslash.
std::string line_name(const std::string &name) {
  bool escaped;
  const std::string text = escape_name(name, escaped);
  return escaped ? "\\" + text : text;
}

int hash_files(const Options &opts, Libraries &libraries, Console &console) {
  std::string error;
  const CryptHashFn hash = libraries.get(*opts.instance, error);
  if (hash == nullptr) {
    console.error(error);
    return 1;
  }
  int status = 0;
  std::vector<unsigned char> digest;
  for (const std::string &file : opts.files) {
    MessageSource message;
    if (!open_input(file, message, error)) {
      console.error(shown(file) + ": " + error);
      status = 1;
      continue;
    }
    if (!digest_of(hash, *opts.instance, opts.bits, message, digest)) {
      console.error(shown(file) + ": the library could not hash it (out of memory)");
      status = 1;
      continue;
    }
    const std::string hex = to_hex(digest.data(), digest.size());
    console.out(opts.tag ? tag_line(opts.instance->name, opts.bits, hex, file)
                         : plain_line(hex, file));
  }
  return status;
}

std::string count_of(int n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Which instance and length a line is checked with: a tagged line names both, and they must
// agree with -a and -l where those were given; a plain line takes -a (or the default) and, for
// extendable output, -l or the length of its digest. Returns why the line cannot be checked,
// or an empty string.
std::string line_problem(const ChecksumLine &line, const Options &opts, const Instance *&instance,
                         int &bits) {
  bits = static_cast<int>(8 * std::min<size_t>(line.digest.size(), kMaxBits / 8 + 1));
  if (line.tagged) {
    instance = find_instance(line.algorithm);
    if (instance == nullptr) return "unknown algorithm '" + line.algorithm + "'";
    if (opts.algorithm_given && instance != opts.instance) {
      return std::string("the line names ") + instance->name + ", not " + opts.instance->name;
    }
    if (line.bits != bits) return "the digest is not " + std::to_string(line.bits) + " bits long";
  }
  const bool fits = instance->fixed_output() ? bits == 8 * instance->digest : bits <= kMaxBits;
  if (!fits) return std::string("not a ") + instance->name + " digest";
  if (opts.length_given && bits != opts.bits) {
    return "the digest is not " + std::to_string(opts.bits) + " bits long";
  }
  return "";
}

// Verifies the lines of one list; returns 1 if anything failed.
int check_list(const std::string &list_name, const Options &opts, Libraries &libraries,
               Console &console) {
  MessageSource list;
  std::string error;
  if (!open_input(list_name, list, error)) {
    console.error(shown(list_name) + ": " + error);
    return 1;
  }
  const std::string_view text(reinterpret_cast<const char *>(list.data()),
                              static_cast<size_t>(list.size()));
  int malformed = 0, unreadable = 0, unchecked = 0, mismatched = 0, verified = 0;
  size_t start = 0;
  for (uint64_t number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    const std::string where = shown(list_name) + ": " + std::to_string(number) + ": ";

    const std::optional<ChecksumLine> line = parse_line(raw);
    const Instance *instance = opts.instance;
    int bits = 0;
    const std::string problem =
        line ? line_problem(*line, opts, instance, bits) : "improperly formatted line";
    if (!problem.empty()) {
      ++malformed;
      if (!opts.status) console.error(where + problem);
      continue;
    }

    const std::string name = line_name(line->file);
    const CryptHashFn hash = libraries.get(*instance, error);
    if (hash == nullptr) {
      ++unchecked;
      if (!opts.status) console.error(where + error);
      continue;
    }
    MessageSource message;
    if (!open_input(line->file, message, error)) {
      ++unreadable;
      console.error(shown(line->file) + ": " + error);
      if (!opts.status) console.out(name + ": FAILED open or read\n");
      continue;
    }
    std::vector<unsigned char> digest;
    if (!digest_of(hash, *instance, bits, message, digest)) {
      ++unchecked;
      if (!opts.status) {
        console.error(shown(line->file) + ": the library could not hash it (out of memory)");
      }
      continue;
    }
    if (digest == line->digest) {
      ++verified;
      if (!opts.status && !opts.quiet) console.out(name + ": OK\n");
    } else {
      ++mismatched;
      if (!opts.status) console.out(name + ": FAILED\n");
    }
  }

  if (verified + mismatched + unreadable + unchecked == 0) {
    console.error(shown(list_name) + ": no properly formatted checksum lines found");
    return 1;
  }
  if (!opts.status) {
    const auto warn = [&](int n, const char *one, const char *many, const char *what) {
      if (n > 0) console.error("WARNING: " + count_of(n, one, many) + what);
    };
    warn(malformed, "line is", "lines are", " improperly formatted");
    warn(unreadable, "listed file", "listed files", " could not be read");
    warn(unchecked, "line", "lines", " could not be checked");
    warn(mismatched, "computed checksum", "computed checksums", " did NOT match");
  }
  return malformed + unreadable + unchecked + mismatched > 0 ? 1 : 0;
}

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

std::string processor_line(const Machine &m) {
  std::string line = "processor level: ";
  line += m.processor ? level_name(*m.processor) : "none (no SSE2)";
  if (m.highest != m.processor && m.highest) {
    line += std::string(", limited to ") + level_name(*m.highest) + " by --max-level";
  }
  return line + "\n";
}

int list_libraries(const Options &opts, const Machine &m, Console &console) {
  console.out(processor_line(m));
  console.out(m.directory.empty() ? "library directory: none found (looked in " + looked_in(m) + ")\n"
                                  : "library directory: " + m.directory + "\n");
  char row[256];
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
    console.out(usage_text(*kDefaultInstance));
  } else if (opts.version) {
    console.out("crypthash " CRYPTHASH_VERSION "\n");
  } else {
    const Machine machine = probe_machine(opts);
    Libraries libraries(opts, machine);
    if (opts.list) {
      status = list_libraries(opts, machine, console);
    } else if (opts.selftest) {
      fflush(stdout);
      const SelftestCounts counts = run_selftest(selected_libraries(opts), machine.directory,
                                                 machine.highest, machine.reason, stdout);
      status = counts.failed > 0 || counts.passed == 0 ? 1 : 0;
    } else if (opts.check) {
      for (const std::string &list : opts.files) status |= check_list(list, opts, libraries, console);
    } else {
      status = hash_files(opts, libraries, console);
    }
  }
  if (!console.finish()) status = 1;
  return status;
}

}  // namespace
}  // namespace crypthash::tool

int main(int argc, char **argv) {
  try {
    return crypthash::tool::run(argc, argv);
  } catch (const std::bad_alloc &) {
    // A very long extendable output, or a large standard input, that does not fit in memory.
    fputs("crypthash: out of memory\n", stderr);
    return 1;
  }
}
