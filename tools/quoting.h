// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// File names in messages, quoted as the GNU tools quote them for a shell, so that a message names
// a file exactly and on one line: "with space" becomes 'with space', a quote or a control
// character is written so that pasting the text into a shell gives the name back.
#pragma once

#include <string>

namespace crypthash::tool {

// The name unchanged when it holds nothing a shell (or a "name: message" reader) would misread;
// otherwise in single quotes, with '\'' for a quote and $'\n' for a control character, or in
// double quotes when a single quote is its only problem. Valid UTF-8 is printable as it stands;
// any other byte at or above 0x80 is written in octal.
std::string quote_name(const std::string &name);
// Whether quote_name changes the name (so that a message can write it without a copy when not).
bool needs_quotes(const std::string &name);

}  // namespace crypthash::tool
