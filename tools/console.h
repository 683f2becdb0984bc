// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Standard output and error of the tool.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "quoting.h"

namespace crypthash::tool {

// Standard output and error. Writes to standard output are checked, so a full disk or a closed
// pipe turns into exit status 1 rather than silently lost digests.
class Console {
 public:
  void out(std::string_view text) { write(text.data(), text.size()); }
  // Bytes in lower-case hexadecimal, through a buffer of its own (no allocation).
  void hex(const unsigned char *bytes, size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[4096];
    for (size_t at = 0; at < n;) {
      const size_t take = std::min(n - at, sizeof text / 2);
      for (size_t i = 0; i < take; ++i) {
        text[2 * i] = kDigits[bytes[at + i] >> 4];
        text[2 * i + 1] = kDigits[bytes[at + i] & 15];
      }
      write(text, 2 * take);
      at += take;
    }
  }
  void write(const void *bytes, size_t n) {
    if (n == 0 || write_errno_ != 0) return;
    if (fwrite(bytes, 1, n, stdout) != n) write_errno_ = errno ? errno : EIO;
  }
  bool failed() const { return write_errno_ != 0; }
  void error(std::string_view text) {
    fflush(stdout);  // keep the order of the two streams on a shared terminal or file
    fputs("crypthash: ", stderr);
    fwrite(text.data(), 1, text.size(), stderr);
    fputc('\n', stderr);
  }
  // "crypthash: WHERE: TEXT" without building the line (nothing allocated).
  void error(std::string_view where, std::string_view text) {
    fflush(stdout);
    fputs("crypthash: ", stderr);
    fwrite(where.data(), 1, where.size(), stderr);
    fputs(": ", stderr);
    fwrite(text.data(), 1, text.size(), stderr);
    fputc('\n', stderr);
  }
  // "crypthash: FILE: text", the name quoted as quote_name does, without a copy where it
  // needs no quotes (a name may be as long as a line of a list).
  // Throws nothing: without memory for the quoting, the name is written as it is.
  void error_about(const std::string &file, std::string_view text) {
    std::string quoted;
    try {
      if (needs_quotes(file)) quoted = quote_name(file);
    } catch (const std::bad_alloc &) {
    }
    error(quoted.empty() ? file : quoted, text);
  }
  // Flushes standard output; false (with a message) if anything written was lost.
  bool finish() {
    if ((fflush(stdout) != 0 || ferror(stdout)) && write_errno_ == 0) {
      write_errno_ = errno ? errno : EIO;
    }
    if (write_errno_ == 0) return true;
    error(std::string("write error: ") + strerror(write_errno_));
    return false;
  }

 private:
  int write_errno_ = 0;
};

}  // namespace crypthash::tool
