// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The libraries of this build, which one serves a request, and where they are on disk.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../platform/cpu_level.h"
#include "../definition/instances.h"

namespace crypthash::tool {

using cpu::can_run;
using cpu::Level;
using cpu::level_name;
using cpu::level_title;
using cpu::parse_level;

struct LibraryInfo {
  std::string name;  // lib<name>.so
  const Instance *instance;
  std::string form;  // ref, opt, fast, vec, unrolled, ...
  Level level;       // the processor level it is built for

  std::string file_name() const { return "lib" + name + ".so"; }
};

// Every deliverable library of this build, from the list CMake generates.
const std::vector<LibraryInfo> &built_libraries();

// The instance of that name, in any case ("SPONGE512" too); null if there is none.
const Instance *find_instance(const std::string &name);

// The forms of the deliverable libraries that have a place in the default choice, in the
// order of the product table's PREFERENCE (fastest first). The default choice for an instance
// is the first of these that is built, runnable here and installed; a form without a place is
// only ever used when asked for by name.
const std::vector<std::string> &form_preference();
// Every form of the deliverable libraries: those of form_preference(), then the others.
const std::vector<std::string> &built_forms();

// What serves a request for `instance` in `form` (empty: the fastest), given the highest level
// that may run and which libraries are in `directory` (named in the messages). On failure
// `library` is null and `error` says why.
struct Choice {
  const LibraryInfo *library = nullptr;
  std::string error;
};
Choice choose_library(const std::vector<LibraryInfo> &libraries, const Instance &instance,
                      const std::string &form, std::optional<Level> highest,
                      const std::string &highest_reason,
                      const std::function<bool(const LibraryInfo &)> &present,
                      const std::string &directory);

// The directory the libraries are loaded from: the install location relative to the
// executable, or the build tree's library directory beside the executable's. `candidates`
// receives every directory looked at; the result is empty if none holds a library of the list.
std::string library_directory(std::vector<std::string> *candidates = nullptr);

bool is_present(const std::string &directory, const LibraryInfo &library);

}  // namespace crypthash::tool
