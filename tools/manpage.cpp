// Writes the man page of crypthash from its --help text (standard input) and its --version line
// (the arguments). The help text's layout: "Usage: " line, a paragraph that describes the tool,
// then sections under "Heading:" lines holding option lines ("  -a, --algorithm NAME  text",
// continued on lines indented further) or plain text.
#include <stdio.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Text for roff: backslashes and hyphens escaped, and a leading dot or quote made literal.
std::string roff(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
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

}  // namespace

int main(int argc, char **argv) {
  std::string version;
  for (int i = 1; i < argc; ++i) version += (i > 1 ? " " : "") + std::string(argv[i]);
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
            << ".TH " << upper << " 1 \"\" \"" << roff(version) << "\" \"User Commands\"\n"
            << ".SH NAME\n" << roff(program) << " \\- " << roff(summary) << "\n"
            << ".SH SYNOPSIS\n.B " << roff(program) << "\n" << roff(trim(synopsis.substr(program.size()))) << "\n"
            << ".SH DESCRIPTION\n" << roff(description) << "\n";

  bool in_text = false;  // within a paragraph of plain text
  for (; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    if (line.empty()) {
      in_text = false;
      continue;
    }
    if (is_heading(line)) {
      std::string title = line.substr(0, line.size() - 1);
      if (title == "Options") {
        std::cout << ".SH OPTIONS\n";
      } else if (title.find("options") != std::string::npos) {
        std::cout << ".SS \"" << roff(title) << "\"\n";
      } else {
        for (char &c : title) c = static_cast<char>(toupper(c));
        std::cout << ".SH \"" << roff(title) << "\"\n";
      }
      in_text = false;
      continue;
    }
    const std::string text = trim(line);
    if (text[0] == '-') {
      // The option ends where two spaces start the description.
      const size_t gap = text.find("  ");
      std::string spec = text.substr(0, gap), what = gap == std::string::npos ? "" : trim(text.substr(gap));
      while (i + 1 < lines.size() && lines[i + 1].rfind("        ", 0) == 0 &&
             trim(lines[i + 1])[0] != '-') {
        what += (what.empty() ? "" : " ") + trim(lines[++i]);
      }
      std::cout << ".TP\n" << option_spec(spec) << "\n" << roff(what) << "\n";
      in_text = false;
      continue;
    }
    if (!in_text) std::cout << ".PP\n";
    std::cout << roff(text) << "\n";
    in_text = true;
  }
  return std::cout.good() ? 0 : 1;
}
