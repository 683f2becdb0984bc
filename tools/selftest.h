// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// --selftest: every kernel of libcrypthash and every library this machine can run, on the known
// answers and on random messages against the reference library of the instance.
#pragma once

#include <stdio.h>

#include <optional>
#include <string>
#include <vector>

#include "library_table.h"

namespace crypthash::tool {

struct SelftestCounts {
  int passed = 0;
  int failed = 0;
  int skipped = 0;
};

// Prints one line per kernel of libcrypthash and per library to `out` and returns the counts.
// Each kernel is forced in turn (the one in use before is restored) and runs every instance's
// known answers and random messages, one-shot and streamed in pieces of every size around the
// block edges, against the instances' reference libraries. `highest` is the highest level
// allowed to run and `reason` completes "needs X, which ..." for the libraries above it.
SelftestCounts run_selftest(const std::vector<const LibraryInfo *> &libraries,
                            const std::vector<std::string> &kernels,
                            const std::string &directory, std::optional<Level> highest,
                            const std::string &reason, FILE *out);

}  // namespace crypthash::tool
