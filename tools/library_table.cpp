// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "library_table.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "../product/product_table.h"
#include "executable_path.h"
#include "tool_instances.h"

#ifndef CRYPTHASH_LIBDIR_FROM_BINDIR
#error "CRYPTHASH_LIBDIR_FROM_BINDIR must give the installed library directory from the tool's"
#endif
#ifndef CRYPTHASH_BUILD_LIBDIR_FROM_BINDIR
#error "CRYPTHASH_BUILD_LIBDIR_FROM_BINDIR must give the build tree's library directory"
#endif

namespace crypthash::tool {

// Built once, on first use, and unchanged afterwards, so pointers to its entries stay valid for
// the whole run. Choices point into it, and callers compare those pointers to recognise a library.
const std::vector<LibraryInfo> &built_libraries() {
  static const std::vector<LibraryInfo> table = [] {
    std::vector<LibraryInfo> libraries;
    for (const product::Library &e : product::libraries) {
      libraries.push_back({e.name, e.instance, e.form, e.level});
    }
    return libraries;
  }();
  return table;
}

// Only the name asked for is lowered, and only in A to Z, whatever the locale; the table's names
// must therefore be in lower case to be found. The sizes are compared first because std::equal
// takes its length from `name` and would otherwise run past the end of a shorter table name.
const Instance *find_instance(const std::string &name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const Instance *instance : kInstances) {
    const std::string_view canonical = instance->name;
    if (name.size() == canonical.size() &&
        std::equal(name.begin(), name.end(), canonical.begin(),
                   [&](char a, char b) { return lower(a) == b; })) {
      return instance;
    }
  }
  return nullptr;
}

namespace {

// Keeps the order of forms_by_preference(). A preference of 0 means the form has no place in the
// default choice, so it is left out when `preferred_only` is set.
std::vector<std::string> forms_in_order(bool preferred_only) {
  std::vector<std::string> forms;
  for (const product::Library *first : product::forms_by_preference()) {
    if (first->preference > 0 || !preferred_only) forms.emplace_back(first->form);
  }
  return forms;
}

}  // namespace

const std::vector<std::string> &form_preference() {
  static const std::vector<std::string> order = forms_in_order(true);
  return order;
}

const std::vector<std::string> &built_forms() {
  static const std::vector<std::string> forms = forms_in_order(false);
  return forms;
}

// The instance is matched by address, so it must be the same object the entries point to, not a
// copy. The library returned points into `libraries`, which has to outlive the Choice.
Choice choose_library(const std::vector<LibraryInfo> &libraries, const Instance &instance,
                      const std::string &form, std::optional<Level> highest,
                      const std::string &highest_reason,
                      const std::function<bool(const LibraryInfo &)> &present,
                      const std::string &directory) {
  std::vector<const LibraryInfo *> own;
  for (const LibraryInfo &library : libraries) {
    if (library.instance == &instance) own.push_back(&library);
  }
  std::string built;
  // Gathers the forms for the messages, such as "ref, opt", or "none" when the instance has no
  // library at all.
  for (const LibraryInfo *library : own) built += (built.empty() ? "" : ", ") + library->form;
  if (built.empty()) built = "none";

  Choice choice;
  // A form asked for by name is never replaced by another. The checks go from built to runnable to
  // present, so the message names the first obstacle.
  if (!form.empty()) {
    const auto it = std::find_if(own.begin(), own.end(),
                                 [&](const LibraryInfo *library) { return library->form == form; });
    if (it == own.end()) {
      choice.error = std::string("this build has no ") + form + " library of " + instance.name +
                     " (built: " + built + ")";
    } else if (!can_run((*it)->level, highest)) {
      choice.error = (*it)->file_name() + " needs " + level_title((*it)->level) + ", which " +
                     highest_reason;
    } else if (!present(**it)) {
      choice.error = (*it)->file_name() + " is not installed in " + directory;
    } else {
      choice.library = *it;
    }
    return choice;
  }

  // The preference is the outer loop, so the order of `libraries` does not decide between forms:
  // with a preference of fast before opt, fast wins even if opt is listed first. A library that is
  // too demanding or absent is passed over, and the next form gets its turn. `present` comes last
  // in the test, so it is not called for libraries that are ruled out already.
  for (const std::string &preferred : form_preference()) {
    for (const LibraryInfo *library : own) {
      if (library->form == preferred && can_run(library->level, highest) && present(*library)) {
        choice.library = library;
        return choice;
      }
    }
  }
  choice.error = std::string("no library of ") + instance.name +
                 " that this processor can run is installed in " + directory + " (built: " +
                 built + ")";
  return choice;
}

bool is_present(const std::string &directory, const LibraryInfo &library) {
  // Without this test an empty directory would turn into a path in the root directory,
  // "/lib<name>.so".
  if (directory.empty()) return false;
  struct stat st;
  const std::string path = directory + "/" + library.file_name();
  // stat() follows symbolic links, so a link to a regular file counts as present, while a dangling
  // link or a directory does not.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string library_directory(std::vector<std::string> *candidates) {
  const std::string exe_dir = executable_directory();
  // When the executable's directory is unknown, `candidates` is left as the caller passed it.
  if (exe_dir.empty()) return "";
  std::vector<std::string> dirs;
  for (const char *relative : {CRYPTHASH_LIBDIR_FROM_BINDIR, CRYPTHASH_BUILD_LIBDIR_FROM_BINDIR}) {
    // An absolute setting is used as it stands; a relative one is joined to the executable's
    // directory, so /usr/bin with ../lib gives /usr/lib. The normalising works on the text alone,
    // so the directory need not exist.
    const std::string dir =
        relative[0] == '/' ? relative
                           : (std::filesystem::path(exe_dir) / relative).lexically_normal().string();
    // Both settings may lead to the same directory, which is then searched and reported once.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  if (candidates != nullptr) *candidates = dirs;
  // The first directory holding any library of the list serves all of them, so libraries of
  // one run never come from two trees.
  for (const std::string &dir : dirs) {
    for (const LibraryInfo &library : built_libraries()) {
      if (!is_present(dir, library)) continue;
      char resolved[PATH_MAX];
      // Links in the path are resolved for the result; if that fails, the directory is still
      // usable under the name it was found by.
      return realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
    }
  }
  return "";
}

}  // namespace crypthash::tool
