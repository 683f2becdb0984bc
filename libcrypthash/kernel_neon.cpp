// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen NEON registers, four rounds per pass, with the logic every ARMv8-A
// core has.
#include "../kernels/neon/neon_lanes.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(neon, ::crypthash::neon::KernelNeon<I>)
