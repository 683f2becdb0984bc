// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The measurements of one matrix run as rows, and what is made from them: the CSV file, the
// console tables, the markdown table, the chart and the speed goals.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace crypthash::matrix {

// Extendable-output rows come in two output lengths: the 64-byte digest and this squeeze length.
inline constexpr uint64_t kSqueezeBytes = 65536;
inline constexpr uint64_t kLongMessage = 100000000;

// One subject at one message length: the median of its repetitions.
struct Row {
  std::string subject;   // libsponge384_ref, SHA-512, speedtest_fsponge768, ...
  std::string kind;      // library, libcrypthash, peer or program
  std::string instance;  // the family instance; empty for peers
  std::string form;      // ref, opt, fast, vec, unrolled, ...; libcrypthash's kernel; openssl; speedtest
  std::string level;     // sse2, avx, avx2, avx512; empty for peers and libcrypthash
  uint64_t msg_bytes = 0;
  uint64_t out_bytes = 0;
  // Bytes the throughput counts: the message, plus the output on the squeeze rows.
  uint64_t counted_bytes = 0;
  int repetitions = 0;
  double ns_per_call = 0;
  double tsc_per_call = -1;  // negative when not measured (the speed-test programs)

  // Filled by compute_ratios: SHA-512's time per call on the same message over this row's, and
  // the same against SHAKE256 with this row's output length (the 64-byte one for fixed output).
  double ratio_sha512 = -1;
  double ratio_shake256 = -1;

  double mb_per_s() const { return counted_bytes == 0 ? 0 : counted_bytes * 1e3 / ns_per_call; }
  double tsc_per_byte() const {
    return counted_bytes == 0 || tsc_per_call < 0 ? -1 : tsc_per_call / counted_bytes;
  }
  bool squeeze() const { return out_bytes == kSqueezeBytes; }
  // The subject with its output length where that tells two series apart.
  std::string series() const;
};

struct Results {
  std::string cpu;
  std::string date;  // UTC, YYYY-MM-DD HH:MM
  double tsc_mhz = 0;
  std::string mode;
  std::string automatic_kernel;    // libcrypthash's own choice on this machine; empty if not run
  std::vector<std::string> notes;  // skipped libraries and shortened rows, said once
  std::vector<Row> rows;

  const Row *find(const std::string &subject, uint64_t msg_bytes, uint64_t out_bytes) const;
  // Distinct series in table order: libraries by instance, then programs, then peers.
  std::vector<const Row *> series_heads() const;
  std::vector<uint64_t> lengths() const;
};

void compute_ratios(Results &results);

bool write_csv(const Results &results, const std::string &path, std::string *error);
bool read_csv(const std::string &path, Results *results, std::string *error);

std::string format_length(uint64_t bytes);  // 1000 B, 16 KiB, 1 MiB, 100 MB

// The three pivot tables (MB/s, TSC ticks per byte, ratio to SHA-512) by message length.
void print_tables(const Results &results, FILE *out);
// The fastest library of each instance against SHA-512, at the longest message and at 1000 B.
void print_fastest(const Results &results, FILE *out, bool markdown);
// The long-message and 1000-byte figures of every library and peer, as a markdown table.
void print_markdown_table(const Results &results, FILE *out);
// Each speed goal whose subject was measured, as met or missed with the measured ratio.
void print_goals(const Results &results, FILE *out, bool markdown);

// One line per instance: libcrypthash's automatic kernel as a speed ratio to SHA-512 and to
// BLAKE2b-512, at the longest message and at 1000 B.
void print_headlines(const Results &results, FILE *out);

// Writes <base>.svg and <base>.png (throughput against message length, one panel per
// instance, peers in every panel) through gnuplot. Returns false with a message on failure.
bool write_chart(const Results &results, const std::string &base, std::string *message);

}  // namespace crypthash::matrix
