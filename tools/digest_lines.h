// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The lines the tool prints and verifies, in the two layouts of the sha512sum family:
//   plain  HEX  FILE   (HEX *FILE with -b)
//   tag    NAME-BITS (FILE) = HEX
// A printed file name holding a backslash, a newline or a carriage return is written with those
// characters escaped (\\, \n, \r) and the whole line starts with a backslash; with -z lines end
// in a NUL instead of a newline and names are written as they are.
// Reading follows sha512sum -c: leading blanks, one space or a tab between digest and name, a
// '*' or ' ' mode mark, and the tag with or without a space before '('.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../include/libcrypthash.h"
#include "../definition/instances.h"

namespace crypthash::tool {

std::string to_hex(const unsigned char *bytes, size_t n);
// Accepts lower and upper case; false for an odd length or a character that is not hex.
bool from_hex(std::string_view hex, std::vector<unsigned char> &bytes);

// The name as a printed line writes it; `escaped` tells whether the line needs the leading
// backslash.
std::string escape_name(const std::string &name, bool &escaped);

// The output length of an instance when -l is not given: its digest, or 512 bits of
// extendable output.
inline constexpr uint64_t kDefaultXofBits = 8 * uint64_t{CRYPTHASH_XOF_DEFAULT_SIZE};
constexpr uint64_t default_bits(const Instance &instance) {
  return instance.fixed_output() ? 8 * static_cast<uint64_t>(instance.digest) : kDefaultXofBits;
}
// The one instance whose default output has `bits` bits, or null when none or several have.
const Instance *instance_of_default_length(uint64_t bits);

// What a printed line holds before and after its hexadecimal digest. `algorithm` null: plain,
// with '*' before the name when `binary` (-b); `bits` 0: a tag without the length
// ("HMAC-NAME (FILE) = HEX").
struct LineFrame {
  std::string before, after;
};
LineFrame line_frame(const std::string &file, const char *algorithm, uint64_t bits, bool zero,
                     bool binary = false);
std::string digest_line(const std::string &hex, const std::string &file,
                        const char *algorithm = nullptr, uint64_t bits = 0, bool zero = false,
                        bool binary = false);

// The name at the start of a "FILE: OK" line: as it is, or escaped behind a backslash when it
// holds a newline (as sha512sum -c writes it).
std::string check_line_name(const std::string &file);

struct ChecksumLine {
  // Null for a plain line that no instance is known for (see CheckRules).
  const Instance *instance = nullptr;
  bool by_length = false;  // a plain line checked with the instance its length is the default of
  uint64_t bits = 0;       // the digest length
  std::vector<unsigned char> digest;
  std::string file;
};

// What a list is read with. `instance` (-a) given: every line is a digest of it, and a tag must
// name it. Null: a tagged line names its instance, and a plain line is a digest of the one
// instance whose default output has its length (as b2sum takes the length from the line); a
// plain line of a length that is the default of several instances or of none parses with a null
// `instance` (only -a can tell which it is). `bits` (-l) nonzero: every digest of extendable
// output must have that many bits. `hmac` (--hmac): only MAC lines "HMAC-NAME[ ](FILE) = HEX" of
// a fixed-output instance parse.
struct CheckRules {
  const Instance *instance = nullptr;
  uint64_t bits = 0;
  bool hmac = false;
};

class LineParser {
 public:
  explicit LineParser(CheckRules rules) : rules_(rules) {}

  // One line, without its terminator or a final carriage return; nullopt if it is improperly
  // formatted (a file name holding a NUL is). One parser reads all lists of a run: a list whose
  // first line uses one space between digest and name ("HEX NAME") reads the two-space layout
  // with the mark as part of the name, and the other way round refuses single-space lines.
  // The name is made from the line's own bytes, in place, so a long line is held once.
  // `named`, if given, receives the instance for the warning about an improperly formatted line:
  // -a's, or the one the line's tag or length names; null when the line names none.
  std::optional<ChecksumLine> parse(std::string line, const Instance **named = nullptr);

 private:
  bool digest_fits(const Instance &instance, uint64_t tag_bits, size_t hex_digits) const;
  // The tagged line `text` from just after its '('.
  std::optional<ChecksumLine> parse_tagged(const Instance &instance, uint64_t tag_bits,
                                           std::string &text, size_t at, bool escaped) const;

  CheckRules rules_;
  int single_space_ = -1;  // -1 until a plain line decides; then 1 or 0
};

}  // namespace crypthash::tool
