// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The sixteen lanes in sixteen WebAssembly SIMD128 values, four rounds per pass; built with
// -msimd128 into the SIMD module only, which loads only on engines that have SIMD128.
#include "../kernels/wasm128/kernel_wasm128.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(wasm128, ::crypthash::wasm128::KernelWasm128<I>)
