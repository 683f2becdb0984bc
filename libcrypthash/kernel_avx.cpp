// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen 128-bit registers, four rounds per pass, in three-operand AVX
// code with one-instruction byte rotations.
#include "../kernels/simd128/kernel128.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(avx,
                        ::crypthash::simd128::Kernel128<I, ::crypthash::simd128::FourRoundPasses>)
