// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Reference form: the reference permutation (plain loops over lane arrays) and the drivers, the
// message copied into a padded heap block. Built once per instance; the instance comes from
// CRYPTHASH_INSTANCE and the exported driver name from CRYPTHASH_DRIVER.
#include <stdint.h>

#include "../kernels/reference/rounds.h"
#include "../platform/attributes.h"
#include "../definition/constants.h"
#include "../definition/instances.h"
#include "../sponge/driver.h"
#include "../include/crypthash.h"

using namespace crypthash;

// Counts above the 24 constants leave the state as it was, like counts of zero or less.
CRYPTHASH_EXPORT void permutation(unsigned char *state, int rounds) {
  using namespace reference;
  State s;
  for (int k = 0; k < 16; ++k) {
    s.lane[k].w[0] = load_word(state + 16 * k);
    s.lane[k].w[1] = load_word(state + 16 * k + 8);
  }
  if (rounds <= kMaxRounds) {
    for (int j = 0; j < rounds; ++j) round_function(s, j);
  }
  for (int k = 0; k < 16; ++k) {
    store_word(state + 16 * k, s.lane[k].w[0]);
    store_word(state + 16 * k + 8, s.lane[k].w[1]);
  }
}

namespace {

// The state in memory, permuted by the reference permutation; blocks of any rate are XORed in
// byte by byte.
struct Kernel : ByteStateKernel<kInstance> {
  [[maybe_unused]] static constexpr bool kAnyRate = true;
  static void permute(Lanes &x) { permutation(x.bytes, kInstance.rounds); }
};

}  // namespace

// Fixed output: the (rate, digest length) pair is checked first, with the refusal line.
// Extendable output: any rate from 1 to 256.
CRYPTHASH_EXPORT int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data,
                                      uint64_t databitlen, int hashbitlen,
                                      unsigned char *hashval) {
  if constexpr (kInstance.mode == Mode::extendable) {
    return extendable_output<Kernel>(rate, data, databitlen, hashbitlen, hashval);
  } else {
    return fixed_output_driver<Kernel, Staging::padded_copy>(hashlen, rate, data, databitlen,
                                                             hashval);
  }
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  static_assert(!kInstance.fixed_output() || kDriverChecksLength,
                "CryptHash leaves the length check to the driver");
  if constexpr (!kInstance.fixed_output()) {
    if (length_refused(hashbitlen)) return 1;
  }
  const int hashlen = kInstance.fixed_output() ? hashbitlen / 8 : 0;
  return CRYPTHASH_DRIVER(hashlen, kInstance.rate, data, databitlen, hashbitlen, hashval);
}
