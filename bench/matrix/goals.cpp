// The speed goals set for the libraries and the speed-test programs, judged on one run's rows.
#include <string.h>

#include <string>
#include <vector>

#include "../../common/instances.h"
#include "results.h"

namespace crypthash::matrix {

namespace {

// The throughput bound of the 128-bit AVX form: 36.7 core cycles a round with sixteen lanes in
// sixteen registers, and about 1.18 core cycles per TSC tick on the development machine.
constexpr double kAvxCyclesPerRound = 36.7;
constexpr double kCyclesPerTick = 1.18;

const Instance *instance_named(const std::string &name) {
  for (const Instance *inst : instance::all) {
    if (name == inst->name) return inst;
  }
  return nullptr;
}

double avx_bound_tsc_per_byte(const Instance &inst) {
  return inst.rounds * kAvxCyclesPerRound / inst.rate / kCyclesPerTick;
}

std::string fixed(double v, int digits) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

struct Judge {
  const Results &results;
  FILE *out;
  bool markdown;
  int judged = 0;
  // Per issue, the subjects a goal needs that this run did not measure.
  std::vector<std::pair<std::string, std::string>> waiting;
  void wait_for(const std::string &issue, const std::string &subject) {
    for (const auto &w : waiting) {
      if (w.first == issue && w.second == subject) return;
    }
    waiting.push_back({issue, subject});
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

  void verdict(const std::string &issue, const std::string &goal, bool met,
               const std::string &measured) {
    ++judged;
    if (markdown) {
      fprintf(out, "- #%s %s: **%s**, %s\n", issue.c_str(), goal.c_str(), met ? "met" : "missed",
              measured.c_str());
    } else {
      fprintf(out, "  [%s] #%s %s: %s\n", met ? " met  " : "missed", issue.c_str(), goal.c_str(),
              measured.c_str());
    }
  }

  // `subject` at `factor` times `other` or more, comparing times per call on one message.
  void at_least(const std::string &issue, const std::string &subject, const std::string &other,
                double factor, const std::string &extra = "") {
    const std::string goal = subject + " at " + fixed(factor, factor < 1 ? 2 : 1) + " x " + other +
                             " or more" + extra;
    const uint64_t msg = common_long(subject, other);
    if (msg == 0) {
      if (longest(subject) == 0) wait_for(issue, subject);
      if (longest(other) == 0) wait_for(issue, other);
      return;
    }
    const Row *a = row(subject, msg), *b = row(other, msg);
    const double ratio = b->ns_per_call / a->ns_per_call;
    verdict(issue, goal, ratio >= factor,
            fixed(ratio, 2) + " x (" + fixed(a->mb_per_s(), 1) + " against " +
                fixed(b->mb_per_s(), 1) + " MB/s, " + at(msg) + ")");
  }

  // `subject`'s TSC ticks per byte within `factor` times the 128-bit AVX bound of its instance.
  void within_avx_bound(const std::string &issue, const std::string &subject, double factor) {
    const uint64_t msg = longest(subject);
    const Row *r = msg ? row(subject, msg) : nullptr;
    if (r == nullptr) {
      wait_for(issue, subject);
      return;
    }
    const Instance *inst = instance_named(r->instance);
    if (inst == nullptr || r->tsc_per_byte() < 0) return;
    const double bound = avx_bound_tsc_per_byte(*inst);
    const double over = r->tsc_per_byte() / bound;
    verdict(issue,
            subject + " within " + fixed(factor, 1) + " x the 128-bit AVX bound (" +
                fixed(bound, 2) + " TSC ticks/B)",
            over <= factor,
            fixed(r->tsc_per_byte(), 2) + " TSC ticks/B = " + fixed(over, 2) + " x the bound (" +
                at(msg) + ")");
  }
};

}  // namespace

void print_goals(const Results &results, FILE *out, bool markdown) {
  if (!markdown) fprintf(out, "\nSpeed goals (medians of this run; ratios are speeds):\n");
  Judge j{results, out, markdown, 0, {}};

  // Register-resident speed-test programs: run 2 (100 MB messages) against SHA-512.
  j.at_least("3", "speedtest_fsponge1024_avx512", "SHA-512", 0.6);
  j.at_least("3", "speedtest_fsponge768", "SHA-512", 0.55);

  // The 256-bit vector form.
  j.at_least("4", "libsponge384_vec", "SHA-512", 1.4);
  j.at_least("4", "libsponge384_vec", "SHAKE256", 2.2);

  // Optimized builds and unrolled extendable output.
  for (const char *name : {"sponge384", "sponge512", "fsponge768", "fsponge1024"}) {
    j.within_avx_bound("5", std::string("lib") + name + "_opt", 1.3);
  }
  j.at_least("5", "libfsponge768_opt", "speedtest_fsponge768", 1.2,
             " (its speed-test driver)");
  j.at_least("5", "libfsponge1024_opt", "speedtest_fsponge1024_avx2", 1.2,
             " (the speed-test driver of the same 128-bit code)");
  for (const char *name : {"xof128", "xof160"}) {
    j.at_least("5", std::string("lib") + name + "_unrolled", std::string("lib") + name + "_ref", 3);
  }

  // Self-contained four-rounds-per-pass libraries.
  for (const char *name : {"fsponge1024", "fsponge768", "sponge512"}) {
    j.within_avx_bound("6", std::string("lib") + name + "_fast", 1.2);
    j.at_least("6", std::string("lib") + name + "_fast", std::string("lib") + name + "_opt", 1.0);
  }
  j.at_least("6", "libfsponge768_fast", "SHA3-512", 2.4);

  if (j.judged == 0) {
    fprintf(out, markdown ? "- No goal applies to the libraries and programs of this run.\n"
                          : "  No goal applies to the libraries and programs of this run.\n");
  }
  if (!j.waiting.empty()) {
    std::string list, issue;
    for (const auto &[i, subject] : j.waiting) {
      list += i == issue ? ", " : (list.empty() ? "#" : "; #") + i + " ";
      list += subject;
      issue = i;
    }
    fprintf(out, markdown ? "\nNot judged (not built or not measured in this run): %s.\n"
                          : "  Not judged (not built or not measured in this run): %s.\n",
            list.c_str());
  }
}

}  // namespace crypthash::matrix
