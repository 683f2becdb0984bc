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
  line += m.processor ? level_name(*m.processor) : "none (no SSE2)";
  if (m.highest != m.processor && m.highest) {
    line += std::string(", limited to ") + level_name(*m.highest) + " by --max-level";
  }
  return line + "\n";
}

// `text` and at least one space, `width` characters in all.
std::string padded(std::string text, size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// A row of the kernel table; the kernel that CRYPTHASH_KERNEL names in vain says why it is not
// in use.
std::string kernel_row(const std::string &kernel, bool runs, bool in_use,
                       const std::optional<RefusedKernel> &refused) {
  std::string row = padded(kernel, 23) + padded(runs ? "yes" : "no", 11) + (in_use ? "yes" : "no");
  if (refused && refused->name == kernel) {
    row += std::string(" (CRYPTHASH_KERNEL names it: ") + crypthash_strerror(refused->code) + ")";
  }
  return row + "\n";
}

}  // namespace

int list_everything(const Options &opts, const Machine &m,
                    const std::optional<RefusedKernel> &refused, Console &console) {
  console.out(processor_line(m));
  char row[256];
  console.out(std::string("libcrypthash ") + crypthash_version() + ", kernel in use: " +
              crypthash_kernel() + "\n");
  console.out(padded("kernel", 23) + padded("runs here", 11) + "in use\n");
  const std::vector<std::string> kernels = selected_kernels(opts);
  for (const std::string &k : kernels) {
    console.out(kernel_row(k, crypthash_kernel_supported(k.c_str()), k == crypthash_kernel(), refused));
  }
  // A name this build lacks still gets its row, so that the table says why it is not in use.
  if (refused && opts.form.empty() &&
      std::find(kernels.begin(), kernels.end(), refused->name) == kernels.end()) {
    const std::string shown = quote_name(refused->name);
    console.out(kernel_row(shown, false, false, RefusedKernel{shown, refused->code, ""}));
  }
  console.out(m.directory.empty() ? "library directory: none found (looked in " + looked_in(m) + ")\n"
                                  : "library directory: " + m.directory + "\n");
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
