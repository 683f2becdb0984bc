// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// A form's contract as its build line declares it (crypthash_form() in CMakeLists.txt): the
// hashbitlen values its CryptHash accepts and whether a refused one prints the refusal line. The
// build passes them to every library as CRYPTHASH_ACCEPTS and CRYPTHASH_PRINTS_REFUSAL.
#pragma once

#include <stdio.h>

#include "../platform/attributes.h"
#include "../definition/accepts.h"
#include "../definition/instances.h"

namespace crypthash {

inline constexpr char kRefusal[] = "Invalid rate or hash length";

// Whether the contract A (definition/accepts.h) accepts hashbitlen for this instance.
template <Accepts A>
constexpr bool accepts(const Instance &instance, int hashbitlen) {
  if constexpr (A == Accepts::digest_bytes) {
    return hashbitlen / 8 == instance.digest;
  } else if constexpr (A == Accepts::exact_bits) {
    return hashbitlen == 8 * instance.digest;
  } else if constexpr (A == Accepts::any_length) {
    return true;
  } else {
    return hashbitlen > 0;
  }
}

// CryptHash's length check: true when the contract refuses hashbitlen, after the refusal line
// where the form prints it. The silent forms never reach puts, so the freestanding ones link
// without it.
template <Accepts A, bool Prints>
CRYPTHASH_ALWAYS_INLINE bool length_refused(const Instance &instance, int hashbitlen) {
  const bool refused = !accepts<A>(instance, hashbitlen);
  if constexpr (Prints) {
    if (refused) puts(kRefusal);
  }
  return refused;
}

#if defined(CRYPTHASH_INSTANCE) && defined(CRYPTHASH_ACCEPTS) && defined(CRYPTHASH_PRINTS_REFUSAL)
// The contract of the library being built, for its instance.
inline constexpr Accepts kAccepts = Accepts::CRYPTHASH_ACCEPTS;
inline constexpr bool kPrintsRefusal = CRYPTHASH_PRINTS_REFUSAL != 0;

CRYPTHASH_ALWAYS_INLINE bool length_refused(int hashbitlen) {
  return length_refused<kAccepts, kPrintsRefusal>(kInstance, hashbitlen);
}

// A fixed-output CryptHash that passes hashbitlen / 8 to the exported driver leaves the length
// check to the driver's check of the (rate, digest length) pair, which prints the refusal line:
// that is this contract.
inline constexpr bool kDriverChecksLength = kAccepts == Accepts::digest_bytes && kPrintsRefusal;
#endif

}  // namespace crypthash
