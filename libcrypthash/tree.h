// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What hasher.cpp asks of the tree instances (tree.cpp): which enum values they are, their facts,
// and the one-shot hash.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../definition/tree.h"

namespace crypthash::lib {

// The tree of an enum value, or NULL for a value that is not a tree instance.
const tree::Tree *tree_of(int instance);

// The one-shot output of a tree instance with an empty customization string: `bytes` whole
// input bytes into out_bytes bytes of out (the caller has checked the arguments). out may overlap
// data: the input is read whole before out is written.
void tree_hash(const tree::Tree &tree, const unsigned char *data, uint64_t bytes, unsigned char *out,
               uint64_t out_bytes);

}  // namespace crypthash::lib
