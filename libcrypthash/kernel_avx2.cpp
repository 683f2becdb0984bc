// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The 256-bit vector permutation: two lanes per AVX2 vector, the rounds as straight-line code.
#include "../kernels/simd256/kernel256.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(avx2, ::crypthash::simd256::Kernel256<I>)
