#include "digest_lines.h"

namespace crypthash::tool {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// Undoes escape_name; nullopt for any other escape, a trailing backslash or a NUL.
std::optional<std::string> unescape_name(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\0') return std::nullopt;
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

std::optional<std::string> file_name(std::string_view name, bool escaped) {
  if (escaped) return unescape_name(name);
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// A decimal bit count: digits only, no leading zero, no overflow.
std::optional<uint64_t> parse_decimal(std::string_view digits) {
  if (digits.empty() || digits[0] == '0' || digits.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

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

LineFrame line_frame(const std::string &file, const char *algorithm, uint64_t bits, bool zero) {
  bool escaped = false;
  const std::string name = zero ? file : escape_name(file, escaped);
  const std::string mark = escaped ? "\\" : "";
  const char end = zero ? '\0' : '\n';
  if (algorithm == nullptr) return {mark, "  " + name + end};
  return {mark + algorithm + "-" + std::to_string(bits) + " (" + name + ") = ", std::string(1, end)};
}

std::string digest_line(const std::string &hex, const std::string &file, const char *algorithm,
                        uint64_t bits, bool zero) {
  const LineFrame frame = line_frame(file, algorithm, bits, zero);
  return frame.before + hex + frame.after;
}

std::string check_line_name(const std::string &file) {
  if (file.find('\n') == std::string::npos) return file;
  bool escaped;
  return "\\" + escape_name(file, escaped);
}

bool LineParser::digest_fits(const Instance &instance, uint64_t tag_bits,
                             size_t hex_digits) const {
  if (hex_digits == 0 || hex_digits % 2 != 0) return false;
  const uint64_t bits = 4 * static_cast<uint64_t>(hex_digits);
  if (tag_bits != 0 && tag_bits != bits) return false;
  // -l concerns extendable output; a fixed-output digest has its own length.
  if (instance.fixed_output()) return bits == 8 * static_cast<uint64_t>(instance.digest);
  return rules_.bits == 0 || rules_.bits == bits;
}

std::optional<ChecksumLine> LineParser::parse_tagged(const Instance &instance, uint64_t tag_bits,
                                                     std::string_view rest, bool escaped) const {
  // The name ends at the last ')', so that it may hold ") = " itself.
  const size_t close = rest.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  size_t i = close + 1;
  while (i < rest.size() && blank(rest[i])) ++i;
  if (i == rest.size() || rest[i] != '=') return std::nullopt;
  ++i;
  while (i < rest.size() && blank(rest[i])) ++i;
  const std::string_view hex = rest.substr(i);

  ChecksumLine line;
  std::optional<std::string> name = file_name(rest.substr(0, close), escaped);
  if (!name || !digest_fits(instance, tag_bits, hex.size()) || !from_hex(hex, line.digest)) {
    return std::nullopt;
  }
  line.instance = &instance;
  line.bits = 4 * static_cast<uint64_t>(hex.size());
  line.file = std::move(*name);
  return line;
}

std::optional<ChecksumLine> LineParser::parse(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  const bool escaped = i < text.size() && text[i] == '\\';
  if (escaped) ++i;

  // Tagged: NAME[-BITS][ ](FILE) = HEX.
  const Instance *const only[] = {rules_.instance};
  const Instance *const *names = rules_.only_instance ? only : instance::all;
  const size_t count = rules_.only_instance ? 1 : sizeof instance::all / sizeof instance::all[0];
  for (size_t k = 0; k < count; ++k) {
    const Instance *instance = names[k];
    const std::string_view name(instance->name);
    if (text.substr(i, name.size()) != name) continue;
    size_t j = i + name.size();
    uint64_t tag_bits = 0;
    if (j < text.size() && text[j] == '-') {
      size_t end = ++j;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      const std::optional<uint64_t> bits = parse_decimal(text.substr(j, end - j));
      if (!bits) return std::nullopt;
      tag_bits = *bits;
      j = end;
    }
    if (j < text.size() && text[j] == ' ') ++j;
    if (j == text.size() || text[j] != '(') return std::nullopt;
    return parse_tagged(*instance, tag_bits, text.substr(j + 1), escaped);
  }

  // Plain: HEX, a space or a tab, then either a mode mark (' ' or '*') and the name, or the name
  // straight away (the single-space layout).
  size_t hex_end = i;
  while (hex_end < text.size() && hex_value(text[hex_end]) >= 0) ++hex_end;
  const std::string_view hex = text.substr(i, hex_end - i);
  const bool needs_instance = rules_.untagged_need_instance && hex.size() % 2 == 0 &&
                              4 * static_cast<uint64_t>(hex.size()) == rules_.bits;
  if (!needs_instance && !digest_fits(*rules_.instance, 0, hex.size())) return std::nullopt;
  if (hex_end + 1 >= text.size() || !blank(text[hex_end])) return std::nullopt;
  size_t name_at = hex_end + 1;
  const bool single_space =
      text.size() - name_at == 1 || (text[name_at] != ' ' && text[name_at] != '*');
  if (single_space) {
    if (single_space_ == 0) return std::nullopt;
    single_space_ = 1;
  } else if (single_space_ != 1) {
    single_space_ = 0;
    ++name_at;
  }

  ChecksumLine line;
  std::optional<std::string> name = file_name(text.substr(name_at), escaped);
  if (!name || !from_hex(hex, line.digest)) return std::nullopt;
  line.instance = needs_instance ? nullptr : rules_.instance;
  line.bits = 4 * static_cast<uint64_t>(hex.size());
  line.file = std::move(*name);
  return line;
}

}  // namespace crypthash::tool
