// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The benchmark matrix: every library this processor can run, opened with dlopen, timed with
// Google Benchmark at a range of message lengths next to OpenSSL's usual hashes, in one process.
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#ifdef CRYPTHASH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

#include "../../definition/instances.h"
#include "../../product/product_table.h"
#include "cpu.h"
#include "results.h"

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif
#ifndef CRYPTHASH_BUILD_DIR
#error "CRYPTHASH_BUILD_DIR must name the build directory"
#endif

namespace crypthash::matrix {
namespace {

using CryptHashFn = int (*)(int, const unsigned char *, uint64_t, unsigned char *);

// libcrypthash, opened with dlopen like the libraries; its rows force one kernel each.
struct Libcrypthash {
  // Takes the instance number, the message and its length in bits, the output buffer and the
  // output length in bits; 0 means success.
  int (*hash)(int, const void *, uint64_t, unsigned char *, uint64_t) = nullptr;
  // Selects a kernel by name for the calls of `hash` that follow, which have no kernel argument of
  // their own; 0 means success.
  int (*use_kernel)(const char *) = nullptr;
};

// Something that hashes a message: a library's CryptHash at one output length, or a peer.
struct Subject {
  Row head;  // subject, kind, instance, form, level and out_bytes of its rows
  // Set for the rows of the single libraries only. call() picks the path by the first pointer that
  // is set: this one, then `lch`, then OpenSSL.
  CryptHashFn hash = nullptr;
  // The output length in bits, out_bytes * 8, so 512 for a 64-byte output; the peers leave it at 0
  // and use out_bytes.
  int hashbitlen = 0;
  const Libcrypthash *lch = nullptr;  // libcrypthash rows: the library, its instance and kernel
  int lch_instance = 0;
  std::string lch_kernel;
#ifdef CRYPTHASH_HAVE_OPENSSL
  EVP_MD *md = nullptr;  // fetched, so owned
  EVP_MD_CTX *ctx = nullptr;
  bool xof = false;
#endif
  double ns_per_byte = 0;  // from one timed call, to keep the 100 MB rows of slow subjects short

  // Not copyable, since the destructor frees the OpenSSL objects, and therefore not movable
  // either. Subjects live behind unique_ptr, so their addresses hold while the benchmarks and
  // Collector::Pending point at them.
  Subject() = default;
  Subject(const Subject &) = delete;
  Subject &operator=(const Subject &) = delete;
  ~Subject() {
#ifdef CRYPTHASH_HAVE_OPENSSL
    // Both functions accept null, so subjects that are not peers need no test here.
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
#endif
  }
};

// Empty `lengths` and zeros in `repetitions` and `min_time` mean "not given"; parse_options()
// replaces them with the defaults of the mode once it has read all the arguments.
struct Options {
  std::string mode = "short";
  // After parse_options() it is sorted, free of duplicates and not empty, so back() is the longest
  // message.
  std::vector<uint64_t> lengths;
  int repetitions = 0;
  double min_time = 0;
  std::string out_dir = CRYPTHASH_BUILD_DIR "/matrix";
  std::string lib_dir = CRYPTHASH_LIBRARY_DIR;
  std::string speedtest_dir = CRYPTHASH_BUILD_DIR;
  // "auto" runs the programs in full mode only; "yes" and "no" decide it in either mode.
  std::string speedtests = "auto";
  bool chart = true;
  bool verbose = false;
  std::string report;  // a CSV to report on instead of measuring
  bool markdown = false;
  // Read only together with `report`: when set, the chart is drawn in place of the printed tables.
  std::string chart_base;
};

// Both lists hold 1000 bytes, which print_headlines() quotes beside the longest length. This one
// ends at kLongMessage, the length at which the goals are set.
const std::vector<uint64_t> kFullLengths = {0, 16, 64, 256, 1000, 1024, 4096, 16384, 1048576,
                                            kLongMessage};
const std::vector<uint64_t> kShortLengths = {64, 1000, 16384, 1048576};

// Sized once in measure_mode(), before the first call. Subjects hash a prefix of it, so a length
// passed to call() must not exceed its size.
std::vector<uint8_t> g_message;  // byte i = i mod 256, as long as the longest length
// Shared by all subjects and overwritten by each call; only the return codes are checked, not
// these bytes. It has to hold the longest output, kSqueezeBytes.
alignas(64) unsigned char g_output[kSqueezeBytes + 64];

// Makes a subject ready to be called: a libcrypthash row switches to its kernel.
bool prepare(const Subject &s) {
  // Without `lch` there is no kernel to select. The libcrypthash subjects share one library and
  // one selection, so this must run again before timing a subject after another one may have
  // switched the kernel.
  return s.lch == nullptr || s.lch->use_kernel(s.lch_kernel.c_str()) == 0;
}

// Hashes the first `len` bytes of g_message into g_output and returns whether it worked. The
// libraries take the message length in bits, hence len * 8, while OpenSSL takes bytes.
bool call(Subject &s, uint64_t len) {
  if (s.hash != nullptr) return s.hash(s.hashbitlen, g_message.data(), len * 8, g_output) == 0;
  if (s.lch != nullptr) {
    return s.lch->hash(s.lch_instance, g_message.data(), len * 8, g_output, uint64_t(s.hashbitlen)) == 0;
  }
#ifdef CRYPTHASH_HAVE_OPENSSL
  // The context is allocated once per subject and initialized again in each call, so a peer's time
  // covers setup, hashing and finishing, like the one-shot calls above.
  if (EVP_DigestInit_ex2(s.ctx, s.md, nullptr) != 1 ||
      EVP_DigestUpdate(s.ctx, g_message.data(), len) != 1) {
    return false;
  }
  // An extendable-output function has to be told how many bytes to produce; a fixed digest gives
  // its own length.
  if (s.xof) return EVP_DigestFinalXOF(s.ctx, g_output, s.head.out_bytes) == 1;
  unsigned int n = 0;
  return EVP_DigestFinal_ex(s.ctx, g_output, &n) == 1;
#else
  return false;
#endif
}

// The text holds three %s, filled in order by the build directory twice and then the library
// directory; an option added with another %s needs its argument in the matching place.
void usage(FILE *out) {
  fprintf(out,
          "usage: crypthash_matrix [--mode=short|full] [options] [Google Benchmark flags]\n"
          "       crypthash_matrix --report=FILE.csv [--markdown] [--chart=BASE]\n"
          "\n"
          "  --mode=short          64 B, 1000 B, 16 KiB and 1 MiB, 3 repetitions (a few seconds)\n"
          "  --mode=full           0 B to 100 MB, 5 repetitions interleaved in random order,\n"
          "                        and the speed-test programs\n"
          "  --lengths=N,...       message lengths in bytes instead (suffixes KiB, MiB, MB)\n"
          "  --repetitions=N       repetitions of each row (the median is reported)\n"
          "  --min-time=SECONDS    least time of one repetition\n"
          "  --out=DIR             where matrix-<mode>.csv, .svg and .png go (%s/matrix)\n"
          "  --no-chart            write the CSV only\n"
          "  --speedtests=auto|yes|no  run the speed-test programs (auto: in full mode)\n"
          "  --speedtest-dir=DIR   where to look for them (%s, its bin/ and bench/)\n"
          "  --lib-dir=DIR         where the libraries are (%s)\n"
          "  --verbose             a line per row as it is measured\n"
          "  --report=FILE.csv     print the tables and goals of an earlier run\n"
          "  --markdown            with --report: the README's table, fastest list and goals\n"
          "  --chart=BASE          with --report: draw BASE.svg and BASE.png instead\n"
          "\n"
          "Google Benchmark's own flags pass through, e.g. --benchmark_filter=REGEX,\n"
          "--benchmark_out=FILE.json --benchmark_out_format=json, "
          "--benchmark_enable_random_interleaving=true.\n",
          CRYPTHASH_BUILD_DIR, CRYPTHASH_BUILD_DIR, CRYPTHASH_LIBRARY_DIR);
}

// Reads digits with an optional unit: "16KiB" matches KiB, leaves "16" and gives 16 * 1024 =
// 16384. An empty text or a unit without digits is refused.
bool parse_length(const std::string &text, uint64_t *n) {
  // Longer suffixes come before "B" and the empty one, because the first match decides: were "B"
  // tried first, "16KiB" would leave "16Ki" and be refused.
  static const std::pair<const char *, uint64_t> suffixes[] = {
      {"KiB", 1024}, {"MiB", 1048576}, {"MB", 1000000}, {"B", 1}, {"", 1}};
  for (const auto &[suffix, unit] : suffixes) {
    const size_t k = strlen(suffix);
    if (text.size() <= k || text.compare(text.size() - k, k, suffix) != 0) continue;
    const std::string digits = text.substr(0, text.size() - k);
    // Signs, spaces and fractions end here, since strtoull would otherwise accept a sign or
    // leading blanks and stop silently at a point.
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *n = strtoull(digits.c_str(), nullptr, 10) * unit;
    // The limit also bounds g_message, which is allocated at the longest length. `*n` has been
    // written by now even when the result is false.
    return *n <= 1000000000;
  }
  return false;
}

// Runs after benchmark::Initialize(), which has taken out the flags it knows. Each branch tests
// the value along with the key, so a known option with an unusable value falls through to bad()
// just as an unknown one does.
bool parse_options(int argc, char **argv, Options *o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t eq = arg.find('=');
    // Without '=' `eq` is npos, so the key is the whole argument and the value stays empty.
    const std::string key = arg.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    auto bad = [&]() {
      fprintf(stderr, "crypthash_matrix: bad argument '%s'\n\n", arg.c_str());
      usage(stderr);
      return false;
    };
    if (key == "--mode" && (value == "short" || value == "full")) {
      o->mode = value;
    } else if (key == "--lengths" && !value.empty()) {
      size_t start = 0;
      // `<=` lets an empty last item through to parse_length(), which refuses it: "64," yields
      // "64" and then "". At the last item find() gives npos, min() turns that into the size, and
      // `start` passes the end.
      while (start <= value.size()) {
        const size_t comma = std::min(value.find(',', start), value.size());
        uint64_t n;
        if (!parse_length(value.substr(start, comma - start), &n)) return bad();
        o->lengths.push_back(n);
        start = comma + 1;
      }
    } else if (key == "--repetitions" && atoi(value.c_str()) > 0) {
      o->repetitions = atoi(value.c_str());
    } else if (key == "--min-time" && atof(value.c_str()) > 0) {
      o->min_time = atof(value.c_str());
    } else if (key == "--out" && !value.empty()) {
      o->out_dir = value;
    } else if (key == "--lib-dir" && !value.empty()) {
      o->lib_dir = value;
    } else if (key == "--speedtest-dir" && !value.empty()) {
      o->speedtest_dir = value;
    } else if (key == "--speedtests" && (value == "auto" || value == "yes" || value == "no")) {
      o->speedtests = value;
    } else if (key == "--no-chart" && value.empty()) {
      o->chart = false;
    } else if (key == "--verbose" && value.empty()) {
      o->verbose = true;
    } else if (key == "--report" && !value.empty()) {
      o->report = value;
    } else if (key == "--markdown" && value.empty()) {
      o->markdown = true;
    } else if (key == "--chart" && !value.empty()) {
      o->chart_base = value;
    } else {
      return bad();
    }
  }
  // The defaults wait until the loop is over because --mode may come after the other options.
  const bool full = o->mode == "full";
  if (o->lengths.empty()) o->lengths = full ? kFullLengths : kShortLengths;
  // Sorting puts the longest length last, where measure_mode() expects it. Dropping repeats keeps
  // the row names unique, as they are built from series and length.
  std::sort(o->lengths.begin(), o->lengths.end());
  o->lengths.erase(std::unique(o->lengths.begin(), o->lengths.end()), o->lengths.end());
  if (o->repetitions == 0) o->repetitions = full ? 5 : 3;
  if (o->min_time == 0) o->min_time = full ? 0.1 : 0.01;
  return true;
}

// The text carries no zone; write_chart() puts "UTC" behind it.
std::string utc_now() {
  const time_t now = time(nullptr);
  tm t;
  gmtime_r(&now, &t);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &t);
  return buf;
}

// Opens every library the processor can run; says which it skips and why.
std::vector<std::unique_ptr<Subject>> open_libraries(const Options &o, Results *results) {
  std::vector<std::unique_ptr<Subject>> subjects;
  for (const product::Library &lib : product::libraries) {
    const std::string file = "lib" + std::string(lib.name) + ".so";
    // Checked before dlopen, so a library built for instructions this machine lacks is not even
    // loaded.
    if (!cpu_runs(lib.level)) {
      results->notes.push_back("skipped " + file + ": it needs " + cpu::level_title(lib.level) +
                               ", which this processor or operating system lacks");
      continue;
    }
    const std::string path = o.lib_dir + "/" + file;
    // RTLD_LOCAL keeps apart the libraries, which all export the name CryptHash. RTLD_NOW resolves
    // symbols here rather than inside a timed call. The handle stays open because Subject::hash
    // points into the library.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void *entry = handle != nullptr ? dlsym(handle, "CryptHash") : nullptr;
    if (entry == nullptr) {
      results->notes.push_back("skipped " + file + ": " + (handle ? "no CryptHash" : dlerror()));
      continue;
    }
    const bool xof = lib.instance->mode == Mode::extendable;
    // An extendable instance becomes two subjects, one with a 64-byte output and one with
    // kSqueezeBytes; a fixed one becomes a single subject at its digest length. The 64-byte rows
    // are those the headlines compare.
    for (uint64_t out : xof ? std::vector<uint64_t>{64, kSqueezeBytes}
                            : std::vector<uint64_t>{uint64_t(lib.instance->digest)}) {
      auto s = std::make_unique<Subject>();
      // print_goals() looks rows up by this name, "lib" and the product name, so the two must
      // agree.
      s->head.subject = "lib" + std::string(lib.name);
      s->head.kind = "library";
      s->head.instance = lib.instance->name;
      s->head.form = lib.form;
      s->head.level = cpu::level_name(lib.level);
      s->head.out_bytes = out;
      s->hash = reinterpret_cast<CryptHashFn>(entry);
      s->hashbitlen = int(out * 8);
      subjects.push_back(std::move(s));
    }
  }
  return subjects;
}

// libcrypthash on every kernel this machine runs, for every instance, as the libraries are
// measured (the one-shot call; extendable output at both output lengths).
void add_libcrypthash(const Options &o, std::vector<std::unique_ptr<Subject>> *subjects,
                      Results *results) {
  // Static because the subjects keep a pointer to it after this function has returned.
  static Libcrypthash lch;
  const std::string path = o.lib_dir + "/libcrypthash.so.0";
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlsym is called only with a real handle: a null one means RTLD_DEFAULT on Linux and would
  // search the program itself.
  auto kernels = handle ? reinterpret_cast<const char *const *(*)()>(dlsym(handle, "crypthash_kernels")) : nullptr;
  auto supported = handle ? reinterpret_cast<int (*)(const char *)>(dlsym(handle, "crypthash_kernel_supported")) : nullptr;
  auto by_name = handle ? reinterpret_cast<int (*)(const char *)>(dlsym(handle, "crypthash_instance_by_name")) : nullptr;
  auto chosen = handle ? reinterpret_cast<const char *(*)()>(dlsym(handle, "crypthash_kernel")) : nullptr;
  // Asked before prepare() first calls use_kernel, so this is the library's own choice and not one
  // forced for a row. If the entry point is absent the name stays empty and print_headlines()
  // prints nothing.
  if (chosen != nullptr) results->automatic_kernel = chosen();
  if (handle != nullptr) {
    lch.hash = reinterpret_cast<decltype(lch.hash)>(dlsym(handle, "crypthash_hash"));
    lch.use_kernel = reinterpret_cast<decltype(lch.use_kernel)>(dlsym(handle, "crypthash_use_kernel"));
  }
  if (!kernels || !supported || !by_name || !lch.hash || !lch.use_kernel) {
    results->notes.push_back("skipped libcrypthash: " + std::string(handle ? "missing entry points" : dlerror()));
    return;
  }
  // The list of kernel names ends with a null pointer.
  for (const char *const *k = kernels(); *k != nullptr; ++k) {
    if (!supported(*k)) {
      results->notes.push_back(std::string("skipped libcrypthash's ") + *k + " kernel: this machine cannot run it");
      continue;
    }
    for (const Instance *inst : instance::all) {
      const bool xof = inst->mode == Mode::extendable;
      for (uint64_t out : xof ? std::vector<uint64_t>{64, kSqueezeBytes} : std::vector<uint64_t>{uint64_t(inst->digest)}) {
        auto s = std::make_unique<Subject>();
        // print_headlines() builds the same string from instance and automatic kernel to find its
        // rows; change both together.
        s->head.subject = std::string("libcrypthash_") + inst->name + "_" + *k;
        s->head.kind = "libcrypthash";
        s->head.instance = inst->name;
        // For these rows the form is the kernel name, which write_chart() compares with
        // automatic_kernel to pick the line drawn bold.
        s->head.form = *k;
        s->head.out_bytes = out;
        s->hashbitlen = int(out * 8);
        s->lch = &lch;
        s->lch_instance = by_name(inst->name);
        s->lch_kernel = *k;
        subjects->push_back(std::move(s));
      }
    }
  }
}

void add_peers(std::vector<std::unique_ptr<Subject>> *subjects, Results *results) {
#ifdef CRYPTHASH_HAVE_OPENSSL
  const struct {
    // `label` names the rows, and the goals, headlines and chart colours look for exactly that
    // spelling; `fetch` is the algorithm name handed to OpenSSL.
    const char *label, *fetch;
    uint64_t out;
    bool xof;
  } peers[] = {{"SHA-512", "SHA512", 64, false},          {"SHA3-512", "SHA3-512", 64, false},
               {"SHA3-256", "SHA3-256", 32, false},       {"BLAKE2b-512", "BLAKE2B-512", 64, false},
               {"SHAKE256", "SHAKE256", 64, true},        {"SHAKE256", "SHAKE256", kSqueezeBytes, true}};
  // SHAKE256 is listed twice, for the short and the long output, and each entry fetches its own
  // digest and context, so each Subject frees only what it owns.
  for (const auto &p : peers) {
    EVP_MD *md = EVP_MD_fetch(nullptr, p.fetch, nullptr);
    if (md == nullptr) {
      results->notes.push_back(std::string("OpenSSL has no ") + p.label + ": its rows are skipped");
      continue;
    }
    auto s = std::make_unique<Subject>();
    // The instance stays empty for a peer, since it belongs to no single one; write_chart()
    // selects peers by kind instead.
    s->head.subject = p.label;
    s->head.kind = "peer";
    s->head.form = "openssl";
    s->head.out_bytes = p.out;
    s->md = md;
    s->ctx = EVP_MD_CTX_new();
    s->xof = p.xof;
    subjects->push_back(std::move(s));
  }
#else
  (void)subjects;
  results->notes.push_back("OpenSSL 3 headers were missing when this program was built: the peer "
                           "rows and the ratios to SHA-512 are skipped (install libssl-dev and "
                           "rebuild)");
#endif
}

// Collects every repetition of every row and keeps the medians.
class Collector : public benchmark::BenchmarkReporter {
 public:
  // One row being measured. measure_mode() fills in the first three members when it registers the
  // benchmark; ReportRuns() then adds to `ns` and `tsc` together, one value per repetition.
  // `subject` is borrowed.
  struct Pending {
    Subject *subject;
    uint64_t len;
    int repetitions;
    std::vector<double> ns, tsc;
  };
  // Keyed by the name given to RegisterBenchmark, which is how a reported run finds its row.
  std::map<std::string, Pending> pending;
  // A non-empty list makes measure_mode() return 1 at the end, though the rows that succeeded are
  // still reported.
  std::vector<std::string> errors;
  bool verbose = false;

  // Returning true lets the run go on; false would stop it before the first benchmark.
  bool ReportContext(const Context &) override { return true; }
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // With several repetitions the library also reports aggregates such as mean and deviation,
      // which would otherwise be counted as samples.
      if (run.run_type != Run::RT_Iteration) continue;
      // function_name is the registered name alone, without the parts for repetitions and least
      // time that the full run name adds.
      auto it = pending.find(run.run_name.function_name);
      if (it == pending.end()) continue;
      Pending &p = it->second;
      // Tested before the counter is read: a run whose kernel was refused leaves before setting
      // tsc_per_call, and at() would throw.
      if (run.error_occurred) {
        errors.push_back(run.run_name.function_name + ": " + run.error_message);
        continue;
      }
      // The accumulated time is in seconds over all iterations, so 0.01 s over 1000 iterations is
      // 10000 ns a call.
      p.ns.push_back(run.real_accumulated_time * 1e9 / double(run.iterations));
      // Marked kAvgIterations when set, so the library has already divided it by the iterations.
      p.tsc.push_back(run.counters.at("tsc_per_call").value);
      if (verbose && int(p.ns.size()) == p.repetitions) {
        std::vector<double> ns = p.ns;
        std::sort(ns.begin(), ns.end());
        printf("  %-40s %10s %12.0f ns/call\n", p.subject->head.series().c_str(),
               format_length(p.len).c_str(), ns[ns.size() / 2]);
        fflush(stdout);
      }
    }
  }
};

// Takes a copy, so sorting leaves the caller's samples in order. For an even count it averages the
// middle two: 10, 20, 40, 80 gives 30. `v` must not be empty.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs one speed-test program and adds its two runs as rows.
void run_program(const Options &o, const product::Program &program, Results *results) {
  const char *name = program.name;
  const Level level = program.level;
  std::string path;
  // The directory itself is tried first, then bin and bench; the first executable found is used.
  for (const char *sub : {"", "/bin", "/bench"}) {
    const std::string candidate = o.speedtest_dir + sub + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      path = candidate;
      break;
    }
  }
  if (path.empty()) return;  // not built (yet)
  if (!cpu_runs(level)) {
    results->notes.push_back(std::string("skipped ") + name + ": it needs " + cpu::level_title(level) +
                             ", which this processor or operating system lacks");
    return;
  }
  printf("Running %s ...\n", path.c_str());
  fflush(stdout);
  // popen hands the command to a shell, so the path is put in single quotes and a quote inside it
  // is written as '\'', which closes, escapes and reopens.
  std::string command = "'";
  for (char c : path) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
  command += "'";
  FILE *p = popen(command.c_str(), "r");
  if (p == nullptr) return;
  char line[256];
  // Remembered from line to line: a speed counts for the last message length printed before it,
  // and one that comes before any length is ignored.
  uint64_t msg = 0;
  std::vector<Row> rows;
  while (fgets(line, sizeof line, p) != nullptr) {
    unsigned long long n;
    double mbps;
    if (sscanf(line, "Message length : %llu bytes", &n) == 1) msg = n;
    if (sscanf(line, "Average speed : %lf MB/s", &mbps) == 1 && msg > 0 && mbps > 0) {
      Row r;
      r.subject = name;
      r.kind = "program";
      r.instance = program.instance->name;
      r.form = "speedtest";
      r.level = cpu::level_name(level);
      r.msg_bytes = r.counted_bytes = msg;
      r.repetitions = 1;
      // The program prints a speed, the rows hold a time: 100000000 bytes at 200 MB/s take 0.5 s,
      // or 5e8 ns.
      r.ns_per_call = double(msg) / (mbps * 1e6) * 1e9;
      rows.push_back(r);
    }
  }
  const int status = pclose(p);
  // The rows were gathered apart from the results, so a program that fails or prints another
  // number of runs leaves nothing behind. An exit status of -1 in the note means it did not exit
  // normally.
  if (status != 0 || rows.size() != 2) {
    results->notes.push_back(std::string(name) + " did not report two runs (exit status " +
                             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                             "): its rows are left out");
    return;
  }
  results->rows.insert(results->rows.end(), rows.begin(), rows.end());
}

// Creates each prefix that ends at a slash or at the end: "a/b" makes "a", then "a/b". Starting at
// 1 skips the empty prefix before a leading slash. On failure errno is still mkdir's, which the
// caller prints.
bool make_dirs(const std::string &dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      const std::string part = dir.substr(0, i);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Shared by both modes, so a run read back from its CSV goes through the same printing as a fresh
// one.
void report(const Results &results, const Options &o, FILE *out) {
  if (o.markdown) {
    print_markdown_table(results, out);
    fprintf(out, "\nFastest library of each instance:\n\n");
    print_fastest(results, out, true);
    fprintf(out, "\nSpeed goals:\n\n");
    print_goals(results, out, true);
    return;
  }
  print_tables(results, out);
  print_headlines(results, out);
  print_fastest(results, out, false);
  print_goals(results, out, false);
}

int report_mode(const Options &o) {
  Results results;
  std::string error;
  if (!read_csv(o.report, &results, &error)) {
    fprintf(stderr, "crypthash_matrix: %s\n", error.c_str());
    return 1;
  }
  if (o.chart_base.empty()) {
    report(results, o, stdout);
  } else {
    std::string message;
    const bool drawn = write_chart(results, o.chart_base, &message);
    fprintf(drawn ? stdout : stderr, "%s\n", message.c_str());
    // The chart is all that was asked for here, so failing to draw it fails the program, unlike in
    // measure_mode().
    if (!drawn) return 1;
  }
  return 0;
}

// Gathers the subjects, tries each once, registers a benchmark per length and subject, runs them
// all, then turns the samples into rows. `subjects` and `collector` have to outlive the run, as
// the benchmarks and the reporter use them by pointer.
int measure_mode(const Options &o) {
  Results results;
  results.cpu = cpu_brand();
  results.date = utc_now();
  results.mode = o.mode;
  // Five windows take about 0.5 s in full mode and 0.1 s in short mode.
  const TscRate tsc = measure_tsc(5, o.mode == "full" ? 0.1 : 0.02);
  results.tsc_mhz = tsc.mhz;

  printf("Benchmark matrix, %s mode: %s\n", o.mode.c_str(), results.cpu.c_str());
  printf("Timestamp counter: %.1f MHz, measured against CLOCK_MONOTONIC (median of 5 windows)%s\n",
         tsc.mhz, tsc.invariant ? "" : "; CPUID does not promise a constant rate");

  std::vector<std::unique_ptr<Subject>> subjects = open_libraries(o, &results);
  add_libcrypthash(o, &subjects, &results);
  add_peers(&subjects, &results);
  for (const std::string &note : results.notes) printf("  %s\n", note.c_str());
  if (subjects.empty()) {
    fprintf(stderr, "crypthash_matrix: nothing to measure in %s\n", o.lib_dir.c_str());
    return 1;
  }

  g_message.resize(o.lengths.back());
  for (size_t i = 0; i < g_message.size(); ++i) g_message[i] = uint8_t(i);

  // One timed call at 64 KiB (after a warm-up) estimates how long a 100 MB call takes.
  const uint64_t probe = std::min<uint64_t>(65536, g_message.size());
  for (auto &s : subjects) {
    // This untimed call is both warm-up and check: a subject that fails here ends the whole run,
    // before time is spent on measuring.
    if (!prepare(*s) || !call(*s, probe)) {
      fprintf(stderr, "crypthash_matrix: %s failed on a %llu-byte message\n",
              s->head.series().c_str(), (unsigned long long)probe);
      return 1;
    }
    const double t0 = monotonic_seconds();
    call(*s, probe);
    // The max() matters when the only length is 0, where the division would be by zero.
    s->ns_per_byte = (monotonic_seconds() - t0) * 1e9 / double(std::max<uint64_t>(probe, 1));
  }

  Collector collector;
  collector.verbose = o.verbose;
  std::vector<std::string> shortened;  // rows so slow a call that they get 3 repetitions
  double slowest = 0;
  std::vector<std::string> registered;
  // Length is the outer loop, and `registered` keeps this order for the rows even when the
  // benchmarks run interleaved.
  for (uint64_t len : o.lengths) {
    for (auto &s : subjects) {
      Subject *subject = s.get();
      int reps = o.repetitions;
      if (len >= kLongMessage && subject->head.squeeze()) {
        continue;  // the 64 KiB output is lost in a 100 MB message: the 64-byte row says it all
      }
      const double call_seconds = subject->ns_per_byte * double(len) * 1e-9;
      // At 50 ns a byte a 100 MB call takes 5 s; five of them make 25 s, over the limit of 20, so
      // the row gets 3. Rows asked for 3 or fewer are left alone.
      if (call_seconds * reps > 20 && reps > 3) {
        reps = 3;
        shortened.push_back(subject->head.series() + " at " + format_length(len));
        slowest = std::max(slowest, call_seconds);
      }
      // Used both as the key in `pending` and as the benchmark's name; if the two differed,
      // ReportRuns() would drop the samples.
      const std::string name = subject->head.series() + "/" + std::to_string(len);
      collector.pending[name] = {subject, len, reps, {}, {}};
      registered.push_back(name);
      // Producing a long output is work as well, so such a row counts message and output: 64 bytes
      // in and 64 KiB out make 65600.
      const uint64_t counted = len + (subject->head.squeeze() ? kSqueezeBytes : 0);
      // `len` and `counted` are captured by value, since the benchmark runs long after this loop
      // has ended.
      benchmark::RegisterBenchmark(name.c_str(), [subject, len, counted](benchmark::State &state) {
        // Repeated at the start of each run, because interleaving may have placed a row with
        // another kernel just before it.
        if (!prepare(*subject)) {
          state.SkipWithError("libcrypthash refused the kernel");
          return;
        }
        // Read once before and once after the loop, so the counter adds no cost to the single
        // calls.
        const uint64_t t0 = tsc_now();
        for (auto _ : state) {
          if (!call(*subject, len)) {
            state.SkipWithError("the hash call failed");
            break;
          }
          // Makes the compiler treat g_output as read, so the stores to it are not optimized away.
          benchmark::ClobberMemory();
        }
        const double ticks = double(tsc_now() - t0);
        state.counters["tsc_per_call"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
        // An empty message with a short output counts 0 bytes, for which a figure per byte has no
        // meaning.
        if (counted > 0) {
          state.counters["tsc_per_byte"] =
              benchmark::Counter(ticks / double(counted), benchmark::Counter::kAvgIterations);
          state.SetBytesProcessed(int64_t(state.iterations() * counted));
        }
      })->UseRealTime()->Repetitions(reps)->MinTime(o.min_time)->Unit(benchmark::kMicrosecond);
    }
  }
  if (std::find(o.lengths.begin(), o.lengths.end(), kLongMessage) != o.lengths.end()) {
    results.notes.push_back("the 64 KiB-output rows stop below 100 MB, where the output is lost in "
                            "the message");
  }
  if (!shortened.empty()) {
    std::string list;
    for (const std::string &n : shortened) list += (list.empty() ? "" : ", ") + n;
    char note[96];
    // Only the fixed wording goes through the buffer; the list can be long and is appended as a
    // string, so it is not cut off.
    snprintf(note, sizeof note, "3 repetitions (a call takes up to %.0f s) for ", slowest);
    results.notes.push_back(note + list);
    printf("  %s\n", results.notes.back().c_str());
  }

  std::string lengths;
  for (uint64_t len : o.lengths) lengths += (lengths.empty() ? "" : ", ") + format_length(len);
  printf("Measuring %zu subjects at %s: median of %d repetition%s of at least %.3g s each ...\n",
         subjects.size(), lengths.c_str(), o.repetitions, o.repetitions == 1 ? "" : "s",
         o.min_time);
  fflush(stdout);
  const double started = monotonic_seconds();
  // Passing the collector replaces the library's console table, so the samples reach ReportRuns()
  // instead of being printed.
  benchmark::RunSpecifiedBenchmarks(&collector);
  printf("Measured in %.1f s.\n", monotonic_seconds() - started);

  // Rows in the order they were measured: by length, then subject.
  for (const std::string &name : registered) {
    const Collector::Pending &p = collector.pending.at(name);
    if (p.ns.empty()) continue;  // filtered out or failed
    Row r = p.subject->head;
    r.msg_bytes = p.len;
    r.counted_bytes = p.len + (r.squeeze() ? kSqueezeBytes : 0);
    // The samples that arrived, not the number asked for, as failed repetitions add none.
    r.repetitions = int(p.ns.size());
    r.ns_per_call = median(p.ns);
    r.tsc_per_call = median(p.tsc);
    results.rows.push_back(r);
  }

  const bool programs = o.speedtests == "yes" || (o.speedtests == "auto" && o.mode == "full");
  if (programs) {
    for (const product::Program &program : product::programs) run_program(o, program, &results);
  }
  // Comes after the speed-test programs, so their rows are present when the ratios are computed.
  compute_ratios(results);

  // Printed before any file is written, so the figures are on the screen even if the output
  // directory cannot be made.
  report(results, o, stdout);
  for (const std::string &e : collector.errors) fprintf(stderr, "failed: %s\n", e.c_str());

  if (!make_dirs(o.out_dir)) {
    fprintf(stderr, "crypthash_matrix: cannot create %s: %s\n", o.out_dir.c_str(), strerror(errno));
    return 1;
  }
  // The mode is part of the name, so a short run does not overwrite the files of a full one.
  const std::string base = o.out_dir + "/matrix-" + o.mode;
  std::string error;
  if (!write_csv(results, base + ".csv", &error)) {
    fprintf(stderr, "crypthash_matrix: %s\n", error.c_str());
    return 1;
  }
  printf("\nCSV: %s.csv\n", base.c_str());
  if (o.chart) {
    std::string message;
    // The return value is not used: the CSV is already written, and the message says either where
    // the chart is or why there is none.
    write_chart(results, base, &message);
    printf("%s\n", message.c_str());
  }
  return collector.errors.empty() ? 0 : 1;
}

}  // namespace
}  // namespace crypthash::matrix

int main(int argc, char **argv) {
  // Full mode interleaves the repetitions of all rows in random order, so a drift in the
  // machine's speed falls on every subject alike instead of on whichever ran at the time.
  std::vector<char *> args(argv, argv + argc);
  bool full = false, interleave_given = false;
  for (char *a : args) {
    // Answered before benchmark::Initialize(), which would print Google Benchmark's own help and
    // exit.
    if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      crypthash::matrix::usage(stdout);
      return 0;
    }
    full = full || strcmp(a, "--mode=full") == 0;
    // 38 is the length of the flag's name, so a value given by the user in either sense is
    // respected.
    interleave_given = interleave_given || strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
  }
  // A writable array with static lifetime, because argv holds char * and the pointer is kept in
  // `args`.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (full && !interleave_given) args.push_back(interleave);
  // Counted before the null terminator is added; data() is taken after it, since push_back may
  // move the array.
  argc = int(args.size());
  args.push_back(nullptr);
  argv = args.data();
  // Removes the flags it recognizes and lowers argc, leaving parse_options() the matrix's own
  // options.
  benchmark::Initialize(&argc, argv);
  crypthash::matrix::Options options;
  // Status 2 marks bad arguments; 1 is used for failures while measuring or reporting.
  if (!crypthash::matrix::parse_options(argc, argv, &options)) return 2;
  return options.report.empty() ? crypthash::matrix::measure_mode(options)
                                : crypthash::matrix::report_mode(options);
}
