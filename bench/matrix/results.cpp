// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "results.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "../../definition/instances.h"

namespace crypthash::matrix {

namespace {

// Turns benchmark rows into a CSV file and back, and prints them as plain-text or Markdown tables.
// A measurement is looked up by subject, message length and output length; the table printers walk
// the series heads and fetch cells through that lookup. Ratios are derived data: reading a CSV
// ends by recomputing them, and rows filled in some other way need compute_ratios before they are
// written or printed. A negative number stands for "not measured" and becomes "-" in a table and
// an empty field in the CSV.
const char *const kColumns[] = {"subject",      "kind",          "instance",     "form",
                                "level",        "msg_bytes",     "out_bytes",    "counted_bytes",
                                "repetitions",  "ns_per_call",   "tsc_per_call", "mb_per_s",
                                "tsc_per_byte", "ratio_sha512",  "ratio_shake256"};
constexpr size_t kColumnCount = sizeof kColumns / sizeof kColumns[0];

// Sort key for the kind column. A kind not named here gets 3 and so comes after the named ones.
int kind_rank(const std::string &kind) {
  if (kind == "library") return 0;
  if (kind == "libcrypthash") return 1;
  if (kind == "program") return 2;
  return 3;
}

// The position in instance::all serves as sort key, so tables follow the order of the definitions.
// An unknown name gets the length of that list and sorts after the known ones.
int instance_rank(const std::string &name) {
  int i = 0;
  for (const Instance *inst : instance::all) {
    if (name == inst->name) return i;
    ++i;
  }
  return i;
}

// Fixed-width figure with about three significant digits.
std::string figure(double v) {
  if (v < 0) return "-";
  char buf[32];
  // The size of the value picks the number of decimals: 123.4 gives "123", 12.34 gives "12.3",
  // 1.234 gives "1.23" and 0.0123 gives "0.012". The choice is made before rounding, so 99.96
  // prints as "100.0".
  if (v >= 100) snprintf(buf, sizeof buf, "%.0f", v);
  else if (v >= 10) snprintf(buf, sizeof buf, "%.1f", v);
  else if (v >= 0.1) snprintf(buf, sizeof buf, "%.2f", v);
  else snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string ratio_text(double v) {
  if (v < 0) return "-";
  char buf[32];
  snprintf(buf, sizeof buf, v >= 0.1 ? "%.2f" : "%.3f", v);
  return buf;
}

// The empty string for a negative value is what parse_double turns back into -1, so "not measured"
// survives a round trip. The format must consume exactly one double.
std::string csv_number(double v, const char *format) {
  if (v < 0) return "";
  char buf[64];
  snprintf(buf, sizeof buf, format, v);
  return buf;
}

bool parse_u64(const std::string &s, uint64_t *v) {
  // The minus sign is refused up front because strtoull accepts one and wraps the result to a huge
  // unsigned value.
  if (s.empty() || s[0] == '-') return false;
  char *end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so a stale value would make
  // a good number look bad.
  errno = 0;
  *v = strtoull(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

// An empty field is "not measured" (-1).
bool parse_double(const std::string &s, double *v) {
  if (s.empty()) {
    *v = -1;
    return true;
  }
  char *end = nullptr;
  *v = strtod(s.c_str(), &end);
  // Requires the whole field to be consumed, so "12x" is refused.
  return *end == '\0';
}

std::vector<std::string> split(const std::string &line, char sep) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) fields.push_back(field);
  // getline yields no field after a final separator: "a,b," gives two fields, and this adds the
  // empty third. A row whose last column, ratio_shake256, is unmeasured ends that way and would
  // otherwise fail the field count in read_csv.
  if (!line.empty() && line.back() == sep) fields.push_back("");
  return fields;
}

const Row *sha512_row(const Results &r, uint64_t msg) { return r.find("SHA-512", msg, 64); }

}  // namespace

// The suffix keeps the squeeze series of a subject apart from its ordinary one in the printed
// tables.
std::string Row::series() const {
  return squeeze() ? subject + " (64 KiB out)" : subject;
}

// Linear scan in which the first match wins if a measurement occurs twice. The result points into
// rows, so it must not be kept across a change to that container; null means there is no such
// measurement.
const Row *Results::find(const std::string &subj, uint64_t msg, uint64_t out) const {
  for (const Row &row : rows) {
    if (row.subject == subj && row.msg_bytes == msg && row.out_bytes == out) return &row;
  }
  return nullptr;
}

// Picks the first row of each subject and output length to represent the series, then sorts these
// by kind and instance. The pointers refer to rows and share its lifetime.
std::vector<const Row *> Results::series_heads() const {
  std::vector<const Row *> heads;
  std::set<std::pair<std::string, uint64_t>> seen;
  for (const Row &row : rows) {
    if (seen.insert({row.subject, row.out_bytes}).second) heads.push_back(&row);
  }
  std::stable_sort(heads.begin(), heads.end(), [](const Row *a, const Row *b) {
    const int ka = kind_rank(a->kind), kb = kind_rank(b->kind);
    if (ka != kb) return ka < kb;
    if (ka == 2) return false;  // peers in the order they were measured
    const int ia = instance_rank(a->instance), ib = instance_rank(b->instance);
    if (ia != ib) return ia < ib;
    if (a->subject != b->subject) return false;
    return a->out_bytes < b->out_bytes;
  });
  return heads;
}

// The set removes duplicates and sorts ascending, which gives the tables their column order.
std::vector<uint64_t> Results::lengths() const {
  std::set<uint64_t> lengths;
  for (const Row &row : rows) lengths.insert(row.msg_bytes);
  return {lengths.begin(), lengths.end()};
}

// A ratio is the reference's time divided by the row's time, so above 1 means faster: 500 ns
// against 2000 ns for SHA-512 gives 4. Where the reference was not measured at that message
// length, the ratio is -1.
void compute_ratios(Results &results) {
  for (Row &row : results.rows) {
    const Row *sha = sha512_row(results, row.msg_bytes);
    row.ratio_sha512 = sha != nullptr ? sha->ns_per_call / row.ns_per_call : -1;
    // Squeeze rows are held against SHAKE256 producing kSqueezeBytes, the others against its
    // 64-byte output, so a long output is not compared with a short one.
    const Row *shake = results.find("SHAKE256", row.msg_bytes, row.squeeze() ? kSqueezeBytes : 64);
    row.ratio_shake256 = shake != nullptr ? shake->ns_per_call / row.ns_per_call : -1;
  }
}

// Returns false with *error set if the file can't be opened or written. Opening truncates an
// existing file.
bool write_csv(const Results &results, const std::string &path, std::string *error) {
  std::ofstream out(path);
  if (!out) {
    *error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  // Metadata goes out as "# key: value" lines, the form read_csv takes apart; the keys must match
  // on both sides.
  out << "# crypthash benchmark matrix\n"
      << "# cpu: " << results.cpu << "\n"
      << "# date: " << results.date << "\n"
      << "# tsc_mhz: " << csv_number(results.tsc_mhz, "%.1f") << "\n"
      << "# mode: " << results.mode << "\n";
  if (!results.automatic_kernel.empty()) out << "# automatic_kernel: " << results.automatic_kernel << "\n";
  for (const std::string &note : results.notes) out << "# note: " << note << "\n";
  for (size_t i = 0; i < kColumnCount; ++i) out << (i ? "," : "") << kColumns[i];
  out << "\n";
  for (const Row &r : results.rows) {
    // The order of these fields must follow kColumns, since the header is printed from that array.
    // Text is written unquoted and read_csv splits at each comma, so the text fields must not
    // contain one. With no counted bytes the throughput field stays empty.
    out << r.subject << ',' << r.kind << ',' << r.instance << ',' << r.form << ',' << r.level
        << ',' << r.msg_bytes << ',' << r.out_bytes << ',' << r.counted_bytes << ','
        << r.repetitions << ',' << csv_number(r.ns_per_call, "%.1f") << ','
        << csv_number(r.tsc_per_call, "%.1f") << ','
        << csv_number(r.counted_bytes ? r.mb_per_s() : -1, "%.3f") << ','
        << csv_number(r.tsc_per_byte(), "%.4f") << ',' << csv_number(r.ratio_sha512, "%.4f")
        << ',' << csv_number(r.ratio_shake256, "%.4f") << "\n";
  }
  // Closing flushes the buffer, so a late failure such as a full disk shows in the stream state
  // tested next.
  out.close();
  if (!out) {
    *error = "writing " + path + " failed";
    return false;
  }
  return true;
}

// Columns are located by header name, so their order is free and extra ones are ignored. If the
// file can't be opened, *results is untouched; after a later error it holds what was read up to
// that point.
bool read_csv(const std::string &path, Results *results, std::string *error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + ": " + strerror(errno);
    return false;
  }
  *results = Results{};
  // Maps a header name to its field index. While it is empty, the header has not been seen yet.
  std::map<std::string, size_t> column;
  std::string line;
  int number = 0;
  // Returns false so that callers can write "return fail(...)". It captures the line counter by
  // reference and thus reports the line being read.
  auto fail = [&](const std::string &what) {
    *error = path + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Splits at the first ": ", so a value may contain another. For "# cpu: X" the colon is at
      // 5, the key is the 3 characters from 2 and the value starts at 7. Comments without ": ",
      // like the title line, are skipped.
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) continue;
      const std::string key = line.substr(2, colon - 2), value = line.substr(colon + 2);
      if (key == "cpu") results->cpu = value;
      else if (key == "date") results->date = value;
      else if (key == "tsc_mhz") results->tsc_mhz = atof(value.c_str());
      else if (key == "mode") results->mode = value;
      else if (key == "automatic_kernel") results->automatic_kernel = value;
      else if (key == "note") results->notes.push_back(value);
      continue;
    }
    const std::vector<std::string> f = split(line, ',');
    if (column.empty()) {
      for (size_t i = 0; i < f.size(); ++i) column[f[i]] = i;
      // The throughput, per-byte and ratio columns are not required, because they are not read
      // back.
      for (const char *name : {"subject", "kind", "instance", "form", "level", "msg_bytes",
                               "out_bytes", "counted_bytes", "repetitions", "ns_per_call",
                               "tsc_per_call"}) {
        if (!column.count(name)) return fail(std::string("no column ") + name);
      }
      continue;
    }
    // A cut-off row is reported here, before the lookups below index into it.
    if (f.size() != column.size()) {
      return fail("expected " + std::to_string(column.size()) + " fields, found " +
                  std::to_string(f.size()));
    }
    Row r;
    // The names looked up from here on were all checked in the header, so operator[] adds no entry
    // and column.size() stays valid for the next row.
    r.subject = f[column["subject"]];
    r.kind = f[column["kind"]];
    r.instance = f[column["instance"]];
    r.form = f[column["form"]];
    r.level = f[column["level"]];
    uint64_t reps = 0;
    if (!parse_u64(f[column["msg_bytes"]], &r.msg_bytes) ||
        !parse_u64(f[column["out_bytes"]], &r.out_bytes) ||
        !parse_u64(f[column["counted_bytes"]], &r.counted_bytes) ||
        !parse_u64(f[column["repetitions"]], &reps) ||
        !parse_double(f[column["ns_per_call"]], &r.ns_per_call) ||
        !parse_double(f[column["tsc_per_call"]], &r.tsc_per_call)) {
      return fail("malformed number");
    }
    // Written as a negation so that NaN is refused as well as zero and the -1 of an empty field;
    // compute_ratios divides by this time.
    if (r.subject.empty() || !(r.ns_per_call > 0)) return fail("a row needs a subject and a time");
    r.repetitions = int(reps);
    results->rows.push_back(r);
  }
  if (column.empty()) return fail("no header line");
  // Has to wait until the rows are all in, since a reference row may come after the rows compared
  // with it.
  compute_ratios(*results);
  return true;
}

// Picks a unit that divides the length exactly, else plain bytes: 1000000 gives "1 MB", 1048576
// gives "1 MiB", 1000 gives "1000 B". A length that is a multiple of both a million and 1048576 is
// shown in MiB.
std::string format_length(uint64_t n) {
  if (n >= 1000000 && n % 1000000 == 0 && n % 1048576 != 0) return std::to_string(n / 1000000) + " MB";
  if (n >= 1048576 && n % 1048576 == 0) return std::to_string(n >> 20) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " B";
}

void print_tables(const Results &results, FILE *out) {
  const std::vector<const Row *> heads = results.series_heads();
  const std::vector<uint64_t> lengths = results.lengths();
  size_t width = 10;
  for (const Row *h : heads) width = std::max(width, h->series().size());

  // Describes what differs between the tables, so one loop can print them all. The lambdas below
  // capture nothing and therefore convert to these function pointers.
  struct Table {
    const char *title;
    std::string (*zero)(const Row &);  // the 0-byte column, where bytes per second mean nothing
    std::string (*cell)(const Row &);
    bool squeeze_rows;  // the 64 KiB-output rows have a table of their own against SHAKE256
  };
  const Table tables[] = {
      {"Throughput in MB/s (10^6 bytes a second); the 0 B column is nanoseconds per call",
       [](const Row &r) { return figure(r.ns_per_call); },
       [](const Row &r) { return figure(r.mb_per_s()); }, true},
      {"TSC ticks per byte; the 0 B column is ticks per call",
       [](const Row &r) { return figure(r.tsc_per_call); },
       [](const Row &r) { return figure(r.tsc_per_byte()); }, true},
      {"Speed relative to SHA-512 on the same message (SHA-512's time per call / this one's)",
       [](const Row &r) { return ratio_text(r.ratio_sha512); },
       [](const Row &r) { return ratio_text(r.ratio_sha512); }, false},
  };
  for (const Table &t : tables) {
    fprintf(out, "\n%s\n%-*s %-6s", t.title, int(width), "", "level");
    for (uint64_t len : lengths) fprintf(out, " %9s", format_length(len).c_str());
    fprintf(out, "\n");
    for (const Row *h : heads) {
      if (h->squeeze() && !t.squeeze_rows) continue;
      fprintf(out, "%-*s %-6s", int(width), h->series().c_str(),
              h->level.empty() ? "-" : h->level.c_str());
      for (uint64_t len : lengths) {
        // A combination that was not measured leaves a blank cell, while a measured row lacking
        // this figure shows "-".
        const Row *r = results.find(h->subject, len, h->out_bytes);
        fprintf(out, " %9s", r == nullptr ? "" : (len == 0 ? t.zero(*r) : t.cell(*r)).c_str());
      }
      fprintf(out, "\n");
    }
  }
  // Squeeze rows against SHAKE256 with the same output: SHA-512 has no such output to compare.
  std::vector<const Row *> squeezes;
  // SHAKE256 itself is left out as the baseline, since its ratio would be 1 throughout.
  for (const Row *h : heads) {
    if (h->squeeze() && h->subject != "SHAKE256") squeezes.push_back(h);
  }
  if (squeezes.empty()) return;
  fprintf(out, "\nWith 64 KiB of output (throughput counts message plus output): speed relative to "
               "SHAKE256 with the same output\n%-*s %-6s", int(width), "", "level");
  for (uint64_t len : lengths) fprintf(out, " %9s", format_length(len).c_str());
  fprintf(out, "\n");
  for (const Row *h : squeezes) {
    fprintf(out, "%-*s %-6s", int(width), h->series().c_str(), h->level.c_str());
    for (uint64_t len : lengths) {
      const Row *r = results.find(h->subject, len, h->out_bytes);
      fprintf(out, " %9s", r == nullptr ? "" : ratio_text(r->ratio_shake256).c_str());
    }
    fprintf(out, "\n");
  }
}

namespace {

// The longest message length any library was measured at.
uint64_t longest_library_length(const Results &results) {
  uint64_t longest = 0;
  for (const Row &r : results.rows) {
    if (r.kind == "library") longest = std::max(longest, r.msg_bytes);
  }
  return longest;
}

// Compares time per call, which is fair because the candidates share one message length. Rows of
// different levels compete, and a tie keeps the earlier row. Null if no library was measured for
// this instance and length.
const Row *fastest_of(const Results &results, const std::string &instance, uint64_t msg) {
  const Row *best = nullptr;
  for (const Row &r : results.rows) {
    if (r.kind != "library" || r.instance != instance || r.msg_bytes != msg || r.squeeze()) continue;
    if (best == nullptr || r.ns_per_call < best->ns_per_call) best = &r;
  }
  return best;
}

}  // namespace

// Shows the winner at two lengths, the longest one measured for a library and 1000 bytes, which
// may be different libraries.
void print_fastest(const Results &results, FILE *out, bool markdown) {
  const uint64_t longest = longest_library_length(results);
  const std::string long_name = format_length(longest);
  if (markdown) {
    fprintf(out, "| instance | fastest at %s | MB/s | x SHA-512 | fastest at 1000 B | MB/s | x SHA-512 |\n"
                 "|---|---|---:|---:|---|---:|---:|\n", long_name.c_str());
  } else {
    fprintf(out, "\nFastest library of each instance, against SHA-512 in the same run:\n");
  }
  int shown = 0;
  for (const Instance *inst : instance::all) {
    const Row *l = fastest_of(results, inst->name, longest);
    const Row *s = fastest_of(results, inst->name, 1000);
    // An instance is dropped when it has neither length; with just one of them, the other half is
    // filled with "-".
    if (l == nullptr && s == nullptr) continue;
    ++shown;
    auto cols = [](const Row *r) {
      return r == nullptr ? std::vector<std::string>{"-", "-", "-"}
                          : std::vector<std::string>{r->subject, figure(r->mb_per_s()),
                                                     ratio_text(r->ratio_sha512)};
    };
    const std::vector<std::string> a = cols(l), b = cols(s);
    if (markdown) {
      fprintf(out, "| %s | %s | %s | %s | %s | %s | %s |\n", inst->name, a[0].c_str(), a[1].c_str(),
              a[2].c_str(), b[0].c_str(), b[1].c_str(), b[2].c_str());
    } else {
      fprintf(out, "  %-12s %s: %-22s %8s MB/s %6s x SHA-512   1000 B: %-22s %8s MB/s %6s x\n",
              inst->name, long_name.c_str(), a[0].c_str(), a[1].c_str(), a[2].c_str(),
              b[0].c_str(), b[1].c_str(), b[2].c_str());
    }
  }
  if (shown == 0) fprintf(out, markdown ? "| - | no library measured | | | | | |\n" : "  no library measured\n");
}

void print_markdown_table(const Results &results, FILE *out) {
  const uint64_t longest = longest_library_length(results);
  const std::string long_name = format_length(longest);
  // Rows may differ in their repetition count, so the caption gives the maximum as "up to".
  int reps = 0;
  for (const Row &r : results.rows) reps = std::max(reps, r.repetitions);
  fprintf(out, "Measured on %s, %s UTC (TSC %.0f MHz), %s mode, median of up to %d "
               "repetitions:\n\n", results.cpu.c_str(), results.date.c_str(), results.tsc_mhz,
          results.mode.c_str(), reps);
  fprintf(out, "| library or peer | level | %s MB/s | %s TSC/B | %s x SHA-512 | 1000 B MB/s | "
               "1000 B TSC/B | 1000 B x SHA-512 |\n|---|---|---:|---:|---:|---:|---:|---:|\n",
          long_name.c_str(), long_name.c_str(), long_name.c_str());
  // One line per series, joining its rows at the two chosen lengths. A length the series was not
  // measured at shows "-" in its three cells.
  for (const Row *h : results.series_heads()) {
    if (h->squeeze()) continue;
    const Row *l = results.find(h->subject, longest, h->out_bytes);
    const Row *s = results.find(h->subject, 1000, h->out_bytes);
    // Selects the figure by number: 0 for MB/s, 1 for ticks per byte, anything else for the
    // SHA-512 ratio.
    auto col = [](const Row *r, int which) {
      if (r == nullptr) return std::string("-");
      return which == 0 ? figure(r->mb_per_s())
                        : which == 1 ? figure(r->tsc_per_byte()) : ratio_text(r->ratio_sha512);
    };
    std::string name = h->subject;
    if (h->kind == "peer") name += " (OpenSSL)";
    if (h->kind == "program") name += " (speed-test program)";
    fprintf(out, "| %s | %s | %s | %s | %s | %s | %s | %s |\n", name.c_str(),
            h->level.empty() ? "-" : h->level.c_str(), col(l, 0).c_str(), col(l, 1).c_str(),
            col(l, 2).c_str(), col(s, 0).c_str(), col(s, 1).c_str(), col(s, 2).c_str());
  }
  fprintf(out, "\nExtendable output with a 512-bit digest here; SHAKE256 with the same output. "
               "The 64 KiB-output (squeeze) rows and every other length are in the CSV.\n");
  if (!results.notes.empty()) fprintf(out, "\nIn this run:\n\n");
  for (const std::string &note : results.notes) fprintf(out, "- %s\n", note.c_str());
}

}  // namespace crypthash::matrix
