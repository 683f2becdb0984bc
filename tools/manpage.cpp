// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Writes the man page of crypthash from its --help text (standard input):
//   crypthash_manpage SECTIONS DATE VERSION...
// SECTIONS is a file of roff appended after the help's sections (what only the page holds),
// DATE the page's date and VERSION the words of the --version line. The help text's layout:
// "Usage: " line, a paragraph that describes the tool, then sections under "Heading:" lines
// holding option lines ("  -a, --algorithm NAME  text", indented by at most 6, continued on lines
// indented by 8 or more) or plain text, where a line indented by 4 or more is shown as it is.
#include <stdio.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Text for roff: backslashes and hyphens escaped, a word that starts with a hyphen (an option)
// never hyphenated, and a leading dot or quote made literal.
std::string roff(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      if (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(') out += "\\%";
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string trim(const std::string &s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

size_t indent_of(const std::string &line) {
  const size_t b = line.find_first_not_of(' ');
  return b == std::string::npos ? line.size() : b;
}

// "-a, --algorithm NAME": names in bold, arguments in italics.
std::string option_spec(const std::string &spec) {
  std::string out, word;
  const auto flush = [&] {
    if (word.empty()) return;
    const bool comma = word.back() == ',';
    if (comma) word.pop_back();
    out += (word[0] == '-' ? "\\fB" : "\\fI") + roff(word) + "\\fR" + (comma ? "," : "");
    word.clear();
  };
  for (char c : spec) {
    if (c == ' ') {
      flush();
      out += ' ';
    } else {
      word += c;
    }
  }
  flush();
  return out;
}

bool is_heading(const std::string &line) {
  return !line.empty() && line[0] != ' ' && line.back() == ':';
}

// An option line starts the entry; continuation lines are indented further than any option.
bool is_option(const std::string &line) {
  const size_t indent = indent_of(line);
  return indent <= 6 && indent < line.size() && line[indent] == '-';
}
bool is_continuation(const std::string &line) { return indent_of(line) >= 8 && !trim(line).empty(); }
bool is_literal(const std::string &line) { return indent_of(line) >= 4 && !trim(line).empty(); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: crypthash_manpage SECTIONS DATE VERSION...\n");
    return 1;
  }
  std::ifstream sections_file(argv[1], std::ios::binary);
  std::ostringstream sections;
  sections << sections_file.rdbuf();
  if (!sections_file.good() && !sections_file.eof()) {
    fprintf(stderr, "crypthash_manpage: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string date = argv[2];
  std::string version;
  for (int i = 3; i < argc; ++i) version += (i > 3 ? " " : "") + std::string(argv[i]);
  std::vector<std::string> lines;
  for (std::string line; std::getline(std::cin, line);) lines.push_back(line);
  const std::string usage = "Usage: ";
  if (lines.size() < 2 || lines[0].rfind(usage, 0) != 0) {
    fprintf(stderr, "crypthash_manpage: the help text does not start with '%s'\n", usage.c_str());
    return 1;
  }
  const std::string synopsis = lines[0].substr(usage.size());
  const std::string program = synopsis.substr(0, synopsis.find(' '));
  size_t i = 1;
  std::string description;
  for (; i < lines.size() && !lines[i].empty(); ++i) {
    description += (description.empty() ? "" : " ") + trim(lines[i]);
  }
  std::string summary = description.substr(0, description.find(". "));
  if (!summary.empty() && summary.back() == '.') summary.pop_back();
  if (!summary.empty()) summary[0] = static_cast<char>(tolower(summary[0]));

  std::string upper = program;
  for (char &c : upper) c = static_cast<char>(toupper(c));
  std::cout << ".\\\" Generated from " << program << " --help; do not edit.\n"
            << ".TH " << upper << " 1 \"" << date << "\" \"" << roff(version)
            << "\" \"User Commands\"\n"
            << ".SH NAME\n" << roff(program) << " \\- " << roff(summary) << "\n"
            << ".SH SYNOPSIS\n.B " << roff(program) << "\n" << roff(trim(synopsis.substr(program.size()))) << "\n"
            << ".SH DESCRIPTION\n" << roff(description) << "\n";

  bool in_text = false;     // within a paragraph of plain text
  bool in_literal = false;  // within lines shown as they are
  bool in_options = false;  // within a section of options
  const auto end_literal = [&] {
    if (in_literal) std::cout << ".fi\n.RE\n";
    in_literal = false;
  };
  for (; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (line.empty()) {
      end_literal();
      in_text = false;
      continue;
    }
    if (is_heading(line)) {
      end_literal();
      std::string title = line.substr(0, line.size() - 1);
      in_options = title.find("ptions") != std::string::npos;
      if (title == "Options") {
        std::cout << ".SH OPTIONS\n";
      } else if (in_options) {
        std::cout << ".SS \"" << roff(title) << "\"\n";
      } else {
        for (char &c : title) c = static_cast<char>(toupper(c));
        std::cout << ".SH \"" << roff(title) << "\"\n";
      }
      in_text = false;
      continue;
    }
    const std::string text = trim(line);
    if (in_options && is_option(line)) {
      // The option ends where two spaces start the description.
      const size_t gap = text.find("  ");
      std::string spec = text.substr(0, gap), what = gap == std::string::npos ? "" : trim(text.substr(gap));
      while (i + 1 < lines.size() && is_continuation(lines[i + 1])) {
        what += (what.empty() ? "" : " ") + trim(lines[++i]);
      }
      std::cout << ".TP\n" << option_spec(spec) << "\n" << roff(what) << "\n";
      in_text = false;
      continue;
    }
    if (!in_options && is_literal(line)) {
      if (!in_literal) std::cout << ".RS\n.nf\n";
      in_literal = true;
      std::cout << roff(text) << "\n";
      in_text = false;
      continue;
    }
    end_literal();
    if (!in_text) std::cout << ".PP\n";
    std::cout << roff(text) << "\n";
    in_text = true;
  }
  end_literal();
  std::cout << sections.str();
  return std::cout.good() ? 0 : 1;
}
