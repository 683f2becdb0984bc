// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The speed goals set for the libraries and the speed-test programs, judged on one run's rows.
#include <string.h>

#include <string>
#include <vector>

#include "../../definition/instances.h"
#include "results.h"

namespace crypthash::matrix {

namespace {

// A factor as the goals write it: at most two decimals, at least one ("1.25", "1.0", "0.55").
std::string factor_text(double v) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  if (s.back() == '0') s.pop_back();
  return s;
}

std::string fixed(double v, int digits) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Every goal is a ratio of speeds measured in the same run, to a peer or to another subject, so
// no figure of one machine is built in.
struct Judge {
  const Results &results;
  FILE *out;
  bool markdown;
  int judged = 0;
  std::vector<std::string> waiting;  // subjects a goal needs that this run did not measure
  void wait_for(const std::string &subject) {
    for (const std::string &w : waiting) {
      if (w == subject) return;
    }
    waiting.push_back(subject);
  }

  // The 64-byte (or fixed) digest row of a subject at a message length.
  const Row *row(const std::string &subject, uint64_t msg) const {
    for (const Row &r : results.rows) {
      if (r.subject == subject && r.msg_bytes == msg && !r.squeeze()) return &r;
    }
    return nullptr;
  }
  uint64_t longest(const std::string &subject) const {
    uint64_t n = 0;
    for (const Row &r : results.rows) {
      if (r.subject == subject && !r.squeeze() && r.msg_bytes > n) n = r.msg_bytes;
    }
    return n;
  }
  // The longest message both subjects were measured at.
  uint64_t common_long(const std::string &a, const std::string &b) const {
    uint64_t best = 0;
    for (const Row &r : results.rows) {
      if (r.subject == a && !r.squeeze() && r.msg_bytes > best && row(b, r.msg_bytes) != nullptr) {
        best = r.msg_bytes;
      }
    }
    return best;
  }
  std::string at(uint64_t msg) const {
    std::string s = "at " + format_length(msg);
    if (msg != kLongMessage) s += "; the goal is set at 100 MB, which full mode measures";
    return s;
  }

  // A short run stops at 1 MiB: a goal it misses there is left open rather than called missed,
  // since the goals are set at 100 MB. A full run that shortened a slow row judges it as it is.
  void verdict(const std::string &goal, bool met, uint64_t msg, const std::string &measured) {
    ++judged;
    const bool open = !met && results.mode == "short" && msg < kLongMessage;
    const char *word = met ? "met" : open ? "not measured in short mode" : "missed";
    if (markdown) {
      fprintf(out, "- %s: **%s**, %s\n", goal.c_str(), word, measured.c_str());
    } else {
      fprintf(out, "  [%s] %s: %s%s\n", met ? " met  " : open ? "short " : "missed", goal.c_str(),
              open ? "not measured in short mode, " : "", measured.c_str());
    }
  }

  // `subject` at `factor` times `other` or more, comparing times per call on one message.
  void at_least(const std::string &subject, const std::string &other, double factor,
                const std::string &extra = "") {
    const std::string goal =
        subject + " at " + factor_text(factor) + " x " + other + " or more" + extra;
    const uint64_t msg = common_long(subject, other);
    if (msg == 0) {
      if (longest(subject) == 0) wait_for(subject);
      if (longest(other) == 0) wait_for(other);
      return;
    }
    const Row *a = row(subject, msg), *b = row(other, msg);
    const double ratio = b->ns_per_call / a->ns_per_call;
    verdict(goal, ratio >= factor, msg,
            fixed(ratio, 2) + " x (" + fixed(a->mb_per_s(), 1) + " against " +
                fixed(b->mb_per_s(), 1) + " MB/s, " + at(msg) + ")");
  }

  // The fastest library of `instance` other than those of form `except`, at the longest message
  // `subject` was measured at; empty when there is none.
  std::string fastest_library(const std::string &instance, const std::string &except,
                              const std::string &subject) const {
    const uint64_t msg = longest(subject);
    const Row *best = nullptr;
    for (const Row &r : results.rows) {
      if (r.kind != "library" || r.instance != instance || r.form == except || r.squeeze() ||
          r.msg_bytes != msg) {
        continue;
      }
      if (best == nullptr || r.ns_per_call < best->ns_per_call) best = &r;
    }
    return best == nullptr ? "" : best->subject;
  }
};

}  // namespace

void print_goals(const Results &results, FILE *out, bool markdown) {
  if (!markdown) fprintf(out, "\nSpeed goals (medians of this run; ratios are speeds):\n");
  Judge j{results, out, markdown, 0, {}};

  // Register-resident speed-test programs: run 2 (100 MB messages) against SHA-512.
  j.at_least("speedtest_fsponge1024_avx512", "SHA-512", 0.6);
  j.at_least("speedtest_fsponge768", "SHA-512", 0.55);

  // The 256-bit vector form.
  j.at_least("libsponge384_vec", "SHA-512", 1.4);
  j.at_least("libsponge384_vec", "SHAKE256", 2.2);

  // Optimized builds against the speed-test drivers of the same 128-bit code, and unrolled
  // extendable output against the reference.
  j.at_least("libfsponge768_opt", "speedtest_fsponge768", 1.2, " (its speed-test driver)");
  j.at_least("libfsponge1024_opt", "speedtest_fsponge1024_avx2", 1.2,
             " (the speed-test driver of the same 128-bit code)");
  for (const char *name : {"xof128", "xof160"}) {
    j.at_least(std::string("lib") + name + "_unrolled", std::string("lib") + name + "_ref", 3);
  }

  // Self-contained four-rounds-per-pass libraries.
  for (const char *name : {"fsponge1024", "fsponge768", "sponge512"}) {
    j.at_least(std::string("lib") + name + "_fast", std::string("lib") + name + "_opt", 1.0);
  }
  j.at_least("libfsponge768_fast", "SHA3-512", 2.4);

  // The AVX-512 form: against SHA-512, and against the fastest library of the instance in the
  // other forms, measured in the same run.
  j.at_least("libfsponge768_avx512", "SHA-512", 0.85);
  j.at_least("libsponge384_avx512", "SHA-512", 1.05);
  j.at_least("libxof160_avx512", "SHA-512", 1.05);
  for (const Instance *instance : instance::all) {
    const std::string subject = std::string("lib") + instance->name + "_avx512";
    const std::string other = j.fastest_library(instance->name, "avx512", subject);
    if (other.empty()) {
      j.wait_for(subject);
    } else {
      j.at_least(subject, other, 1.4, " (the fastest library of another form)");
    }
  }

  if (j.judged == 0) {
    fprintf(out, markdown ? "- No goal applies to the libraries and programs of this run.\n"
                          : "  No goal applies to the libraries and programs of this run.\n");
  }
  if (!j.waiting.empty()) {
    std::string list;
    for (const std::string &subject : j.waiting) list += (list.empty() ? "" : ", ") + subject;
    fprintf(out, markdown ? "\nNot judged (not built or not measured in this run): %s.\n"
                          : "  Not judged (not built or not measured in this run): %s.\n",
            list.c_str());
  }
}

}  // namespace crypthash::matrix
