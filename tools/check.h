// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash --check: verifies the lines of digest lists, as sha512sum -c does.
#pragma once

#include "console.h"
#include "mac_keys.h"
#include "options.h"
#include "run.h"

namespace crypthash::tool {

// Checks every list of opts.files in turn; 1 if anything in any of them failed. `keys` (--hmac):
// the lines are MACs under that key.
int check_lists(const Options &opts, Libraries &libraries, const MacKeys *keys, Console &console);

}  // namespace crypthash::tool
