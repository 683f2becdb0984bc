// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Clearing bytes that held secrets: memset followed by a compiler barrier that takes the buffer's
// address, so that a store to memory about to die is not dropped as dead.
#pragma once

#include <stddef.h>
#include <string.h>

namespace crypthash::lib {

inline void wipe(void *p, size_t n) {
  memset(p, 0, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
}

}  // namespace crypthash::lib
