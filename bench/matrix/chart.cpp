// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The chart: throughput against message length on log scales, one panel per instance with the
// OpenSSL peers in every panel, drawn by gnuplot from a data file this writes beside it; and the
// headline lines under the console tables (libcrypthash's automatic kernel against the peers).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../definition/instances.h"
#include "../../product/product_table.h"
#include "results.h"

namespace crypthash::matrix {

namespace {

// Inside single quotes the shell interprets nothing, but a single quote cannot be escaped there.
// Each one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// gnuplot reads backslash escapes in double-quoted strings, so quotes and backslashes each get a
// backslash in front.
std::string gp_string(const std::string &s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

// A colour per form, so a form looks the same in every panel: by the form's place in the
// product table's order of preference (the forms without one after them), the speed-test
// programs in a colour of their own.
std::string form_colour(const std::string &form) {
  static const char *const palette[] = {"#d62728", "#1f77b4", "#2ca02c", "#8c564b", "#7f7f7f",
                                        "#ff7f0e", "#17becf", "#bcbd22"};
  if (form == "speedtest") return "#9467bd";
  const std::vector<const product::Library *> forms = product::forms_by_preference();
  for (size_t i = 0; i < forms.size(); ++i) {
    // Colours repeat once the palette runs out: with eight entries, the ninth form gets the first
    // colour again.
    if (form == forms[i]->form) return palette[i % std::size(palette)];
  }
  return "#444444";
}

// Fixed by name, so a peer keeps its colour in each panel; a name not in the table gets grey.
std::string peer_colour(const std::string &peer) {
  static const std::map<std::string, std::string> colours = {
      {"SHA-512", "#000000"},  {"BLAKE2b-512", "#e377c2"}, {"SHA3-256", "#bcbd22"},
      {"SHA3-512", "#17becf"}, {"SHAKE256", "#aa8800"}};
  auto it = colours.find(peer);
  return it != colours.end() ? it->second : "#444444";
}

// libcrypthash: the kernel the library chooses on this machine bold, the others faint, so that
// the automatic choice stands out and the others show what it was chosen over.
constexpr const char *kAutomaticColour = "#6a0dad";
constexpr const char *kOtherKernelColour = "#b9a6cf";

// The speed of a row over that of `peer` on the same message (its 64-byte output), or a negative
// number where either was not measured.
double speed_ratio(const Results &results, const Row &row, const std::string &peer) {
  const Row *p = results.find(peer, row.msg_bytes, 64);
  if (p == nullptr || p->ns_per_call <= 0 || row.ns_per_call <= 0) return -1;
  return p->ns_per_call / row.ns_per_call;
}

}  // namespace

bool write_chart(const Results &results, const std::string &base, std::string *message) {
  if (system("command -v gnuplot >/dev/null 2>&1") != 0) {
    *message = "gnuplot is not installed, so no chart was drawn; install it with "
               "`sudo apt-get install gnuplot-nox` (or `scripts/setup.sh gnuplot-nox`), then "
               "`scripts/bench-matrix.sh chart " + base + ".csv` draws it from the CSV";
    return false;
  }

  // One data block per series, message lengths above zero (a log axis has no 0).
  const std::vector<const Row *> heads = results.series_heads();
  std::ofstream dat(base + ".dat");
  std::vector<const Row *> series;
  for (const Row *h : heads) {
    bool any = false;
    for (uint64_t len : results.lengths()) {
      const Row *r = results.find(h->subject, len, h->out_bytes);
      if (r == nullptr || len == 0) continue;
      if (!any) dat << "# " << h->series() << "\n";
      any = true;
      dat << len << ' ' << r->mb_per_s() << "\n";
    }
    if (any) {
      dat << "\n\n";
      series.push_back(h);
    }
  }
  dat.close();
  if (!dat) {
    *message = "cannot write " + base + ".dat";
    return false;
  }

  std::ofstream gp(base + ".gp");
  gp << "# Drawn by the benchmark matrix; gnuplot " << base << ".gp redraws it.\n"
     << "set logscale xy\n"
     << "set grid xtics ytics mytics lc rgb '#dddddd'\n"
     << "set xtics ('16' 16, '64' 64, '256' 256, '1000' 1000, '4 Ki' 4096, '16 Ki' 16384, "
        "'1 Mi' 1048576, '100 M' 100000000)\n"
     << "set xlabel 'message length (bytes)'\n"
     << "set ylabel 'MB/s (million bytes a second)'\n"
     << "set key outside right top font ',8' spacing 0.9\n"
     << "set rmargin 30\n"
     << "set datafile commentschars '#'\n";
  const std::string title = "crypthash: throughput by message length (" + results.cpu + ", " +
                            results.date + " UTC, " + results.mode + " mode)";
  // Two panels a row, one per instance.
  const size_t rows = (std::size(instance::all) + 1) / 2;
  const std::string size = "size 1500," + std::to_string(500 * rows);
  for (const std::string &terminal : {"svg " + size + " dynamic noenhanced font 'Sans,11' background '#ffffff'",
                                     "pngcairo " + size + " noenhanced font 'Sans,10'"}) {
    const bool svg = terminal.compare(0, 3, "svg") == 0;
    gp << "\nset terminal " << terminal << "\nset output " << gp_string(base + (svg ? ".svg" : ".png"))
       << "\nset multiplot layout " << rows << ",2 title " << gp_string(title) << " font ',12'\n";
    for (const Instance *inst : instance::all) {
      std::vector<std::string> plots;
      for (size_t i = 0; i < series.size(); ++i) {
        const Row *s = series[i];
        const bool peer = s->kind == "peer";
        if (!peer && s->instance != inst->name) continue;
        if (peer && s->squeeze() && inst->mode != Mode::extendable) continue;
        const bool kernel = s->kind == "libcrypthash";
        const bool automatic = kernel && s->form == results.automatic_kernel;
        std::string p = "'" + base + ".dat' index " + std::to_string(i) + " using 1:2 with linespoints";
        const std::string colour = peer ? peer_colour(s->subject)
                                   : kernel ? (automatic ? kAutomaticColour : kOtherKernelColour)
                                            : form_colour(s->form);
        p += " lc rgb '" + colour + "'";
        p += peer ? " lw 1.5 pt 1 ps 0.6" : automatic ? " lw 4 pt 7 ps 0.8" : kernel ? " lw 1 pt 6 ps 0.4" : " lw 2 pt 7 ps 0.6";
        if (peer || s->squeeze()) p += s->squeeze() ? " dt 3" : " dt 2";
        p += " title " + gp_string(s->series() + (automatic ? " (automatic)" : ""));
        plots.push_back(p);
      }
      gp << "set title " << gp_string(inst->name) << "\n";
      if (plots.empty()) {
        gp << "unset key\nset label 1 'no library of this instance was measured' at graph 0.2, graph 0.5\n"
           << "plot [16:1e8] [1:1000] 1/0 notitle\nunset label 1\nset key\n";
        continue;
      }
      gp << "plot ";
      for (size_t i = 0; i < plots.size(); ++i) gp << (i ? ", \\\n     " : "") << plots[i];
      gp << "\n";
    }
    gp << "unset multiplot\n";
  }
  gp.close();
  if (!gp) {
    *message = "cannot write " + base + ".gp";
    return false;
  }
  const std::string command = "gnuplot " + shell_quote(base + ".gp");
  if (system(command.c_str()) != 0) {
    *message = "gnuplot failed on " + base + ".gp";
    return false;
  }
  *message = "chart: " + base + ".svg and " + base + ".png";
  return true;
}

void print_headlines(const Results &results, FILE *out) {
  if (results.automatic_kernel.empty()) return;
  bool first = true;
  for (const Instance *inst : instance::all) {
    const std::string subject =
        std::string("libcrypthash_") + inst->name + "_" + results.automatic_kernel;
    std::string line;
    const std::vector<uint64_t> lengths = results.lengths();
    for (auto it = lengths.rbegin(); it != lengths.rend(); ++it) {
      const uint64_t len = *it;
      // The longest message, and 1000 B where it was measured.
      if (!(it == lengths.rbegin() || len == 1000)) continue;
      const Row *row = results.find(subject, len, inst->fixed_output() ? inst->digest : 64);
      if (row == nullptr) continue;
      const double sha = speed_ratio(results, *row, "SHA-512");
      const double blake = speed_ratio(results, *row, "BLAKE2b-512");
      if (sha < 0 && blake < 0) continue;
      char part[160];
      snprintf(part, sizeof part, "%s%s: %.2fx SHA-512, %.2fx BLAKE2b-512", line.empty() ? "" : "; ",
               format_length(len).c_str(), sha, blake);
      line += part;
    }
    if (line.empty()) continue;
    if (first) {
      fprintf(out, "\nlibcrypthash, automatic kernel %s, speed against the peers:\n",
              results.automatic_kernel.c_str());
      first = false;
    }
    fprintf(out, "  %-12s %s\n", inst->name, line.c_str());
  }
  if (!first) fprintf(out, "\n");
}

}  // namespace crypthash::matrix
