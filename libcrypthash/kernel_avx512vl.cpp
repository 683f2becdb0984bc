// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The 128-bit register-resident code with AVX-512VL: the S-box and the linear layer take the
// three-input logic instruction, and thirty-two registers hold the lanes and the temporaries.
#include "../kernels/simd128/kernel128.h"
#include "kernel.h"

#if !defined(__AVX512VL__)
#error "this unit is built with AVX-512VL enabled"
#endif

CRYPTHASH_DEFINE_KERNEL(avx512vl,
                        ::crypthash::simd128::Kernel128<I, ::crypthash::simd128::FourRoundPasses>)
