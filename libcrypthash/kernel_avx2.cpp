// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The 256-bit vector permutation: two lanes per AVX2 vector, the rounds as straight-line code,
// rotated with the fewest instructions; groups of four messages interleaved word by word in
// 256-bit vectors, and of two in 128-bit ones, for crypthash_hash_many and the trees' chunks.
#include "../kernels/interleaved/kernel_interleaved.h"
#include "../kernels/simd256/kernel256.h"
#include "four_messages.h"
#include "kernel.h"

#if !defined(__AVX2__)
#error "this unit is built with AVX2 enabled"
#endif

namespace {
template <const crypthash::Instance &I>
using Single = crypthash::simd256::Kernel256<I, crypthash::simd256::Rotations::fewest>;
template <const crypthash::Instance &I>
using Four = crypthash::interleaved::KernelInterleaved<I, 4>;
template <const crypthash::Instance &I>
using Two = crypthash::interleaved::KernelInterleaved<I, 2>;
}  // namespace

CRYPTHASH_DEFINE_KERNEL_WITH_GROUPS(avx2, Single, Four, Two)
