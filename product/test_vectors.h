// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The test vectors of product/test_vectors.json as tables (generated at build time into
// crypthash_test_vectors.h) and the few helpers their readers share: a case's bytes, its instance.
// The tests and the tool's --selftest run them; a new vector is one line in the JSON file.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "../definition/instances.h"
#include "crypthash_test_vectors.h"

namespace crypthash::test_vectors {

inline uint8_t hex_digit(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

inline std::vector<uint8_t> from_hex(const char *hex) {
  std::vector<uint8_t> b(strlen(hex) / 2);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(hex_digit(hex[2 * i]) << 4 | hex_digit(hex[2 * i + 1]));
  return b;
}

// The ceil(bits / 8) bytes of a message, key or start state.
inline std::vector<uint8_t> bytes_of(const Pattern &p) {
  std::vector<uint8_t> b(static_cast<size_t>((p.bits + 7) / 8));
  const std::vector<uint8_t> cycle = p.hex != nullptr ? from_hex(p.hex) : std::vector<uint8_t>();
  for (size_t i = 0; i < b.size(); ++i) {
    b[i] = p.hex != nullptr ? cycle[i % cycle.size()] : static_cast<uint8_t>(i % static_cast<size_t>(p.mod));
  }
  return b;
}

// The instance a case names; null for a name the build does not know.
inline const Instance *instance_named(const char *name) {
  for (const Instance *i : instance::all) {
    if (strcmp(i->name, name) == 0) return i;
  }
  return nullptr;
}

// The HMAC vector of the instance with exactly this key and message, or null.
inline const Hmac *find_hmac(const char *instance, const void *key, size_t key_bytes,
                             const void *message, size_t message_bytes) {
  for (const Hmac &h : kHmacs) {
    if (strcmp(h.instance, instance) != 0 || h.key.bits != 8 * key_bytes ||
        h.message.bits != 8 * message_bytes) {
      continue;
    }
    const std::vector<uint8_t> k = bytes_of(h.key), m = bytes_of(h.message);
    if ((key_bytes == 0 || memcmp(k.data(), key, key_bytes) == 0) &&
        (message_bytes == 0 || memcmp(m.data(), message, message_bytes) == 0)) {
      return &h;
    }
  }
  return nullptr;
}

}  // namespace crypthash::test_vectors
