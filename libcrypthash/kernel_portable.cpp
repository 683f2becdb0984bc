// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The portable kernel: the unrolled permutation in plain C++ without intrinsics, for any processor
// (it needs the architecture's baseline, SSE2 on x86-64, which its level's flags give it).
#include "../kernels/words64/portable.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(portable, ::crypthash::portable::Kernel<I>)
