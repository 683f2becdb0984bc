// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The NEON kernel with the SHA3 extension's three-input XOR (EOR3) in the linear layer; built with
// -march=armv8.2-a+sha3, run only where the processor reports SHA3.
#include "../kernels/neon/neon_lanes.h"
#include "kernel.h"

#if !defined(__ARM_FEATURE_SHA3)
#error "kernel_neon_sha3.cpp is built with the SHA3 extension"
#endif

CRYPTHASH_DEFINE_KERNEL(neon_sha3, ::crypthash::neon::KernelNeon<I>)
