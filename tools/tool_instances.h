// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The instances the tool hashes with, in libcrypthash's order: the sponge instances of the
// family, then the tree instances, which the tool describes by their sponge (extendable output,
// its rate and rounds). libcrypthash computes the trees; no one-shot library does.
#pragma once

#include "../include/crypthash_instances.h"
#include "../definition/instances.h"

namespace crypthash::tool {

namespace tree_instance {
#define CRYPTHASH_TOOL_TREE_VALUE_(name, ENUM, Type, sponge)                                     \
  inline constexpr Instance name{#name, instance::sponge.mode, instance::sponge.rate,            \
                                 instance::sponge.digest, instance::sponge.rounds};
CRYPTHASH_TREE_LIST(CRYPTHASH_TOOL_TREE_VALUE_)
#undef CRYPTHASH_TOOL_TREE_VALUE_
}  // namespace tree_instance

#define CRYPTHASH_TOOL_SPONGE_ADDRESS_(name, ENUM, Type, mode, rate, digest, rounds) &instance::name,
#define CRYPTHASH_TOOL_TREE_ADDRESS_(name, ENUM, Type, sponge) &tree_instance::name,
inline constexpr const Instance *kInstances[] = {
    CRYPTHASH_INSTANCE_LIST(CRYPTHASH_TOOL_SPONGE_ADDRESS_)
    CRYPTHASH_TREE_LIST(CRYPTHASH_TOOL_TREE_ADDRESS_)};
#undef CRYPTHASH_TOOL_SPONGE_ADDRESS_
#undef CRYPTHASH_TOOL_TREE_ADDRESS_

}  // namespace crypthash::tool
