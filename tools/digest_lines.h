// The lines the tool prints and verifies, in the two formats of the sha512sum family:
//   plain  HEX  FILE            (" *FILE" is read as well: every input is hashed as bytes)
//   tag    NAME-BITS (FILE) = HEX
// A file name holding a backslash, a newline or a carriage return is written with those
// characters escaped (\\, \n, \r) and the whole line starts with a backslash.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crypthash::tool {

std::string to_hex(const unsigned char *bytes, size_t n);
// Accepts lower and upper case; false for an odd length or a character that is not hex.
bool from_hex(std::string_view hex, std::vector<unsigned char> &bytes);

// The name as a line writes it; `escaped` tells whether the line needs the leading backslash.
std::string escape_name(const std::string &name, bool &escaped);

std::string plain_line(const std::string &hex, const std::string &file);
std::string tag_line(const std::string &algorithm, int bits, const std::string &hex,
                     const std::string &file);

struct ChecksumLine {
  bool tagged = false;
  std::string algorithm;  // tagged lines: the instance name as written
  int bits = 0;           // tagged lines: the digest length in bits as written
  std::vector<unsigned char> digest;
  std::string file;
};

// The line without its newline; nullopt if it is in neither format.
std::optional<ChecksumLine> parse_line(std::string_view line);

}  // namespace crypthash::tool
