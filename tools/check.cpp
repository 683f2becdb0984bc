// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash --check.
#include "check.h"

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "digest_lines.h"
#include "hashing.h"
#include "input.h"
#include "quoting.h"
#include "tool_instances.h"

namespace crypthash::tool {
namespace {

std::string count_of(uint64_t n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Verifies the lines of every list, as sha512sum -c does.
class Checker {
 public:
  Checker(const Options &opts, Libraries &libraries, const MacKeys *keys, Console &console)
      : opts_(opts),
        libraries_(libraries),
        keys_(keys),
        console_(console),
        parser_(CheckRules{opts.algorithm_given ? opts.instance : nullptr,
                           opts.length_given ? opts.bits : 0, keys != nullptr}),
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
    const Instance *named = nullptr;
    std::optional<ChecksumLine> line = parser_.parse(std::move(text), &named);
    if (!line || (from_stdin && line->file == "-")) {
      item.line.instance = named;  // for the warning
      run_.note(std::move(item));
      return;
    }
    counts_.formatted = true;
    item.formatted = true;
    item.line = std::move(*line);
    if (item.line.instance == nullptr) {
      item.problem = needs_algorithm(item.line.bits);
      run_.note(std::move(item));
      return;
    }
    if (keys_ != nullptr && keys_->from_stdin() && item.line.file == "-") {
      item.problem = "'-': standard input was the key of --hmac";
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
    if (keys_ != nullptr) {
      task.mac = keys_->begun(*task.instance);
      task.expected_mac = item.line.digest;
    }
    run_.hash(std::move(item), std::move(task));
  }

  // Why a plain line of `bits` bits cannot be checked without -a: its length is the default
  // output of several instances, or of none (then only extendable output has it, with -l).
  static std::string needs_algorithm(uint64_t bits) {
    std::vector<std::string> defaults, options;
    for (const Instance *instance : kInstances) {
      if (default_bits(*instance) == bits) defaults.emplace_back(instance->name);
      if (!instance->fixed_output()) {
        options.push_back(std::string("-a ") + instance->name + " -l " + std::to_string(bits));
      }
    }
    const std::string digest = "a " + std::to_string(bits) + "-bit digest without a tag";
    if (!defaults.empty()) {
      return digest + " may be " + join(defaults, " or ") + ": give -a NAME to check it";
    }
    if (options.empty()) return digest + " is of no instance";
    return digest + " is the default of no instance: check it with " + join(options, " or ");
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
    // A MAC is compared by crypthash_hmac_verify, in constant time, as it is computed.
    if (job.task.mac != nullptr) return job.outcome.mac_matches;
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
        const Instance &named = item.line.instance != nullptr ? *item.line.instance : *opts_.instance;
        const std::string message = where() + "improperly formatted " +
                                    (keys_ != nullptr ? "HMAC-" : "") + named.name +
                                    " checksum line";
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
      if (!status_only()) {
        const std::string note =
            line.by_length ? where() + "checked as " + line.instance->name + ", the instance of a " +
                                 std::to_string(line.bits) + "-bit digest without a tag " +
                                 "(-a names another)"
                           : std::string();
        result_line(shown, ": FAILED\n");
        if (!note.empty()) console_.error(note);
      }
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
  const MacKeys *keys_;
  Console &console_;
  LineParser parser_;
  Counts counts_;
  std::string shown_list_;
  Run run_;
};

}  // namespace

int check_lists(const Options &opts, Libraries &libraries, const MacKeys *keys, Console &console) {
  int status = 0;
  Checker checker(opts, libraries, keys, console);
  for (const std::string &list : opts.files) status |= checker.check_list(list);
  return status;
}

}  // namespace crypthash::tool
