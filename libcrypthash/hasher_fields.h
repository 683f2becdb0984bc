// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What the saved state (saved_state.cpp) reads and sets of a hasher beyond its public calls: the
// phase, numbered as the saved form numbers it, and the checks every call makes. The functions
// live in hasher.cpp beside the phases and the check value they rely on.
#pragma once

#include "../include/libcrypthash.h"

namespace crypthash::lib {

enum class SavedPhase : int { absorbing = 1, partial = 2, squeezing = 3, finished = 4 };

// CRYPTHASH_OK, CRYPTHASH_ERROR_NULL or CRYPTHASH_ERROR_HASHER, as every call checks a hasher;
// on CRYPTHASH_OK *phase is its phase.
int hasher_phase(const crypthash_hasher *h, SavedPhase *phase);

// Gives h the phase and seals it; whether its fields then pass the checks every call makes.
bool set_hasher_phase(crypthash_hasher *h, SavedPhase phase);

}  // namespace crypthash::lib
