// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The S-box and linear layer written once, for any lane type with ^, & and | (64-bit words,
// 128-bit vectors): the forms instantiate them on their own values.
#pragma once

#include <stdint.h>

#include "../platform/attributes.h"
#include "constants.h"

namespace crypthash {

// S-box of one column, rows 0 to 3. y3 and y1 are formed first because y0 and y2 use them.
template <class V>
CRYPTHASH_ALWAYS_INLINE void sbox_column(V x0, V x1, V x2, V x3, V &y0, V &y1, V &y2, V &y3) {
  y1 = x0 ^ (x1 | x2);
  y3 = x1 ^ (x2 & x3);
  y0 = x3 ^ (x0 & y3);
  y2 = x2 ^ (x3 & y1);
}

// Linear layer in 38 XORs on shared partial sums: s[k] is S-box output lane k, out[i] output lane
// i. It equals the table kLinearTerms taken term by term (102 XORs), as the static_asserts at the
// end of this file prove.
template <class V>
constexpr CRYPTHASH_ALWAYS_INLINE void linear_layer(const V (&s)[16], V (&out)[16]) {
  const V p01 = s[0] ^ s[1], p23 = s[2] ^ s[3], p45 = s[4] ^ s[5], p67 = s[6] ^ s[7];
  const V p89 = s[8] ^ s[9], pAB = s[10] ^ s[11], pCD = s[12] ^ s[13], pEF = s[14] ^ s[15];
  const V a = pCD ^ s[11], b = p23 ^ s[13], c = p67 ^ s[13], d = c ^ s[1];
  const V e = pEF ^ s[9], f = p01 ^ s[15], g = p45 ^ s[15], h = g ^ s[3];
  const V i = pAB ^ s[5], k = p89 ^ s[7], m = p23 ^ pEF, n = p01 ^ pCD;
  out[2] = pAB ^ f;
  const V l = pAB ^ h;
  out[6] = l ^ pEF;
  out[0] = p89 ^ b;
  const V r = p89 ^ d;
  out[4] = r ^ pCD;
  out[8] = n ^ i;
  out[12] = e ^ p45;
  out[14] = p67 ^ a;
  out[10] = m ^ k;
  out[1] = b ^ out[2];
  out[5] = d ^ out[6];
  out[9] = i ^ out[10];
  out[3] = f ^ out[0];
  out[11] = k ^ out[8];
  out[15] = a ^ out[12];
  out[13] = e ^ out[14];
  out[7] = h ^ out[4];
}

}  // namespace crypthash

namespace crypthash {

// The same linear layer in 28 steps where the lane type has a three-input XOR, xor3(a, b, c)
// (found by argument-dependent lookup): 8 pair sums, 14 three-input and 6 two-input XORs.
template <class V>
constexpr CRYPTHASH_ALWAYS_INLINE void linear_layer_xor3(const V (&s)[16], V (&out)[16]) {
  const V p01 = s[0] ^ s[1], p23 = s[2] ^ s[3], p45 = s[4] ^ s[5], p67 = s[6] ^ s[7];
  const V p89 = s[8] ^ s[9], pAB = s[10] ^ s[11], pCD = s[12] ^ s[13], pEF = s[14] ^ s[15];
  const V h = xor3(p45, s[15], s[3]), d = xor3(p67, s[13], s[1]);
  const V i = pAB ^ s[5], k = p89 ^ s[7];
  out[0] = xor3(p89, p23, s[13]);
  out[2] = xor3(pAB, p01, s[15]);
  out[4] = xor3(p89, d, pCD);
  out[6] = xor3(pAB, h, pEF);
  out[8] = xor3(p01, pCD, i);
  out[10] = xor3(p23, pEF, k);
  out[12] = xor3(pEF, s[9], p45);
  out[14] = xor3(p67, pCD, s[11]);
  out[1] = xor3(p23, s[13], out[2]);
  out[3] = xor3(p01, s[15], out[0]);
  out[5] = d ^ out[6];
  out[7] = h ^ out[4];
  out[9] = i ^ out[10];
  out[11] = k ^ out[8];
  out[13] = xor3(pEF, s[9], out[14]);
  out[15] = xor3(pCD, s[11], out[12]);
}

}  // namespace crypthash

namespace crypthash {
namespace linear_layer_proof {

// A lane stood for by the set of S-box output lanes XORed into it, so that running either
// formulation on the sixteen single-lane sets yields the terms of every output lane.
struct Terms {
  uint16_t lanes;
  constexpr Terms operator^(Terms other) const { return {static_cast<uint16_t>(lanes ^ other.lanes)}; }
};
constexpr Terms xor3(Terms a, Terms b, Terms c) { return a ^ b ^ c; }

template <bool kThreeInput>
constexpr bool equals_the_table() {
  Terms s[16] = {}, out[16] = {};
  for (int k = 0; k < 16; ++k) s[k] = {static_cast<uint16_t>(1u << k)};
  if constexpr (kThreeInput) {
    linear_layer_xor3(s, out);
  } else {
    linear_layer(s, out);
  }
  for (int i = 0; i < 16; ++i) {
    if (out[i].lanes != kLinearTerms[i]) return false;
  }
  return true;
}

static_assert(equals_the_table<false>(), "linear_layer differs from kLinearTerms");
static_assert(equals_the_table<true>(), "linear_layer_xor3 differs from kLinearTerms");

}  // namespace linear_layer_proof
}  // namespace crypthash
