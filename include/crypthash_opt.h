// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* crypthash_opt.h: the entry points of the crypthash libraries (crypthash_entries.h) and the
 * permutation as the optimized and register-resident libraries export it, the round count a
 * uint32_t. The reference and unrolled libraries take it as an int: include crypthash.h for
 * those instead. A call with a count from 0 to 24 behaves the same in both. */
#ifndef CRYPTHASH_OPT_H
#define CRYPTHASH_OPT_H

#include "crypthash_entries.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Applies `rounds` rounds of the 2048-bit permutation to the 256 bytes at state, in place. A count
 * of 0, less than 0 or more than 24 leaves the state unchanged. */
CRYPTHASH_API void permutation(unsigned char *state, uint32_t rounds);

#ifdef __cplusplus
}
#endif

#endif /* CRYPTHASH_OPT_H */
