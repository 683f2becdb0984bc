// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The kernel half of kernel512.cpp for the emulated build, a unit of its own as in the AVX-512
// build.
#define CRYPTHASH_KERNEL512_CODE
#include "kernel512.cpp"
