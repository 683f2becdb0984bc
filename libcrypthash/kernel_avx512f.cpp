// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The whole state in four 512-bit registers, one row each, with variable rotations and selects (no
// VBMI2) for the rotations; groups of four messages in sixteen registers, and of two side by
// side, for crypthash_hash_many.
#include "../kernels/simd512/kernel512.h"
#include "../kernels/simd512/kernel512x4.h"
#include "four_messages.h"
#include "kernel.h"

#if !defined(__AVX512BW__) || defined(__AVX512VBMI2__)
#error "this unit is built with AVX-512F/VL/BW/DQ and without VBMI2"
#endif

namespace {
template <const crypthash::Instance &I>
using Single = crypthash::simd512::Kernel512<I, crypthash::simd512::RotationAvx512F>;
template <const crypthash::Instance &I>
using Four = crypthash::simd512::Kernel512x4<I, crypthash::simd512::RotationAvx512F>;
template <const crypthash::Instance &I>
using Two = crypthash::simd512::Kernel512x2<I, crypthash::simd512::RotationAvx512F>;
}  // namespace

CRYPTHASH_DEFINE_KERNEL_WITH_GROUPS(avx512f, Single, Four, Two)
