// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The hashbitlen values a CryptHash accepts, one of the contracts a form declares. Here, below
// both, so that the sponge's length check and the product table name the same type.
#pragma once

namespace crypthash {

enum class Accepts {
  digest_bytes,     // every value whose hashbitlen / 8 is the digest length in bytes
  exact_bits,       // exactly 8 x digest bytes
  any_length,       // extendable output: everything; zero or less writes nothing, result 0
  positive_length,  // extendable output: 1 and above; zero or less gives result 1
};

}  // namespace crypthash
