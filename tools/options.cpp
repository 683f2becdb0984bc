// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The command line of crypthash.
#include "options.h"

#include <getopt.h>
#include <stdio.h>

#include <string_view>
#include <utility>

#include "digest_lines.h"
#include "hashing.h"
#include "libcrypthash.h"
#include "mac_keys.h"
#include "tool_instances.h"

namespace crypthash::tool {
namespace {

// Bounds the argument of -j and is quoted in the help text, so both change together.
constexpr unsigned kMaxJobs = 256;
constexpr size_t kHelpWidth = 80;

std::vector<std::string> instance_names() {
  std::vector<std::string> names;
  for (const Instance *instance : kInstances) names.emplace_back(instance->name);
  return names;
}

std::vector<std::string> level_names() {
  std::vector<std::string> names;
  for (Level level : cpu::kLevels) names.emplace_back(level_name(level));
  return names;
}

// The values start at 256, above every character code, so what getopt_long returns for a long-only
// option cannot be mistaken for a short option's letter.
enum LongOnly {
  kTag = 256, kRaw, kKernel, kQuiet, kStatus, kStrict, kIgnoreMissing, kList, kSelftest,
  kMaxLevel, kVersion, kHmac
};

// option_problem walks this table too, to list the candidates of an ambiguous abbreviation; both
// it and getopt_long stop at the entry with the null name. An option that takes an argument here
// and has a letter also needs a colon after that letter in the string given to getopt_long.
const option kLongOptions[] = {
    {"algorithm", required_argument, nullptr, 'a'},
    {"binary", no_argument, nullptr, 'b'},
    {"text", no_argument, nullptr, 't'},
    {"length", required_argument, nullptr, 'l'},
    {"jobs", required_argument, nullptr, 'j'},
    {"tag", no_argument, nullptr, kTag},
    {"hmac", required_argument, nullptr, kHmac},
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

// A decimal number of digits only, no greater than `max`.
std::optional<uint64_t> parse_number(const char *text, uint64_t max) {
  // Without this test an empty argument would skip the loop and count as 0.
  if (*text == '\0') return std::nullopt;
  uint64_t value = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(*p - '0');
    // Tests value * 10 + d > max without computing it, so nothing overflows. With max 256, "256"
    // passes its last digit because 25 is not above (256 - 6) / 10 = 25, while "257" fails because
    // 25 is above (256 - 7) / 10 = 24. It needs max to be at least 9, or max - d could wrap round.
    if (value > (max - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// A form passes if it is in the preference list or if some built library has it. A form from the
// preference list is thus accepted here even when this build holds no library of it; whether one
// can serve the instance is settled later, through Libraries.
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
  // getopt_long returns ':' rather than '?' for a missing argument because the option string in
  // parse_options begins with a colon.
  if (c == ':') {
    if (long_form) return "option '" + word.substr(0, word.find('=')) + "' requires an argument";
    return std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
  }
  if (optopt != 0 && !long_form) {
    return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  }
  const std::string name = word.substr(0, word.find('='));
  // For a long option getopt_long sets optopt to the option's value when an argument was attached
  // to one that takes none, as in --tag=x, and to 0 when the name is unknown or ambiguous. A
  // nonzero optopt therefore settles the case here.
  if (optopt != 0) return "option '" + name + "' doesn't allow an argument";
  std::string matches;
  int count = 0;
  for (const option *o = kLongOptions; o->name != nullptr; ++o) {
    // Both sides are compared without the leading dashes, over the length of what was typed.
    // "--st" matches status and strict, so count becomes 2 and both are offered as possibilities.
    if (std::string_view(o->name).substr(0, name.size() - 2) == name.substr(2)) {
      matches += std::string(" '--") + o->name + "'";
      ++count;
    }
  }
  if (count > 1) return "option '" + name + "' is ambiguous; possibilities:" + matches;
  return "unrecognized option '" + word + "'";
}

}  // namespace

// Commas separate the words except before the final one, where `last` stands: a, b, c with " or "
// gives "a, b or c", and two words give "a or b". One word comes back alone and an empty list
// gives an empty string.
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
  // The library's array has no count; a null pointer ends it.
  for (const char *const *k = crypthash_kernels(); *k != nullptr; ++k) names.emplace_back(*k);
  return names;
}

// The instances whose output length -l may set, for the help and for the message that refuses -l
// on a fixed-output instance.
std::vector<std::string> extendable_names() {
  std::vector<std::string> names;
  for (const Instance *instance : kInstances) {
    if (!instance->fixed_output()) names.emplace_back(instance->name);
  }
  return names;
}

namespace {

// `text` filled into lines of kHelpWidth columns, each starting with `indent` spaces; the first
// line starts after `first` (the option column) when that leaves it room.
std::string wrapped(const std::string &text, size_t indent, const std::string &first = "") {
  std::string out, line = first;
  const std::string margin(indent, ' ');
  // At least two spaces must separate the option from its text, since the man page generator ends
  // the option at the first double space. With indent 24, "  -a, --algorithm NAME" has 22 columns
  // and just fits; "      --max-level LEVEL" has 23 and gets a line of its own, the text starting
  // on the next.
  if (line.size() + 2 > indent) {
    if (!line.empty()) out += line + "\n";
    line.clear();
  }
  // Pads to the text column. The line is by now either empty or at least two columns short of it,
  // so nothing is cut off.
  line.resize(indent, ' ');
  bool empty = true;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Runs of spaces yield empty words, which are dropped, so text that depends on its spacing
    // cannot go through this function.
    if (word.empty()) continue;
    // The 1 is the space before the word. A line of 74 columns still takes a word of 5, which
    // makes 80, but not one of 6. A word too long for any line is placed on an empty one and
    // sticks out, rather than being split or looping forever.
    if (!empty && line.size() + 1 + word.size() > kHelpWidth) {
      out += line + "\n";
      line = margin;
      empty = true;
    }
    line += (empty ? "" : " ") + word;
    empty = false;
  }
  return out + line + "\n";
}

// An option line: "  -x, --long ARG" in a column of 24, then its text.
std::string entry(const char *spec, const std::string &text) {
  // The two spaces put "-a" at indent 2 and a spec that begins with four more spaces at indent 6,
  // the deepest at which the man page generator still sees an option. The text column of 24 is
  // well past the 8 it asks of continuation lines.
  return wrapped(text, 24, std::string("  ") + spec);
}

// "384 bits: sponge384, 768: fsponge768, ...": the plain lines --check reads without -a.
std::string lengths_without_algorithm() {
  std::vector<std::string> pairs;
  for (const Instance *instance : kInstances) {
    const uint64_t bits = default_bits(*instance);
    // An instance is listed when the lookup by length leads back to it. A length that the lookup
    // gives to another instance, or to none, therefore does not appear under this name.
    if (instance_of_default_length(bits) != instance) continue;
    // The first pair alone carries the word "bits"; the later ones have just the number and the
    // name.
    pairs.push_back(std::to_string(bits) + (pairs.empty() ? " bits: " : ": ") + instance->name);
  }
  return join(pairs, " and ");
}

}  // namespace

// The help text. Its layout is read back by the man page generator: a usage line, a
// paragraph, then sections under "Heading:" lines, with options as "  -x, --long ARG  text"
// (indented by at most 6) and continuation lines indented further; in the other sections, lines
// indented by 4 or more are shown as they are.
std::string usage() {
  const std::string mib = std::to_string(kMaxKeyBytes >> 20);
  // Names, limits and defaults are taken from the same tables and constants the parser checks
  // against, so the text follows them. The three sample lines under "Line formats" are written out
  // by hand because wrapped would collapse the spaces that align them. The heading "Checking
  // options" must keep the word "options": the man page generator reads a section as option
  // entries by it.
  return "Usage: crypthash [OPTION]... [FILE]...\n" +
         wrapped("Print or check crypthash digests. With no FILE, or when FILE is -, read "
                 "standard input.", 0) +
         "\n"
         "Options:\n" +
         entry("-a, --algorithm NAME", "the instance, in any case: " +
                                           join(instance_names(), " or ") + " (default " +
                                           Options{}.instance->name + ")") +
         entry("-b, --binary", "write plain lines with '*' before the name, as sha512sum "
                               "does (files are read alike either way)") +
         entry("-t, --text", "write plain lines without the '*' (the default)") +
         entry("-l, --length BITS", "output length of " + join(extendable_names(), " and ") +
                                        ": a positive multiple of 8 (default " +
                                        std::to_string(kDefaultXofBits) +
                                        "); the fixed-output instances accept only their own "
                                        "length") +
         entry("-j, --jobs N", "hash up to N files at once (1 to " + std::to_string(kMaxJobs) +
                                   ", default 1); lines keep the order of the files. One FILE of "
                                   "a tree instance is hashed on N threads") +
         entry("    --tag", "print BSD-style lines: NAME-BITS (FILE) = HEX") +
         entry("    --hmac KEYFILE",
               "print or check the MAC of each FILE under the key read whole from KEYFILE "
               "(at most " + mib + " MiB; not standard input, which carries the messages), in "
               "HMAC-NAME lines only; not with -l, -i or an extendable-output instance") +
         entry("-z, --zero", "end each line with a NUL instead of a newline, and write file "
                             "names as they are") +
         entry("    --raw", "write the digest of the one FILE as raw bytes") +
         entry("-c, --check", "read digest lines from the FILEs and verify them") +
         entry("    --kernel NAME", "hash with that kernel of libcrypthash: " +
                                        join(kernel_names(), " or ") +
                                        " (default: CRYPTHASH_KERNEL if set, else the fastest "
                                        "this processor runs)") +
         entry("-i, --impl FORM", "hash with the FORM library of the instance, in one call "
                                  "with the whole message in memory: " +
                                      join(built_forms(), " or ") +
                                      " (for comparisons; -l is then at most " +
                                      std::to_string(kMaxLibraryBits) + ")") +
         entry("    --max-level LEVEL", "with -i, --list and --selftest: use no library built "
                                        "above LEVEL (" + join(level_names(), " or ") + ")") +
         entry("    --list", "list the kernels and the libraries, whether this machine can run "
                             "them and which -i picks by default") +
         entry("    --selftest", "test every kernel and every library this machine can run") +
         entry("-h, --help", "print this help") +
         entry("    --version", "print the version") +
         "\n"
         "Checking options (with --check):\n" +
         entry("    --ignore-missing", "do not fail or report status for missing files") +
         entry("    --quiet", "print no line for a file that verifies") +
         entry("    --status", "print nothing; the exit status tells") +
         entry("    --strict", "fail on improperly formatted lines") +
         entry("-w, --warn", "warn about improperly formatted lines") +
         "\n"
         "Line formats:\n" +
         wrapped("Digests are printed, and read by --check, in these forms:", 2) +
         "      HEX  FILE                plain (HEX *FILE with -b)\n"
         "      NAME-BITS (FILE) = HEX   with --tag\n"
         "      HMAC-NAME (FILE) = HEX   with --hmac\n" +
         wrapped("A name holding a backslash, a newline or a carriage return is written with "
                 "\\\\, \\n and \\r, and its line then starts with a backslash. A tagged line "
                 "names its instance. A plain line is checked with -a's or, without -a, with the "
                 "one instance whose default output has its length (" +
                     lengths_without_algorithm() +
                     "); any other plain line needs -a. So keep lists made with --tag.",
                 2) +
         "\n"
         "Exit status:\n" +
         wrapped("0 on success; 1 if any file could not be read or hashed, a digest did not "
                 "verify or a line could not be checked, a list had no properly formatted "
                 "line (or, with --strict, an improperly formatted one; with --ignore-missing, "
                 "none that verified), no library could serve -i, a test of --selftest failed "
                 "or none passed, standard output could not be written, or the command line "
                 "was wrong.",
                 2);
}

// Always returns false, so that a bool function such as parse_options or choose_kernel can report
// and fail in one return statement; the run then ends with status 1.
bool usage_error(Console &console, const std::string &message) {
  console.error(message);
  fprintf(stderr, "Try 'crypthash --help' for more information.\n");
  return false;
}

bool parse_options(int argc, char **argv, Options &opts, Console &console) {
  // Silences getopt's own messages; option_problem words them instead, so that they go through the
  // console like the others.
  opterr = 0;
  int c;
  int binary = -1;  // -b 1, -t 0, neither -1; --tag sets 1, as in sha512sum
  while ((c = getopt_long(argc, argv, ":a:bi:l:j:ctwzh", kLongOptions, nullptr)) != -1) {
    switch (c) {
      case 'a':
        opts.instance = find_instance(optarg);
        // Kept apart from the instance because opts.instance has a default: --check and the tests
        // on -l and -i below must tell a chosen instance from the default one.
        opts.algorithm_given = true;
        if (opts.instance == nullptr) {
          return usage_error(console, std::string("unknown algorithm '") + optarg +
                                          "' (choose from " + join(instance_names(), ", ") + ")");
        }
        break;
      case 'i':
        // An empty form is how the rest of the tool recognises that -i was not given; hash_files
        // then uses libcrypthash.
        opts.form = optarg;
        if (!known_form(opts.form)) {
          return usage_error(console, "unknown implementation '" + opts.form + "' (choose from " +
                                          join(form_preference(), ", ") + ")");
        }
        break;
      case 'l': {
        const std::optional<uint64_t> bits = parse_number(optarg, kMaxBits);
        // parse_number has already refused signs, other characters and values above kMaxBits. The
        // multiple of 8 matters because output is counted in whole bytes, bits / 8, and a
        // remainder would be dropped.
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
      // The name is not judged here; choose_kernel hands it to the library and reports a refusal.
      case kKernel: opts.kernel = optarg; break;
      case 'b': binary = 1; break;
      case 't': binary = 0; break;
      // The last of -b, -t and --tag decides `binary`: "--tag -t" ends with 0 and is refused
      // below, while "-t --tag" ends with 1 and is accepted.
      case kTag: opts.tag = true; binary = 1; break;
      case kHmac: opts.hmac = optarg; break;
      case 'z': opts.zero = true; break;
      case kRaw: opts.raw = true; break;
      case 'c': opts.check = true; break;
      // --quiet, --status and --warn share one field, so the last one given wins: "--quiet --warn"
      // leaves warn.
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
  // getopt_long has by now moved the operands behind the options, unless POSIXLY_CORRECT stops it
  // at the first operand, so the files are what remains from optind on.
  for (int i = optind; i < argc; ++i) opts.files.emplace_back(argv[i]);

  // Help and version skip the tests of combinations below, so "--help --zero --check" still prints
  // the help. A bad option or argument has already failed in the loop, even after --help.
  if (opts.help || opts.version) return true;
  // sha512sum's checks, in its order, then the tool's own.
  if (opts.tag && binary == 0) return usage_error(console, "--tag does not support --text mode");
  if (opts.zero && opts.check) {
    return usage_error(console, "the --zero option is not supported when verifying checksums");
  }
  // Must come before the test of `binary`: --tag sets that to 1 as well, and the user would
  // otherwise be told about --binary and --text.
  if (opts.tag && opts.check) {
    return usage_error(console, "the --tag option is meaningless when verifying checksums");
  }
  if (binary >= 0 && opts.check) {
    return usage_error(console, "the --binary and --text options are meaningless when "
                                "verifying checksums");
  }
  opts.binary = binary == 1;
  // The order of the entries decides which option is named when several are given without --check.
  // At most one of the three verbosity entries can be true.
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
  // Each bool adds 0 or 1, so the sum counts the modes chosen.
  if (opts.list + opts.selftest + opts.check + opts.raw > 1) {
    return usage_error(console, "choose one of --check, --list, --selftest and --raw");
  }
  if ((opts.list || opts.selftest) && !opts.files.empty()) {
    return usage_error(console, std::string(opts.list ? "--list" : "--selftest") +
                                    " takes no FILE");
  }
  // Tests length_given rather than bits, since bits alone does not show whether -l was used.
  if ((opts.list || opts.selftest) && opts.length_given) {
    return usage_error(console, "-l applies to hashing and --check only");
  }
  if (opts.tag && (opts.list || opts.selftest || opts.raw)) {
    return usage_error(console, "--tag applies to printing digest lines only");
  }
  // No FILE at all passes here: standard input is filled in at the end and is then the one input.
  if (opts.raw && opts.files.size() > 1) {
    return usage_error(console, "--raw writes the digest of one FILE");
  }
  if (!opts.form.empty() && opts.kernel) {
    return usage_error(console, "-i and --kernel exclude each other: -i hashes with a library, "
                                "--kernel with libcrypthash");
  }
  // Without one of these three options no library is chosen, and the level would have no effect.
  if (opts.max_level && opts.form.empty() && !opts.list && !opts.selftest) {
    return usage_error(console, "--max-level applies to -i, --list and --selftest; --kernel "
                                "picks the code of libcrypthash");
  }
  if (opts.hmac) {
    if (opts.hmac->empty()) return usage_error(console, "--hmac needs the name of a key file");
    // Catches the literal "-" whatever the files are. Other names of standard input, such as
    // /dev/stdin, are compared by inode in main.cpp, and refused there when "-" is among the
    // files.
    if (*opts.hmac == "-") {
      return usage_error(console, "--hmac -: the key cannot come from standard input, which "
                                  "carries the messages");
    }
    if (opts.list || opts.selftest) {
      return usage_error(console, "--hmac applies to printing and checking MACs only");
    }
    if (!opts.form.empty()) {
      return usage_error(console, "--hmac and -i exclude each other: the one-shot libraries "
                                  "take no key");
    }
    if (opts.length_given) {
      return usage_error(console, "--hmac takes no -l: a MAC has the length of its instance's "
                                  "digest");
    }
    // The library's own verdict on the instance, with an empty key.
    crypthash_hmac_hasher probe;
    // Asking the library keeps the rule on which instances have an HMAC in one place, and refuses
    // an unsuitable one before the key file is opened.
    const int rc = crypthash_hmac_init(
        &probe, static_cast<crypthash_instance>(crypthash_instance_by_name(opts.instance->name)),
        nullptr, 0);
    if (rc != CRYPTHASH_OK) {
      return usage_error(console, std::string(opts.instance->name) + " has no HMAC: " +
                                      crypthash_strerror(rc));
    }
    crypthash_hmac_wipe(&probe);
    // Decided after the --tag tests above, which concern the option as the user gave it.
    opts.tag = !opts.check && !opts.raw;  // a MAC line has the tagged form only
  }
  // The pointer is not null here: an unknown name after -a has already returned from the loop.
  const Instance &instance = *opts.instance;
  // In --check without -a the instance of a tagged line is the line's own, so -l concerns those
  // of extendable output; plain lines then need -a (the check says so line by line).
  if (opts.length_given && instance.fixed_output() && (opts.algorithm_given || !opts.check) &&
      opts.bits != 8 * static_cast<uint64_t>(instance.digest)) {
    // The digest is held in bytes and -l in bits, hence the factor 8: an instance with a 48-byte
    // digest takes -l 384 and refuses any other length.
    return usage_error(console, std::string(instance.name) + " has a fixed " +
                                    std::to_string(8 * instance.digest) +
                                    "-bit digest; -l sets the length of " +
                                    join(extendable_names(), " and "));
  }
  // Judges an instance named with -a; without -a the lines of a --check list may name others, so
  // this is no place to refuse them.
  if (!opts.form.empty() && opts.algorithm_given && is_tree(instance)) {
    return usage_error(console, std::string("-i: no one-shot library computes ") + instance.name +
                                    "; libcrypthash does (leave out -i)");
  }
  if (opts.length_given && !opts.form.empty() && opts.bits > kMaxLibraryBits) {
    return usage_error(console, "with -i the length is at most " +
                                    std::to_string(kMaxLibraryBits) +
                                    " bits: the libraries write the whole output at once");
  }
  // Waits until the whole command line is read, because the default length depends on the instance
  // and -a may follow the other options.
  if (!opts.length_given) opts.bits = default_bits(instance);
  // Added last, so that the tests above see the files the user named. The check for a key from
  // standard input in main.cpp relies on finding this "-" in the list. --list and --selftest read
  // no input and get none.
  if (opts.files.empty() && !opts.list && !opts.selftest) opts.files.emplace_back("-");
  return true;
}

}  // namespace crypthash::tool
