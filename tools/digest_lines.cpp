#include "digest_lines.h"

#include <limits.h>

namespace crypthash::tool {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> unescape_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      out += name[i];
      continue;
    }
    if (++i == name.size()) return std::nullopt;
    switch (name[i]) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

// "NAME-BITS": a name and a decimal length that fits an int, no sign, no leading zero.
bool split_algorithm(std::string_view word, ChecksumLine &line) {
  const size_t dash = word.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return false;
  const std::string_view digits = word.substr(dash + 1);
  if (digits.empty() || digits.size() > 10 || digits[0] == '0') return false;
  long long bits = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    bits = bits * 10 + (c - '0');
  }
  if (bits > INT_MAX) return false;
  line.algorithm = std::string(word.substr(0, dash));
  line.bits = static_cast<int>(bits);
  return true;
}

std::string prefix(bool escaped) { return escaped ? "\\" : ""; }

}  // namespace

std::string to_hex(const unsigned char *bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s(2 * n, '0');
  for (size_t i = 0; i < n; ++i) {
    s[2 * i] = digits[bytes[i] >> 4];
    s[2 * i + 1] = digits[bytes[i] & 15];
  }
  return s;
}

bool from_hex(std::string_view hex, std::vector<unsigned char> &bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.resize(hex.size() / 2);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return true;
}

std::string escape_name(const std::string &name, bool &escaped) {
  std::string out;
  escaped = false;
  for (char c : name) {
    switch (c) {
      case '\\': out += "\\\\"; escaped = true; break;
      case '\n': out += "\\n"; escaped = true; break;
      case '\r': out += "\\r"; escaped = true; break;
      default: out += c;
    }
  }
  return out;
}

std::string plain_line(const std::string &hex, const std::string &file) {
  bool escaped;
  const std::string name = escape_name(file, escaped);
  return prefix(escaped) + hex + "  " + name + "\n";
}

std::string tag_line(const std::string &algorithm, int bits, const std::string &hex,
                     const std::string &file) {
  bool escaped;
  const std::string name = escape_name(file, escaped);
  return prefix(escaped) + algorithm + "-" + std::to_string(bits) + " (" + name + ") = " + hex +
         "\n";
}

std::optional<ChecksumLine> parse_line(std::string_view text) {
  const bool escaped = !text.empty() && text[0] == '\\';
  if (escaped) text.remove_prefix(1);

  ChecksumLine line;
  std::string_view name, hex;
  size_t hex_end = 0;
  while (hex_end < text.size() && hex_value(text[hex_end]) >= 0) ++hex_end;
  const std::string_view after_hex = text.substr(hex_end);
  if (hex_end > 0 && after_hex.size() > 2 && (after_hex.substr(0, 2) == "  " ||
                                              after_hex.substr(0, 2) == " *")) {
    hex = text.substr(0, hex_end);
    name = after_hex.substr(2);
  } else {
    // Tagged: the algorithm word ends at the first " (", the digest follows the last ") = ",
    // so the file name may hold either sequence.
    const size_t open = text.find(" (");
    const size_t close = text.rfind(") = ");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) {
      return std::nullopt;
    }
    const std::string_view word = text.substr(0, open);
    if (word.find(' ') != std::string_view::npos || !split_algorithm(word, line)) {
      return std::nullopt;
    }
    line.tagged = true;
    name = text.substr(open + 2, close - open - 2);
    hex = text.substr(close + 4);
    if (name.empty()) return std::nullopt;
  }
  if (hex.empty() || !from_hex(hex, line.digest)) return std::nullopt;
  if (escaped) {
    std::optional<std::string> unescaped = unescape_name(name);
    if (!unescaped) return std::nullopt;
    line.file = std::move(*unescaped);
  } else {
    line.file = std::string(name);
  }
  return line;
}

}  // namespace crypthash::tool
