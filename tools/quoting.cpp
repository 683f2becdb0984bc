// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "quoting.h"

#include <string_view>

namespace crypthash::tool {

namespace {

// Characters a shell treats specially wherever they stand, and ':' (it would end the name in a
// "name: message" line).
bool special(unsigned char c) {
  return std::string_view(" !\"$&'()*;<=>?[\\^`|:").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Characters that also read the same between double quotes; a name made of these and single
// quotes is written in double quotes.
bool plain_in_double_quotes(unsigned char c, size_t at) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  if (std::string_view("%+,-./:]_{} '").find(static_cast<char>(c)) != std::string_view::npos) {
    return true;
  }
  return at == 0 && (c == '#' || c == '~');
}

// The length of the valid UTF-8 sequence of a printable character at `s[at]`, or 0.
size_t utf8_length(const std::string &s, size_t at) {
  const unsigned char c = static_cast<unsigned char>(s[at]);
  size_t n;
  unsigned code;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, code = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, code = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, code = c & 0x07;
  } else {
    return 0;
  }
  if (at + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    const unsigned char t = static_cast<unsigned char>(s[at + i]);
    if ((t & 0xC0) != 0x80) return 0;
    code = code << 6 | (t & 0x3F);
  }
  const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return code < 0xA0 ? 0 : n;  // C1 controls are escaped
}

void append_escape(std::string &out, unsigned char c) {
  const char *letters = "\a\b\f\n\r\t\v";
  const char *names = "abfnrtv";
  for (int i = 0; letters[i]; ++i) {
    if (c == static_cast<unsigned char>(letters[i])) {
      out += '\\';
      out += names[i];
      return;
    }
  }
  out += '\\';
  out += static_cast<char>('0' + (c >> 6));
  out += static_cast<char>('0' + ((c >> 3) & 7));
  out += static_cast<char>('0' + (c & 7));
}

}  // namespace

namespace {

// One pass decides whether to quote and in which style.
enum class Style { none, double_quotes, single_quotes };

Style style_of(const std::string &name) {
  if (name.empty()) return Style::single_quotes;
  bool needs_quotes = false, has_single_quote = false, double_quotable = true;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    size_t n = 1;
    if (c >= 0x80) {
      n = utf8_length(name, i);
      if (n == 0) needs_quotes = true, n = 1;
      double_quotable = false;
    } else if (c < 0x20 || c == 0x7F) {
      needs_quotes = true;
      double_quotable = false;
    } else {
      if (special(c) || (i == 0 && (c == '#' || c == '~'))) needs_quotes = true;
      if (c == '\'') has_single_quote = true;
      if (!plain_in_double_quotes(c, i)) double_quotable = false;
    }
    i += n;
  }
  if (!needs_quotes) return Style::none;
  return has_single_quote && double_quotable ? Style::double_quotes : Style::single_quotes;
}

}  // namespace

bool needs_quotes(const std::string &name) { return style_of(name) != Style::none; }

std::string quote_name(const std::string &name) {
  const Style style = style_of(name);
  if (style == Style::none) return name;
  if (style == Style::double_quotes) return "\"" + name + "\"";

  // Single quotes; control characters and stray bytes go into $'...' sections.
  std::string out = "'";
  bool in_escape = false;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t n = c >= 0x80 ? utf8_length(name, i) : (c < 0x20 || c == 0x7F ? 0 : 1);
    if (n == 0) {
      if (!in_escape) out += "'$'";
      in_escape = true;
      append_escape(out, c);
      ++i;
      continue;
    }
    if (in_escape) out += "''";
    in_escape = false;
    if (c == '\'') {
      out += "'\\''";
    } else {
      out.append(name, i, n);
    }
    i += n;
  }
  return out + "'";
}

}  // namespace crypthash::tool
