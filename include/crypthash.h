// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* crypthash.h: the entry points of the crypthash libraries (crypthash_entries.h) and the
 * permutation as the reference and unrolled libraries export it, the round count an int. The
 * optimized and register-resident libraries take it as uint32_t: include crypthash_opt.h for
 * those instead. A call with a count from 0 to 24 behaves the same in both. */
#ifndef CRYPTHASH_H
#define CRYPTHASH_H

#include "crypthash_entries.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Applies `rounds` rounds of the 2048-bit permutation to the 256 bytes at state, in place. A count
 * of 0, less than 0 or more than 24 leaves the state unchanged. */
CRYPTHASH_API void permutation(unsigned char *state, int rounds);

#ifdef __cplusplus
}
#endif

#endif /* CRYPTHASH_H */
