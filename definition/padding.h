// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The pad byte of the family's bit-oriented padding, on its own so that forms built without a
// runtime library can include it.
#pragma once

#include <stdint.h>

#include "../platform/attributes.h"

namespace crypthash {

// Last byte of the padded message: the r = databitlen mod 8 leading bits of the final partial
// byte (bits count from the most significant one), then a single 1 bit. `partial` is read only
// when r > 0.
CRYPTHASH_ALWAYS_INLINE uint8_t pad_byte(const unsigned char *partial, uint64_t databitlen) {
  const unsigned r = static_cast<unsigned>(databitlen % 8);
  if (r == 0) return 0x80;
  return static_cast<uint8_t>((partial[0] & (0xFF << (8 - r)) & 0xFF) | (0x80 >> r));
}

}  // namespace crypthash
