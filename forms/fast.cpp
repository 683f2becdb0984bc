// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Self-contained form: CryptHash is the whole library. It needs no other shared library and calls
// no function; the streaming driver, the rounds and the tail copy are all expanded inside it. The
// sixteen lanes live in 128-bit vector registers and the rounds run four per pass, so every
// rotation amount is an immediate. Built once per fixed-output instance (CRYPTHASH_INSTANCE),
// without a runtime library.
#include <stdint.h>

#include "../kernels/simd128/kernel128.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

namespace {

static_assert(kInstance.fixed_output(), "this form serves the fixed-output instances");
static_assert(kInstance.mode != Mode::feed_forward || kInstance.rate % 16 != 0,
              "the feed-forward rates split a lane");

using Kernel = simd128::Kernel128<kInstance, simd128::FourRoundPasses>;

}  // namespace

// The length as the build line declares it (exactly the digest length in bits), then the
// pointers; every refusal is silent and writes nothing.
CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  if (length_refused(hashbitlen)) return 1;
  return fixed_output<Kernel, Staging::streamed>(data, databitlen, hashval);
}
