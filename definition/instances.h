// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The instances of the family as data, made from the one list of them
// (include/crypthash_instances.h). A library picks one with the compile definition
// CRYPTHASH_INSTANCE=<name>; the code takes rates and digest lengths from here. The exceptions
// are the fixed sizes of libcrypthash's public structures and of its saved form
// (include/libcrypthash.h: a block buffer of 160 bytes, the hasher sizes), which a C header has
// to spell out: libcrypthash checks them against the list at compile time.
#pragma once

#include <stdint.h>

#include <type_traits>

#include "../include/crypthash_instances.h"

namespace crypthash {

// Lengths in bits rounded up to whole bytes: ceil(bits / 8), for every output and message length
// of the family. One rounding for CryptHash's signed int hashbitlen and for the 64-bit lengths of
// libcrypthash, exact over the whole range of either (no overflow at INT64_MAX or 2^64 - 1).
//   bytes_of_bits    any length; none for zero or less (a negative count never wraps)
//   ceil_bytes       a length known to be zero or more (a caller that has already refused the
//                    rest calls it directly)
template <class Bits>
constexpr uint64_t ceil_bytes(Bits bits) {
  static_assert(std::is_integral_v<Bits>, "a bit count");
  if constexpr (std::is_signed_v<Bits>) {
    const int64_t n = bits;
    // The last seven values would overflow in the rounding up; none is a multiple of 8.
    if (n > INT64_MAX - 7) return static_cast<uint64_t>(n / 8 + 1);
    return static_cast<uint64_t>((n + 7) / 8);
  } else {
    const uint64_t n = bits;
    return n / 8 + (n % 8 != 0);
  }
}

template <class Bits>
constexpr uint64_t bytes_of_bits(Bits bits) {
  if constexpr (std::is_signed_v<Bits>) {
    if (bits <= 0) return 0;
  }
  return ceil_bytes(bits);
}

enum class Mode { plain, feed_forward, extendable };

struct Instance {
  const char *name;
  Mode mode;
  int rate;    // bytes of each block XORed into the start of the state
  int digest;  // digest bytes of the fixed-output instances; 0 for extendable output
  int rounds;

  constexpr int capacity() const { return 256 - rate; }
  // Plain sponges output the start of the state, feed-forward sponges its end.
  constexpr int digest_offset() const { return mode == Mode::feed_forward ? 256 - digest : 0; }
  // What CryptHash passes its driver as hashlen.
  constexpr bool fixed_output() const { return mode != Mode::extendable; }
  // The bytes CryptHash writes for a hashbitlen it accepts: the digest, or ceil(hashbitlen / 8)
  // of extendable output (none for zero or less).
  constexpr uint64_t output_bytes(int hashbitlen) const {
    return fixed_output() ? static_cast<uint64_t>(digest) : bytes_of_bits(hashbitlen);
  }
};

namespace instance {
// One constexpr Instance per line of the list, named as the instance, and `all` in the list's
// order, which is that of the C enum: all[CRYPTHASH_SPONGE384] is &sponge384.
#define CRYPTHASH_INSTANCE_VALUE_(name, ENUM, Type, mode, rate, digest, rounds) \
  inline constexpr Instance name{#name, Mode::mode, rate, digest, rounds};
CRYPTHASH_INSTANCE_LIST(CRYPTHASH_INSTANCE_VALUE_)
#undef CRYPTHASH_INSTANCE_VALUE_
#define CRYPTHASH_INSTANCE_ADDRESS_(name, ENUM, Type, mode, rate, digest, rounds) &name,
inline constexpr const Instance *all[] = {CRYPTHASH_INSTANCE_LIST(CRYPTHASH_INSTANCE_ADDRESS_)};
#undef CRYPTHASH_INSTANCE_ADDRESS_

// The longest block and the longest digest of the family.
constexpr int largest_rate() {
  int n = 0;
  for (const Instance *i : all) n = i->rate > n ? i->rate : n;
  return n;
}
constexpr int largest_digest() {
  int n = 0;
  for (const Instance *i : all) n = i->digest > n ? i->digest : n;
  return n;
}
}  // namespace instance

}  // namespace crypthash

#ifdef CRYPTHASH_INSTANCE
namespace crypthash {
inline constexpr Instance kInstance = instance::CRYPTHASH_INSTANCE;

#ifdef CRYPTHASH_DRIVER
// The build names the exported driver; it must be the one of the instance's mode.
#define CRYPTHASH_NAME_OF2(x) #x
#define CRYPTHASH_NAME_OF(x) CRYPTHASH_NAME_OF2(x)
constexpr bool same_name(const char *a, const char *b) {
  return *a == *b && (*a == 0 || same_name(a + 1, b + 1));
}
static_assert(same_name(CRYPTHASH_NAME_OF(CRYPTHASH_DRIVER),
                        kInstance.mode == Mode::feed_forward ? "hash_Fsponge" : "hash_sponge"),
              "the exported driver does not match the instance's mode");
#endif
}  // namespace crypthash
#endif
