// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* crypthash_entries.h: the entry points that every kind of crypthash library shares. Include
 * crypthash.h, or crypthash_opt.h for the optimized and register-resident libraries: they add the
 * declaration of `permutation` that the library kind defines.
 *
 * Each library (libsponge384_ref.so, libfsponge768_opt.so, ...) holds one instance of the family
 * in one implementation and exports CryptHash; most also export their driver and permutation (see
 * forms/README.md for which library exports what). Link one library, or open it with
 * dlopen(path, RTLD_NOW | RTLD_LOCAL) and look the names up with dlsym.
 *
 * Lengths are in bits. Within a byte, message and digest bits count from the most significant bit
 * down. A library writes exactly the digest bytes into hashval and nothing else of the caller's
 * memory; it keeps no state between calls and every call is reentrant.
 */
#ifndef CRYPTHASH_ENTRIES_H
#define CRYPTHASH_ENTRIES_H

#include <stdint.h>

/* The libraries define CRYPTHASH_API as their export attribute before including this header, so
 * that the compiler checks every definition against these declarations. */
#ifndef CRYPTHASH_API
#define CRYPTHASH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Hashes the databitlen bits at data (ceil(databitlen / 8) bytes are read; the low bits of a final
 * partial byte are ignored) into hashval. The fixed-output instances write 48, 64, 96 or 128 bytes
 * and accept the hashbitlen values whose hashbitlen / 8 is that count (384 to 391, 512 to 519,
 * 768 to 775, 1024 to 1031; the _fast libraries exactly 512, 768 or 1024). The
 * extendable-output instances write ceil(hashbitlen / 8) bytes, the bits past hashbitlen cleared.
 * data may be NULL only when databitlen is 0. Returns 0 on success and 1 on failure (refused
 * length or pointer, or no memory for the padded copy); a failed call writes nothing into hashval.
 */
CRYPTHASH_API int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                            unsigned char *hashval);

/* The drivers behind CryptHash, exported by the libraries that have them. hashlen is the digest
 * length in bytes (fixed output; 0 for extendable output) and rate the block length in bytes.
 * The fixed-output drivers refuse any pair but their own with the line
 * "Invalid rate or hash length" on standard output and result 1; the extendable-output driver
 * takes any rate from 1 to 256 and refuses other rates with 1. */
CRYPTHASH_API int hash_sponge(int hashlen, int rate, const unsigned char *data,
                              uint64_t databitlen, int hashbitlen, unsigned char *hashval);
CRYPTHASH_API int hash_Fsponge(int hashlen, int rate, const unsigned char *data,
                               uint64_t databitlen, int hashbitlen, unsigned char *hashval);

/* The 20-round permutation of the vector libraries (AVX2), in place on 256 bytes. */
CRYPTHASH_API void orvo_perm(unsigned char *state);
CRYPTHASH_API void orvo_perm20(unsigned char *state);

#ifdef __cplusplus
}
#endif

#endif /* CRYPTHASH_ENTRIES_H */
