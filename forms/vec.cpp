// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// 256-bit vector form: the 20-round permutation on eight AVX2 vectors, two lanes per vector, as
// one straight-line routine, and the padded-copy drivers that call it. Built once per instance;
// the instance comes from CRYPTHASH_INSTANCE, the exported permutation name from
// CRYPTHASH_PERMUTATION and, for the fixed-output instance, the driver name from CRYPTHASH_DRIVER.
#include <stdint.h>

#include "../kernels/simd256/kernel256.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

static_assert(kInstance.rounds == 20 && kInstance.mode != Mode::feed_forward,
              "the vector form serves the 20-round plain and extendable-output instances");
static_assert(kInstance.rate % 32 == 0, "blocks are absorbed 32 bytes at a time");

// The 20-round permutation in place on the 256 bytes at state (any alignment).
CRYPTHASH_EXPORT void CRYPTHASH_PERMUTATION(unsigned char *state) { simd256::permute<20>(state); }

// ---- Drivers ----------------------------------------------------------------------------------
namespace {

// The state in memory on a 32-byte boundary: blocks are XORed in 32 bytes per vector and the
// permutation is the exported routine.
struct Kernel : simd256::Kernel256<kInstance> {
  static void permute(Lanes &x) { CRYPTHASH_PERMUTATION(x.bytes); }
};

}  // namespace

#if defined(CRYPTHASH_DRIVER)
// Fixed output (sponge384): CryptHash passes hashbitlen / 8 and the rate to the exported driver,
// which checks the pair before anything else.
CRYPTHASH_EXPORT int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data,
                                      uint64_t databitlen, int /*hashbitlen*/,
                                      unsigned char *hashval) {
  static_assert(kInstance.mode == Mode::plain, "the fixed-output vector driver is the plain sponge");
  static_assert(kDriverChecksLength, "CryptHash leaves the length check to this driver");
  return fixed_output_driver<Kernel, Staging::padded_copy>(hashlen, rate, data, databitlen, hashval);
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  return CRYPTHASH_DRIVER(hashbitlen / 8, kInstance.rate, data, databitlen, hashbitlen, hashval);
}

#else
// Extendable output, all inside CryptHash: a length the build line refuses (zero or less) is
// refused before anything is read, allocated or written; the padded copy is freed before the
// squeeze.
CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  static_assert(kInstance.mode == Mode::extendable, "a fixed-output instance needs its driver");
  if (length_refused(hashbitlen)) return 1;
  return extendable_output<Kernel>(kInstance.rate, data, databitlen, hashbitlen, hashval);
}
#endif
