// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Hashes "abc" through the C++ interface and compares the start of the known digest.
#include <stdio.h>

#include "crypthash.hpp"

int main() {
  const auto digest = crypthash::hash<crypthash::Fsponge768>("abc");
  if (!digest || crypthash::to_hex(*digest).rfind("c9439906eed996930e373ae2f347ef1d", 0) != 0) {
    puts("wrong digest");
    return 1;
  }
  puts("crypthash.hpp: fsponge768 of abc verified");
  return 0;
}
