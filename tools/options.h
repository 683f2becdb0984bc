// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The command line of crypthash: the options, the help text, and which options go together.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "../definition/instances.h"
#include "console.h"
#include "library_table.h"

namespace crypthash::tool {

// Output lengths -l accepts: whole bytes; the one-shot libraries take an int.
inline constexpr uint64_t kMaxBits = UINT64_MAX - 7;
inline constexpr uint64_t kMaxLibraryBits = 2147483640;

// What --check prints besides the failures: quiet drops the OK lines, status everything, warn
// adds a line per improperly formatted line. The last of the three given wins, as in sha512sum.
enum class Verbosity { normal, quiet, status, warn };

struct Options {
  const Instance *instance = &instance::fsponge768;
  bool algorithm_given = false;
  std::string form;    // -i; empty: libcrypthash
  std::optional<std::string> kernel;  // --kernel (given empty is refused, as the library does)
  uint64_t bits = 0;   // the output length; set after parsing
  bool length_given = false;
  unsigned jobs = 1;
  bool tag = false, zero = false, raw = false, check = false;
  bool binary = false;  // -b: plain lines mark the name with '*' (files are read alike anyway)
  Verbosity verbosity = Verbosity::normal;
  bool strict = false, ignore_missing = false;
  bool list = false, selftest = false, help = false, version = false;
  std::optional<Level> max_level;
  std::optional<std::string> hmac;  // --hmac: the key file
  std::vector<std::string> files;
};

// Reads the command line into `opts`; false, with the message printed, if it is wrong.
bool parse_options(int argc, char **argv, Options &opts, Console &console);

// The help text.
std::string usage();

// Prints the message and the pointer to --help; returns false.
bool usage_error(Console &console, const std::string &message);

// "a, b, c" with `last` (" or ", " and ", ...) before the last word.
std::string join(const std::vector<std::string> &words, const char *last);
// The kernels of libcrypthash, and the instances of extendable output.
std::vector<std::string> kernel_names();
std::vector<std::string> extendable_names();

}  // namespace crypthash::tool
