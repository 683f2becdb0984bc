// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "digest_lines.h"
#include "tool_instances.h"

#include <iterator>

namespace crypthash::tool {

namespace {

// Turns digests and file names into the lines the tool prints, and list lines back into a digest,
// a name and an instance. Printing goes through escape_name and line_frame, and digest_line puts
// the hexadecimal between the two halves of the frame. Reading starts in LineParser::parse, which
// tries a tag first and a plain line last, decodes the digest with from_hex and then cuts the name
// out of the line's own buffer with take_name. That last step overwrites the text, so the digest
// has to be decoded before it. A parser also remembers the spacing of the plain lines it has read,
// so the order of lines matters.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// The name that is `line[from, to)`, made in place, so that a long line is held once: as it is,
// or with escape_name undone. Nullopt for a NUL, and when escaped for any other escape or a
// trailing backslash.
std::optional<std::string> take_name(std::string &line, size_t from, size_t to, bool escaped) {
  // Cut the tail before the head: both positions count from the start of the original line, and
  // erasing first would shift `to`. Views into the line are stale from here on.
  line.resize(to);
  line.erase(0, from);
  if (line.find('\0') != std::string::npos) return std::nullopt;
  if (!escaped) return std::move(line);
  // `out` never passes `i`, since an escape of two characters becomes one, so writing into the
  // string being read overwrites only what was already consumed.
  size_t out = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      line[out++] = line[i];
      continue;
    }
    if (++i == line.size()) return std::nullopt;
    switch (line[i]) {
      case '\\': line[out++] = '\\'; break;
      case 'n': line[out++] = '\n'; break;
      case 'r': line[out++] = '\r'; break;
      default: return std::nullopt;
    }
  }
  line.resize(out);
  return std::move(line);
}

// A decimal bit count: digits only, no leading zero, no overflow.
std::optional<uint64_t> parse_decimal(std::string_view digits) {
  // UINT64_MAX has 20 digits, so anything longer is out of range. Refusing a leading zero also
  // refuses "0" itself, which leaves 0 free to mean "no length in the tag".
  if (digits.empty() || digits[0] == '0' || digits.size() > 20) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as the product could wrap. With value 1844674407370955161 a final
    // 5 still passes and gives UINT64_MAX, while a final 6 lowers the limit to 1844674407370955160
    // and is refused.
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

// On a bad character `bytes` is already resized and partly filled, so callers use it only after
// true. An empty string succeeds with no bytes; callers that need a digest check the length
// themselves.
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

// The backslash is escaped too, so that take_name can tell a real newline from a name that holds a
// backslash followed by 'n'. `escaped` is overwritten, whatever it held before.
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

const Instance *instance_of_default_length(uint64_t bits) {
  const Instance *found = nullptr;
  for (const Instance *instance : kInstances) {
    if (default_bits(*instance) != bits) continue;
    // A second match makes the length ambiguous, so the scan can't stop at the first one.
    if (found != nullptr) return nullptr;
    found = instance;
  }
  return found;
}

// The digest comes first in a plain line and last in a tagged one, so the name lands in `after` or
// in `before`. For bits 256 and file f the tagged half is "NAME-256 (f) = ". The backslash mark
// opens the line in both layouts.
LineFrame line_frame(const std::string &file, const char *algorithm, uint64_t bits, bool zero,
                     bool binary) {
  bool escaped = false;
  const std::string name = zero ? file : escape_name(file, escaped);
  const std::string mark = escaped ? "\\" : "";
  const char end = zero ? '\0' : '\n';
  if (algorithm == nullptr) return {mark, (binary ? " *" : "  ") + name + end};
  const std::string length = bits == 0 ? "" : "-" + std::to_string(bits);
  // Built by count because the terminator may be a NUL, which a C string would drop.
  return {mark + algorithm + length + " (" + name + ") = ", std::string(1, end)};
}

std::string digest_line(const std::string &hex, const std::string &file, const char *algorithm,
                        uint64_t bits, bool zero, bool binary) {
  const LineFrame frame = line_frame(file, algorithm, bits, zero, binary);
  return frame.before + hex + frame.after;
}

std::string check_line_name(const std::string &file) {
  // Only a newline triggers escaping here, but once it does, backslashes and carriage returns in
  // the name are escaped as well.
  if (file.find('\n') == std::string::npos) return file;
  bool escaped;
  return "\\" + escape_name(file, escaped);
}

bool LineParser::digest_fits(const Instance &instance, uint64_t tag_bits,
                             size_t hex_digits) const {
  if (hex_digits == 0 || hex_digits % 2 != 0) return false;
  // Each hexadecimal digit carries 4 bits: 64 digits are 256 bits, which fits a fixed digest of 32
  // bytes.
  const uint64_t bits = 4 * static_cast<uint64_t>(hex_digits);
  if (tag_bits != 0 && tag_bits != bits) return false;
  // -l concerns extendable output; a fixed-output digest has its own length.
  if (instance.fixed_output()) return bits == 8 * static_cast<uint64_t>(instance.digest);
  return rules_.bits == 0 || rules_.bits == bits;
}

// Works backwards from the closing parenthesis: the part after it must be '=' and a digest filling
// the rest of the line, so trailing blanks make from_hex fail. `at` may equal the text's length,
// which leaves nothing to search and is refused.
std::optional<ChecksumLine> LineParser::parse_tagged(const Instance &instance, uint64_t tag_bits,
                                                     std::string &text, size_t at,
                                                     bool escaped) const {
  const std::string_view rest = std::string_view(text).substr(at);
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
  if (!digest_fits(instance, tag_bits, hex.size()) || !from_hex(hex, line.digest)) {
    return std::nullopt;
  }
  line.instance = &instance;
  line.bits = 4 * static_cast<uint64_t>(hex.size());
  // `close` counts from `at`, hence the sum. `rest` and `hex` view this same buffer, so their last
  // use has to come before this call.
  std::optional<std::string> name = take_name(text, at, at + close, escaped);
  if (!name) return std::nullopt;
  line.file = std::move(*name);
  return line;
}

std::optional<ChecksumLine> LineParser::parse(std::string line, const Instance **named) {
  const Instance *no_name = nullptr;
  // Bound to a local when the caller passes no pointer, so the code below can assign it
  // unconditionally.
  const Instance *&name_of_line = named != nullptr ? *named : no_name;
  name_of_line = rules_.instance;
  const std::string_view text = line;
  size_t i = 0;
  while (i < text.size() && blank(text[i])) ++i;
  // The mark precedes the tag or the digest, so it is skipped before either is matched, and
  // take_name later undoes the escapes.
  const bool escaped = i < text.size() && text[i] == '\\';
  if (escaped) ++i;

  // A MAC: HMAC-NAME[ ](FILE) = HEX, and nothing else.
  constexpr std::string_view kMac = "HMAC-";
  const bool mac_tag = text.substr(i, kMac.size()) == kMac;
  if (rules_.hmac) {
    if (!mac_tag) return std::nullopt;
    i += kMac.size();
  }

  // Tagged: NAME[-BITS][ ](FILE) = HEX, of -a's instance where given.
  const Instance *const only[] = {rules_.instance};
  const Instance *const *names = rules_.instance != nullptr ? only : kInstances;
  const size_t count = rules_.instance != nullptr ? 1 : std::size(kInstances);
  // The first name that the text starts with settles the line, as each path after the match
  // returns. Where one name begins another, the order of kInstances therefore decides.
  for (size_t k = 0; k < count; ++k) {
    const Instance *instance = names[k];
    const std::string_view name(instance->name);
    if (text.substr(i, name.size()) != name) continue;
    name_of_line = instance;
    size_t j = i + name.size();
    uint64_t tag_bits = 0;
    if (rules_.hmac) {
      if (!instance->fixed_output()) return std::nullopt;
      if (j < text.size() && text[j] == ' ') ++j;
      if (j == text.size() || text[j] != '(') return std::nullopt;
      return parse_tagged(*instance, 0, line, j + 1, escaped);
    }
    if (j < text.size() && text[j] == '-') {
      // For "-256 (" `j` ends up on the '2' and `end` on the space. A dash without digits gives
      // parse_decimal an empty string, and the line is refused.
      size_t end = ++j;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      const std::optional<uint64_t> bits = parse_decimal(text.substr(j, end - j));
      if (!bits) return std::nullopt;
      tag_bits = *bits;
      j = end;
    }
    if (j < text.size() && text[j] == ' ') ++j;
    if (j == text.size() || text[j] != '(') return std::nullopt;
    return parse_tagged(*instance, tag_bits, line, j + 1, escaped);
  }

  if (rules_.hmac) return std::nullopt;

  // Plain: HEX, a space or a tab, then either a mode mark (' ' or '*') and the name, or the name
  // straight away (the single-space layout).
  size_t hex_end = i;
  while (hex_end < text.size() && hex_value(text[hex_end]) >= 0) ++hex_end;
  const std::string_view hex = text.substr(i, hex_end - i);
  const uint64_t bits = 4 * static_cast<uint64_t>(hex.size());
  // Without -a the length tells the instance, when it is the default output of one only.
  const Instance *instance = rules_.instance;
  if (instance == nullptr && hex.size() % 2 == 0) {
    instance = instance_of_default_length(bits);
    // Set before the -l check, so a warning can still name the instance when that check drops it.
    name_of_line = instance;
    if (instance != nullptr && !digest_fits(*instance, 0, hex.size())) instance = nullptr;
    if (hex.empty()) return std::nullopt;
  } else if (instance == nullptr || !digest_fits(*instance, 0, hex.size())) {
    return std::nullopt;
  }
  // Needs a separator and at least one character of name after it.
  if (hex_end + 1 >= text.size() || !blank(text[hex_end])) return std::nullopt;
  size_t name_at = hex_end + 1;
  // With one character left it must be the name, even if it is ' ' or '*': taking it as a mark
  // would leave the name empty.
  const bool single_space =
      text.size() - name_at == 1 || (text[name_at] != ' ' && text[name_at] != '*');
  if (single_space) {
    if (single_space_ == 0) return std::nullopt;
    // The first plain line to get here fixes the layout for this parser. After "HEX a", a line
    // "HEX  b" keeps its second space and names " b"; after a two-space line, "HEX a" is refused.
    single_space_ = 1;
  } else if (single_space_ != 1) {
    single_space_ = 0;
    ++name_at;
  }

  ChecksumLine parsed;
  if (!from_hex(hex, parsed.digest)) return std::nullopt;
  std::optional<std::string> name = take_name(line, name_at, line.size(), escaped);
  if (!name) return std::nullopt;
  parsed.instance = instance;
  parsed.by_length = rules_.instance == nullptr && instance != nullptr;
  parsed.bits = bits;
  parsed.file = std::move(*name);
  return parsed;
}

}  // namespace crypthash::tool
