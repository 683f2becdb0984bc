// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Where the running program is, so that it can find the libraries of its own tree. Works
// without /proc (in a container or chroot that lacks it): /proc/self/exe, then the path the
// kernel was asked to run (AT_EXECFN), then argv[0], searched in PATH when it has no slash.
#pragma once

#include <string>

namespace crypthash::tool {

// The absolute, symlink-free directory of the executable; empty if no source names it.
std::string executable_directory();

// The first of the candidates that resolves to an existing file, resolved (empty if none):
// `proc_link` is read as a symbolic link, `execfn` and `argv0` are paths as given (relative to
// the working directory), and an `argv0` without a slash is looked up in `path_list`.
std::string resolve_executable(const char *proc_link, const char *execfn, const char *argv0,
                               const char *path_list);

}  // namespace crypthash::tool
