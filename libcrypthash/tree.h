// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What hasher.cpp and saved_state.cpp ask of the tree instances (tree.cpp): which enum values they
// are, their facts, the one-shot hash and what a saved state holds.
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

// What a tree's saved state of CRYPTHASH_TREE_EXPORT_SIZE bytes holds, for crypthash_saved_info:
// its enum value and its crypthash_saved_phase (absorbing or squeezing), checked as
// crypthash_tree_import checks it (an error and nothing written for a state it refuses).
int tree_saved_info(const unsigned char *buf, int *instance, int *phase);

}  // namespace crypthash::lib
