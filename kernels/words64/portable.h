// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The portable kernel: the state in memory as its 256 canonical bytes, blocks XORed in as 8-byte
// words, the unrolled permutation (words loaded and stored little-endian by shifts, so the byte
// order of the machine does not matter). Plain C++ without intrinsics: it builds for any
// processor, and is the last kernel of every architecture's list in the streaming library.
#pragma once

#include <stdint.h>

#include "../../platform/attributes.h"
#include "../../definition/instances.h"
#include "../bytes.h"
#include "unrolled_rounds.h"

namespace crypthash::portable {

// state ^= block over n bytes: 8-byte words, then single bytes. XOR works byte by byte, so a word
// in the machine's own byte order gives the same bytes on every machine.
CRYPTHASH_ALWAYS_INLINE void xor_bytes(unsigned char *state, const unsigned char *block, int n) {
  int k = 0;
  for (; n - k >= 8; k += 8) {
    *reinterpret_cast<Bytes8 *>(state + k) ^= *reinterpret_cast<const Bytes8 *>(block + k);
  }
  for (; k < n; ++k) state[k] ^= block[k];
}

template <const Instance &I>
struct Kernel : ByteStateKernel<I> {
  using typename ByteStateKernel<I>::Lanes;
  CRYPTHASH_ALWAYS_INLINE static void absorb_block(Lanes &x, const unsigned char *block) {
    xor_bytes(x.bytes, block, I.rate);
  }
  CRYPTHASH_ALWAYS_INLINE static void permute(Lanes &x) { unrolled::permute(x.bytes, I.rounds); }
};

}  // namespace crypthash::portable
