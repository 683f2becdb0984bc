// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Entry points exported from a library; everything else is built with hidden visibility. A form
// includes this before include/crypthash.h (or crypthash_opt.h), whose declarations then carry the
// same attribute.
#pragma once

#define CRYPTHASH_API __attribute__((visibility("default")))
#define CRYPTHASH_EXPORT extern "C" CRYPTHASH_API
#define CRYPTHASH_ALWAYS_INLINE inline __attribute__((always_inline))
