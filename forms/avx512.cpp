// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// AVX-512 form: the whole state in four 512-bit registers, one row of four lanes each, the rounds
// as three-input logic, in-register permutes, and rotations by variable rotates and selects, so
// that AVX-512F/VL/BW/DQ suffice and every AVX-512 processor runs it. CryptHash alone, with the
// streaming staging: full blocks straight from the caller's buffer, only the final block
// assembled, nothing allocated. The length comes first, as its build line declares it (the digest
// lengths the reference accepts, a refused one returning 1 silently; for extendable output any,
// zero or less returning 0 and writing nothing), then the pointers. Both answers come from scalar
// checks made before the first AVX-512 instruction, so they hold on any processor. Built once per instance (CRYPTHASH_INSTANCE).
#include <stdint.h>

#include "../kernels/simd512/kernel512.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

namespace {
using Kernel = simd512::Kernel512<kInstance, simd512::RotationAvx512F>;
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  if (length_refused(hashbitlen)) return 1;
  if constexpr (kInstance.fixed_output()) {
    return fixed_output<Kernel, Staging::streamed>(data, databitlen, hashval);
  } else {
    // Nothing to write: the pointer checks alone decide, and the message need not be absorbed.
    if (hashbitlen <= 0) return pointers_refused(data, databitlen, hashval) ? 1 : 0;
    return extendable_streamed<Kernel>(data, databitlen, hashbitlen, hashval);
  }
}
