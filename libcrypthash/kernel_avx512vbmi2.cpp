// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The whole state in four 512-bit registers, one row each, with VBMI2 concatenate-shifts for the
// rotations; groups of four messages in sixteen registers, and of two side by side, for
// crypthash_hash_many.
#include "../kernels/simd512/kernel512.h"
#include "../kernels/simd512/kernel512x4.h"
#include "four_messages.h"
#include "kernel.h"

#if !defined(__AVX512VBMI2__)
#error "this unit is built with AVX-512 VBMI2 enabled"
#endif

namespace {
template <const crypthash::Instance &I>
using Single = crypthash::simd512::Kernel512<I, crypthash::simd512::RotationVbmi2>;
template <const crypthash::Instance &I>
using Four = crypthash::simd512::Kernel512x4<I, crypthash::simd512::RotationVbmi2>;
template <const crypthash::Instance &I>
using Two = crypthash::simd512::Kernel512x2<I, crypthash::simd512::RotationVbmi2>;
}  // namespace

CRYPTHASH_DEFINE_KERNEL_WITH_GROUPS(avx512vbmi2, Single, Four, Two)
