// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash --list and --selftest.
#include "list.h"

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "library_table.h"
#include "quoting.h"
#include "selftest.h"

namespace crypthash::tool {
namespace {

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
  if (opts.kernel) return {*opts.kernel};
  return opts.form.empty() ? kernel_names() : std::vector<std::string>{};
}

std::string processor_line(const Machine &m) {
  std::string line = "processor level: ";
  line += m.processor ? level_name(*m.processor)
                      : std::string("none (below ") + level_name(cpu::kBaseLevel) + ")";
  if (m.highest != m.processor && m.highest) {
    line += std::string(", limited to ") + level_name(*m.highest) + " by --max-level";
  }
  return line + "\n";
}

// Rows of cells in columns as wide as their widest cell, two spaces apart.
std::string table(const std::vector<std::vector<std::string>> &rows) {
  std::vector<size_t> widths;
  for (const auto &row : rows) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string text;
  for (const auto &row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 < row.size()) line.resize(line.size() + widths[i] - row[i].size() + 2, ' ');
    }
    text += line + "\n";
  }
  return text;
}

// A row of the kernel table; the kernel that CRYPTHASH_KERNEL names in vain says why it is not
// in use.
std::vector<std::string> kernel_row(const std::string &kernel, bool runs, bool in_use,
                                    const std::optional<RefusedKernel> &refused) {
  std::string used = in_use ? "yes" : "no";
  if (refused && refused->name == kernel) {
    used += std::string(" (CRYPTHASH_KERNEL names it: ") + crypthash_strerror(refused->code) + ")";
  }
  return {kernel, runs ? "yes" : "no", used};
}

}  // namespace

int list_everything(const Options &opts, const Machine &m,
                    const std::optional<RefusedKernel> &refused, Console &console) {
  console.out(processor_line(m));
  console.out(std::string("libcrypthash ") + crypthash_version() + ", kernel in use: " +
              crypthash_kernel() + "\n");
  std::vector<std::vector<std::string>> kernel_rows = {{"kernel", "runs here", "in use"}};
  const std::vector<std::string> kernels = selected_kernels(opts);
  for (const std::string &k : kernels) {
    kernel_rows.push_back(
        kernel_row(k, crypthash_kernel_supported(k.c_str()), k == crypthash_kernel(), refused));
  }
  // A name this build lacks still gets its row, so that the table says why it is not in use.
  if (refused && opts.form.empty() &&
      std::find(kernels.begin(), kernels.end(), refused->name) == kernels.end()) {
    const std::string shown = quote_name(refused->name);
    kernel_rows.push_back(kernel_row(shown, false, false, RefusedKernel{shown, refused->code, ""}));
  }
  console.out(table(kernel_rows));
  console.out(m.directory.empty() ? "library directory: none found (looked in " + looked_in(m) + ")\n"
                                  : "library directory: " + m.directory + "\n");
  std::vector<std::vector<std::string>> library_rows = {
      {"library", "instance", "form", "level", "runs here", "present", "default"}};
  for (const LibraryInfo *library : selected_libraries(opts)) {
    const auto present = [&](const LibraryInfo &l) { return is_present(m.directory, l); };
    const Choice fastest =
        choose_library(built_libraries(), *library->instance, "", m.highest, m.reason, present,
                       m.directory);
    library_rows.push_back({library->file_name(), library->instance->name, library->form,
                            level_name(library->level),
                            can_run(library->level, m.highest) ? "yes" : "no",
                            present(*library) ? "yes" : "no",
                            fastest.library == library ? "yes" : "no"});
  }
  console.out(table(library_rows));
  // The instances as libcrypthash tells them: output, block and, for a tree, its chunk.
  console.out("instances of libcrypthash (a tree hashes one FILE on the threads of -j):\n");
  std::vector<std::vector<std::string>> instance_rows = {{"instance", "output", "block", "chunk"}};
  for (int i = 0; const char *name = crypthash_instance_name(static_cast<crypthash_instance>(i)); ++i) {
    const auto id = static_cast<crypthash_instance>(i);
    if (opts.algorithm_given && opts.instance->name != std::string(name)) continue;
    const size_t chunk = crypthash_tree_chunk_size(id);
    instance_rows.push_back(
        {name,
         crypthash_extendable(id) ? "any, " + std::to_string(8 * crypthash_default_output_size(id)) +
                                        " bits by default"
                                  : std::to_string(8 * crypthash_digest_size(id)) + " bits",
         std::to_string(crypthash_block_size(id)) + " bytes",
         chunk != 0 ? std::to_string(chunk) + " bytes" : "-"});
  }
  console.out(table(instance_rows));
  return 0;
}

int selftest_everything(const Options &opts, const Machine &machine,
                        const std::optional<RefusedKernel> &refused, Console &console) {
  // Every kernel is forced in turn anyway; the one asked for that cannot be is named first.
  if (refused) console.out(refused->problem + "; it is not tested\n");
  fflush(stdout);
  const SelftestCounts counts =
      run_selftest(selected_libraries(opts), selected_kernels(opts), machine.directory,
                   machine.highest, machine.reason, stdout);
  return counts.failed > 0 || counts.passed == 0 ? 1 : 0;
}

}  // namespace crypthash::tool
