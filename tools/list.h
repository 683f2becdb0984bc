// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash --list and --selftest: the kernels and the libraries, and what this machine runs.
#pragma once

#include <optional>
#include <string>

#include "console.h"
#include "libcrypthash.h"
#include "options.h"
#include "run.h"

namespace crypthash::tool {

// A kernel named by CRYPTHASH_KERNEL that libcrypthash refused, for --list and --selftest.
struct RefusedKernel {
  std::string name;
  int code = CRYPTHASH_OK;  // crypthash_use_kernel's answer
  std::string problem;      // "CRYPTHASH_KERNEL=NAME: why"
};

// Prints the processor level, the kernels of libcrypthash and the libraries: whether this machine
// runs them, the kernel in use and the library -i picks by default.
int list_everything(const Options &opts, const Machine &m,
                    const std::optional<RefusedKernel> &refused, Console &console);

// Runs the self-test of the kernels and the libraries that --list would show; 1 if any failed
// or none passed.
int selftest_everything(const Options &opts, const Machine &machine,
                        const std::optional<RefusedKernel> &refused, Console &console);

}  // namespace crypthash::tool
