// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "executable_path.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace crypthash::tool {

namespace {

// The canonical path of an existing regular file, or empty.
std::string canonical_file(const std::string &path) {
  char resolved[PATH_MAX];
  struct stat st;
  // realpath makes the path absolute and follows its links, and fails if the file doesn't exist,
  // so one call covers both the check and the result.
  if (path.empty() || realpath(path.c_str(), resolved) == nullptr) return "";
  if (stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return resolved;
}

}  // namespace

// A source that leads to no regular file falls through to the next one, but an argv0 with a slash
// is final and never reaches the PATH search.
std::string resolve_executable(const char *proc_link, const char *execfn, const char *argv0,
                               const char *path_list) {
  if (proc_link != nullptr) {
    char target[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length. For a
    // deleted executable Linux appends a suffix to the target, which then normally fails to
    // resolve, and `execfn` gets its turn.
    const ssize_t n = readlink(proc_link, target, sizeof target - 1);
    if (n > 0) {
      const std::string path = canonical_file(std::string(target, static_cast<size_t>(n)));
      if (!path.empty()) return path;
    }
  }
  if (execfn != nullptr) {
    const std::string path = canonical_file(execfn);
    if (!path.empty()) return path;
  }
  if (argv0 == nullptr || *argv0 == '\0') return "";
  if (std::string_view(argv0).find('/') != std::string_view::npos) return canonical_file(argv0);
  // A bare name was found by a PATH search; repeat it (an empty entry is the working directory).
  std::string_view dirs = path_list != nullptr ? path_list : "";
  for (;;) {
    const size_t colon = dirs.find(':');
    // Without a colon substr takes all that is left. "/usr/bin::/opt" gives "/usr/bin", then "."
    // for the empty entry, then "/opt". A null list counts as one empty entry.
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + argv0;
    // A searchable directory passes this test as well; canonical_file turns it down and the search
    // goes on.
    if (access(candidate.c_str(), X_OK) == 0) {
      const std::string path = canonical_file(candidate);
      if (!path.empty()) return path;
    }
    if (colon == std::string_view::npos) return "";
    dirs.remove_prefix(colon + 1);
  }
}

std::string executable_directory() {
  // getauxval returns 0 when the entry is absent, which becomes a null pointer and skips that
  // source.
  const char *execfn = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
  const std::string exe = resolve_executable("/proc/self/exe", execfn, program_invocation_name,
                                             getenv("PATH"));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash);
}

}  // namespace crypthash::tool
