// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* libcrypthash.h: the crypthash library. Every instance of the family behind one streaming
 * interface, with the fastest code path this processor and operating system can run chosen at
 * run time.
 *
 *   crypthash_hasher h;
 *   crypthash_init(&h, CRYPTHASH_FSPONGE768);
 *   crypthash_update(&h, "ab", 2);
 *   crypthash_update(&h, "c", 1);
 *   unsigned char digest[96];
 *   crypthash_final(&h, digest, sizeof digest);
 *
 * Every digest equals the one-shot CryptHash of the instance's libraries on the same bits.
 * Within a byte, message and output bits count from the most significant bit down.
 *
 * Every function that can fail returns 0 on success and a nonzero crypthash_error otherwise; a
 * failed call writes nothing into the caller's output and leaves the hasher as it was
 * (crypthash_hmac_verify's CRYPTHASH_ERROR_MISMATCH is a verdict, not a refusal: the message is
 * ended as on a match). The library
 * prints nothing, allocates nothing and keeps no mutable global state beyond the once-made choice
 * of code path. Distinct hashers may be used on any number of threads at once; one hasher must not
 * be used by two threads at the same time.
 */
#ifndef LIBCRYPTHASH_H
#define LIBCRYPTHASH_H

#include <stddef.h>
#include <stdint.h>

#include "crypthash_instances.h"

/* The library defines CRYPTHASH_API as its export attribute before including this header, so that
 * the compiler checks every definition against these declarations. */
#ifndef CRYPTHASH_API
#define CRYPTHASH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The project's version (the top-level CMakeLists.txt); the build refuses to configure when
 * these differ from it. */
#define CRYPTHASH_VERSION_MAJOR 0
#define CRYPTHASH_VERSION_MINOR 3
#define CRYPTHASH_VERSION_PATCH 0
#define CRYPTHASH_VERSION_STRING "0.3.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH, for comparisons in the preprocessor. */
#define CRYPTHASH_VERSION_NUMBER 300

/* One enumerator per line of CRYPTHASH_INSTANCE_LIST (crypthash_instances.h), numbered from 0 in
 * its order. The first six: CRYPTHASH_SPONGE384 = 0 (plain sponge, 384-bit digest, rate 160 bytes),
 * CRYPTHASH_SPONGE512 = 1, CRYPTHASH_FSPONGE768 = 2 and CRYPTHASH_FSPONGE1024 = 3 (feed-forward
 * sponges), CRYPTHASH_XOF128 = 4 and CRYPTHASH_XOF160 = 5 (extendable output); the list gives each
 * one's mode, rate, digest bytes and rounds. New instances are added at the end, so that no value
 * ever changes. */
#define CRYPTHASH_INSTANCE_ENUMERATOR_(name, ENUM, Type, mode, rate, digest, rounds) CRYPTHASH_##ENUM,
#define CRYPTHASH_TREE_ENUMERATOR_(name, ENUM, Type, sponge) CRYPTHASH_##ENUM,
enum crypthash_instance {
  CRYPTHASH_INSTANCE_LIST(CRYPTHASH_INSTANCE_ENUMERATOR_)
  CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_ENUMERATOR_)
};
#undef CRYPTHASH_TREE_ENUMERATOR_
#undef CRYPTHASH_INSTANCE_ENUMERATOR_
/* The number of sponge instances (those of CRYPTHASH_INSTANCE_LIST, which crypthash_hasher
 * hashes), a constant expression that #if can test. The tree instances follow them:
 * CRYPTHASH_TREE128 = 6 and CRYPTHASH_TREE160 = 7, CRYPTHASH_TREE_COUNT of them, hashed by
 * crypthash_tree_hasher (below) and by crypthash_hash. */
#define CRYPTHASH_INSTANCE_COUNT (0 CRYPTHASH_INSTANCE_LIST(CRYPTHASH_INSTANCE_ONE_))
#define CRYPTHASH_TREE_COUNT (0 CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_ONE_))

enum crypthash_error {
  CRYPTHASH_OK = 0,
  CRYPTHASH_ERROR_NULL = 1,        /* a NULL pointer where bytes are to be read or written */
  CRYPTHASH_ERROR_INSTANCE = 2,    /* not one of the enum's values */
  CRYPTHASH_ERROR_HASHER = 3,      /* the hasher was never initialised, or is corrupted */
  CRYPTHASH_ERROR_FINISHED = 4,    /* update or final after final (or after squeeze) */
  CRYPTHASH_ERROR_PARTIAL = 5,     /* update after an update_bits that ended inside a byte */
  CRYPTHASH_ERROR_LENGTH = 6,      /* a digest length other than the instance's, or a bit count
                                      beyond 2^64 - 1 */
  CRYPTHASH_ERROR_MODE = 7,        /* squeeze on a fixed-output instance, final on an
                                      extendable-output one */
  CRYPTHASH_ERROR_KERNEL = 8,      /* no kernel of that name in this build */
  CRYPTHASH_ERROR_UNSUPPORTED = 9, /* this processor or operating system cannot run that kernel */
  CRYPTHASH_ERROR_STATE = 10,      /* not a saved state this library wrote, or a damaged one */
  CRYPTHASH_ERROR_MISMATCH = 11    /* the MAC differs from the one expected */
};

/* A hash in progress: a plain struct, CRYPTHASH_HASHER_SIZE bytes with the alignment of
 * uint64_t. It may live on the stack; copying it (memcpy or assignment) clones the hash in
 * progress. Its fields are private: use the functions below. */
#define CRYPTHASH_HASHER_SIZE 448
typedef struct crypthash_hasher {
  uint64_t state_[32];          /* the 256-byte sponge state */
  unsigned char buffer_[160];   /* message bytes of the block not yet absorbed */
  uint64_t absorbed_bits_;      /* message bits taken so far */
  uint32_t check_;              /* set by crypthash_init, tied to the fields below */
  uint16_t buffered_;           /* bytes in buffer_; squeeze: bytes of the block already read */
  uint8_t instance_;
  uint8_t phase_;               /* absorbing, partial byte taken, squeezing, finished */
  uint64_t reserved_[2];
} crypthash_hasher;

/* Starts a hash of the instance. h needs no prior initialisation. A tree instance is refused with
 * CRYPTHASH_ERROR_MODE: it has a hasher of its own, crypthash_tree_hasher. */
CRYPTHASH_API int crypthash_init(crypthash_hasher *h, enum crypthash_instance instance);

/* Absorbs `bytes` bytes; data may be NULL only when bytes is 0. Any number of calls of any sizes
 * give the digest of the bytes concatenated. */
CRYPTHASH_API int crypthash_update(crypthash_hasher *h, const void *data, size_t bytes);

/* Absorbs `bits` bits: ceil(bits / 8) bytes are read, and a final partial byte contributes its
 * bits from the most significant down (its low bits are ignored), as CryptHash reads a message.
 * When bits is not a multiple of 8 this must be the last update: any later update is refused with
 * CRYPTHASH_ERROR_PARTIAL. */
CRYPTHASH_API int crypthash_update_bits(crypthash_hasher *h, const void *data, uint64_t bits);

/* Fixed-output instances: writes the digest (crypthash_digest_size bytes; `bytes` must be exactly
 * that) and finishes the hash. Only crypthash_reset or crypthash_init may follow. */
CRYPTHASH_API int crypthash_final(crypthash_hasher *h, unsigned char *digest, size_t bytes);

/* Extendable-output instances: writes the next `bytes` bytes of output. The first call ends the
 * message; calls may be repeated and yield one byte stream, the same as a one-shot hash of any
 * length. */
CRYPTHASH_API int crypthash_squeeze(crypthash_hasher *h, unsigned char *out, size_t bytes);

/* Starts the same instance again from the empty message. */
CRYPTHASH_API int crypthash_reset(crypthash_hasher *h);

/* One-shot: the databitlen bits at data (as crypthash_update_bits reads them) into out. For the
 * fixed-output instances outbits must be the digest length in bits; for extendable output
 * ceil(outbits / 8) bytes are written (outbits > 0) and the bits past outbits in the last byte are
 * cleared, as CryptHash does. out may overlap data: the message is read whole before out is
 * written. A tree instance hashes whole bytes only (databitlen a multiple of 8, else
 * CRYPTHASH_ERROR_LENGTH) with an empty customization string. */
CRYPTHASH_API int crypthash_hash(enum crypthash_instance instance, const void *data,
                                 uint64_t databitlen, unsigned char *out, uint64_t outbits);

/* count messages of one sponge instance at once (a tree instance is refused with
 * CRYPTHASH_ERROR_MODE), each as crypthash_hash would hash it (out[i] receives
 * the output of message i). Uses multi-message kernels where the processor has them. Either every
 * output is written and 0 is returned, or (on a refused argument) none is.
 * Buffers may overlap, with one result on every kernel: that of crypthash_hash called for
 * i = 0, 1, ..., count - 1 in turn. Message i is read after out[0] to out[i - 1] are written, and
 * out[i] is written after message i is read. So out[i] may be data[i] (in place), data[i + 1] may
 * be out[i] (a chain of hashes), and where outputs overlap the later one's bytes stand. */
CRYPTHASH_API int crypthash_hash_many(enum crypthash_instance instance, size_t count,
                                      const void *const data[], const uint64_t databitlen[],
                                      unsigned char *const out[], uint64_t outbits);

/* The instance with that name ("sponge384", ..., "xof160", "tree128", "tree160") in any case ("SPONGE384" too), or -1.
 * Names are printed in lowercase, as crypthash_instance_name gives them. */
CRYPTHASH_API int crypthash_instance_by_name(const char *name);
/* The name of an instance, or NULL for a value outside the enum. */
CRYPTHASH_API const char *crypthash_instance_name(enum crypthash_instance instance);
/* Digest bytes of a fixed-output instance, 0 for extendable output or an unknown instance. */
CRYPTHASH_API size_t crypthash_digest_size(enum crypthash_instance instance);
/* Rate in bytes (the block size; a tree instance's is that of its sponge), 0 for an unknown
 * instance. */
CRYPTHASH_API size_t crypthash_block_size(enum crypthash_instance instance);

/* The name of the code path in use ("portable", "avx", "avx512vl", "avx2", ...). */
CRYPTHASH_API const char *crypthash_kernel(void);
/* The names of every kernel this build has, fastest kind of code first, then NULL. */
CRYPTHASH_API const char *const *crypthash_kernels(void);
/* 1 if this processor and operating system can run the kernel, 0 if not or if unknown. */
CRYPTHASH_API int crypthash_kernel_supported(const char *name);
/* Uses the named kernel for the whole process from now on; NULL returns to the automatic choice:
 * the first kernel of crypthash_kernels() that this machine runs, or on a processor family measured
 * to favour another order, the first of that order that it runs. A kernel this machine cannot
 * run is refused (CRYPTHASH_ERROR_UNSUPPORTED), never executed; an unknown name is refused with
 * CRYPTHASH_ERROR_KERNEL. Hashers in progress continue on the new kernel.
 * The environment variable CRYPTHASH_KERNEL, read once at the first call that hashes or asks for
 * crypthash_kernel(), names the kernel to start with; a name that is unknown, or that this machine
 * cannot run, is ignored there and the automatic choice stays. */
CRYPTHASH_API int crypthash_use_kernel(const char *name);

/* CRYPTHASH_VERSION_STRING of the library actually loaded. */
CRYPTHASH_API const char *crypthash_version(void);
/* A short English description of an error code; never NULL. */
CRYPTHASH_API const char *crypthash_strerror(int code);

/* ---- Keyed hashing: HMAC -------------------------------------------------------------------- */

/* HMAC over one of the four fixed-output instances; the block B is the instance's rate, and H the
 * instance's digest. With ipad the byte 0x36 and opad 0x5C, each repeated over the length of K0:
 *
 *   K0 = K, zero-padded to B bytes,        when the key has at most B bytes;
 *        H(K), zero-padded to B bytes,     otherwise. fsponge1024's digest (128 bytes) is longer
 *                                          than its block (120): K0 is then the whole 128-byte
 *                                          H(K), neither truncated nor padded;
 *   HMAC(K, m) = H((K0 ^ opad) || H((K0 ^ ipad) || m)).
 *
 * This is what Python's hmac module computes with the crypthash module's constructors.
 *
 *   crypthash_hmac_hasher m;
 *   crypthash_hmac_init(&m, CRYPTHASH_SPONGE512, key, keybytes);
 *   crypthash_hmac_update(&m, "ab", 2);
 *   crypthash_hmac_update(&m, "c", 1);
 *   unsigned char mac[64];
 *   crypthash_hmac_final(&m, mac, sizeof mac);
 *
 * A plain struct, CRYPTHASH_HMAC_HASHER_SIZE bytes with the alignment of uint64_t: copying it
 * clones the MAC in progress. It holds no copy of the key itself, but the hashes begun on
 * K0 ^ ipad and K0 ^ opad, from which the MAC of any message follows, until crypthash_hmac_wipe
 * clears them: call it when done with the key (final and verify end the message, not the key, so
 * that crypthash_hmac_reset can start another message under it). Errors as for the hasher: a
 * refused call writes nothing and leaves the struct as it was. */
#define CRYPTHASH_HMAC_HASHER_SIZE (3 * CRYPTHASH_HASHER_SIZE)
typedef struct crypthash_hmac_hasher {
  crypthash_hasher inner_; /* H((K0 ^ ipad) || message so far) */
  crypthash_hasher outer_; /* H((K0 ^ opad) || ...), waiting for the inner digest */
  crypthash_hasher keyed_; /* H((K0 ^ ipad) || ...) before any message: where reset starts */
} crypthash_hmac_hasher;

/* Starts a MAC with the key (key may be NULL only when keybytes is 0). An extendable-output
 * instance is refused with CRYPTHASH_ERROR_MODE. m needs no prior initialisation; a key it held
 * before is replaced. */
CRYPTHASH_API int crypthash_hmac_init(crypthash_hmac_hasher *m, enum crypthash_instance instance,
                                      const void *key, size_t keybytes);
/* Absorbs message bytes; data may be NULL only when bytes is 0. */
CRYPTHASH_API int crypthash_hmac_update(crypthash_hmac_hasher *m, const void *data, size_t bytes);
/* Writes the MAC (`bytes` must be the instance's digest size) and ends the message: update,
 * final and verify are then refused with CRYPTHASH_ERROR_FINISHED until crypthash_hmac_reset or
 * crypthash_hmac_init. The key's hashes stay (crypthash_hmac_wipe clears them). */
CRYPTHASH_API int crypthash_hmac_final(crypthash_hmac_hasher *m, unsigned char *mac, size_t bytes);
/* Finishes the MAC as crypthash_hmac_final does and compares it with the `bytes` bytes at
 * `expected`, in time that depends on neither: 0 when they are equal, CRYPTHASH_ERROR_MISMATCH
 * when they differ. The computed MAC is written nowhere and cleared from the library's memory.
 * Refused, with the struct left as it was: `bytes` other than the digest size
 * (CRYPTHASH_ERROR_LENGTH; the length is no secret), expected NULL (CRYPTHASH_ERROR_NULL), and
 * what final refuses. After 0 or CRYPTHASH_ERROR_MISMATCH the message is ended as after final. */
CRYPTHASH_API int crypthash_hmac_verify(crypthash_hmac_hasher *m, const unsigned char *expected,
                                        size_t bytes);
/* Starts a new message under the same key, at any point: after final or verify, or in the middle
 * of a message (which is dropped). The key's hashes made at init are used again; the key itself
 * is not needed. After crypthash_hmac_wipe it is refused with CRYPTHASH_ERROR_FINISHED. */
CRYPTHASH_API int crypthash_hmac_reset(crypthash_hmac_hasher *m);
/* Forgets the key: clears the whole struct (a store the compiler cannot drop), whatever state it
 * is in. Only crypthash_hmac_init may follow; other calls are refused, with
 * CRYPTHASH_ERROR_FINISHED on a struct that was initialised. Returns 0 unless m is NULL. */
CRYPTHASH_API int crypthash_hmac_wipe(crypthash_hmac_hasher *m);
/* One-shot: the MAC of `databytes` bytes under the key into mac (`macbytes` the digest size).
 * mac may overlap key or data: both are read whole before mac is written. Nothing of the key is
 * left in the library's memory. */
CRYPTHASH_API int crypthash_hmac(enum crypthash_instance instance, const void *key, size_t keybytes,
                                 const void *data, size_t databytes, unsigned char *mac,
                                 size_t macbytes);

/* ---- Saved state ---------------------------------------------------------------------------- */

/* A hash in progress as CRYPTHASH_EXPORT_SIZE bytes that any build of this library, on any
 * kernel and any machine, takes back: a long upload can be hashed on in another process. The
 * bytes (little-endian throughout; libcrypthash/README.md has the table):
 *
 *   offset size
 *        0    8  magic "crhstate"
 *        8    2  format version, 1
 *       10    1  phase: 1 whole bytes absorbed, 2 the message ended inside a byte, 3 squeezing
 *       11    1  0
 *       12    2  phases 1 and 2: message bytes buffered; 3: bytes of the output block read
 *       14    2  0
 *       16   16  the instance's name ("sponge384", ...), zero-padded
 *       32    8  message bits absorbed
 *       40  256  the sponge state, in the permutation's byte order
 *      296  160  the buffered bytes; in phase 2 the partial byte after them, its bits past the
 *                message cleared; zeros to the end
 *      456   32  check: the first 32 bytes of the sponge384 digest of bytes 0 to 455
 *
 * The check catches damage, not forgery: a saved state is no secret and no signature. */
#define CRYPTHASH_EXPORT_SIZE 488

/* Writes the saved state of h into buf (size at least CRYPTHASH_EXPORT_SIZE; exactly that many
 * bytes are written). A finished fixed-output hash is refused with CRYPTHASH_ERROR_FINISHED. */
CRYPTHASH_API int crypthash_export(const crypthash_hasher *h, unsigned char *buf, size_t size);
/* Makes h the hash in progress that buf (exactly CRYPTHASH_EXPORT_SIZE bytes) saved; h needs no
 * prior initialisation. A buffer of another size, a foreign one, a damaged one or one of an
 * unknown format version is refused with CRYPTHASH_ERROR_STATE, and h is left as it was. */
CRYPTHASH_API int crypthash_import(crypthash_hasher *h, const unsigned char *buf, size_t size);

/* ---- Facts for bindings (version CRYPTHASH_0.3) -------------------------------------------- */

/* What a binding in another language asks instead of typing it: the same values as the macros and
 * the documentation above, from the library actually loaded. */

/* The output of an extendable-output instance when the caller names no length: 64 bytes, the
 * crypthash tool's 512 bits, and what the Node.js module, the browser module and the OpenSSL
 * provider give. */
#define CRYPTHASH_XOF_DEFAULT_SIZE 64

/* sizeof(crypthash_hasher), sizeof(crypthash_hmac_hasher) and CRYPTHASH_EXPORT_SIZE: the bytes a
 * binding allocates for a hasher, a MAC in progress and a saved state. */
CRYPTHASH_API size_t crypthash_hasher_size(void);
CRYPTHASH_API size_t crypthash_hmac_hasher_size(void);
CRYPTHASH_API size_t crypthash_export_size(void);

/* The enumerator's name of an error code ("CRYPTHASH_OK", "CRYPTHASH_ERROR_NULL", ...), or NULL
 * for a value that is none of them. The values are numbered from 0 without a gap: the names of
 * 0, 1, 2, ... up to the first NULL are every code this library returns. */
CRYPTHASH_API const char *crypthash_error_name(int code);

/* 1 for an extendable-output instance (crypthash_squeeze), 0 for a fixed-output one
 * (crypthash_final), -1 for a value outside the enum. */
CRYPTHASH_API int crypthash_extendable(enum crypthash_instance instance);

/* The output bytes of an instance when the caller names no length: the digest size of a
 * fixed-output instance, CRYPTHASH_XOF_DEFAULT_SIZE of an extendable one, 0 for an unknown one. */
CRYPTHASH_API size_t crypthash_default_output_size(enum crypthash_instance instance);

/* The phase of a saved state as crypthash_saved_info tells it (byte 10 of a hasher's form; a
 * tree's form has codes of its own there, reported as ABSORBING or SQUEEZING). */
enum crypthash_saved_phase {
  CRYPTHASH_SAVED_ABSORBING = 1, /* whole bytes absorbed: crypthash_update may follow */
  CRYPTHASH_SAVED_PARTIAL = 2,   /* the message ended inside a byte: final or squeeze next */
  CRYPTHASH_SAVED_SQUEEZING = 3  /* extendable output being read: squeeze continues the stream */
};

/* What the saved state in buf holds, without making a hasher of it: its instance into *instance
 * and its crypthash_saved_phase into *phase (either pointer may be NULL). buf is a hasher's form
 * (CRYPTHASH_EXPORT_SIZE bytes, checked as crypthash_import checks it) or a tree's
 * (CRYPTHASH_TREE_EXPORT_SIZE bytes, checked as crypthash_tree_import does, its instance a tree
 * instance); a buffer that import refuses, or of another size, is refused here with
 * CRYPTHASH_ERROR_STATE, and nothing is written. */
CRYPTHASH_API int crypthash_saved_info(const unsigned char *buf, size_t size, int *instance,
                                       int *phase);

/* ---- Tree instances -------------------------------------------------------------------------- */

/* tree128 and tree160 (libcrypthash/README.md has the definition): extendable output over the
 * sponge of xof128 and xof160, the input cut into chunks of CRYPTHASH_TREE_CHUNK bytes that are
 * hashed side by side into 64-byte chaining values, four at a time on a kernel with a four-state
 * form, and on as many threads as a caller brings. An optional customization string separates
 * uses. Inputs are whole bytes.
 *
 *   crypthash_tree_hasher t;
 *   crypthash_tree_init(&t, CRYPTHASH_TREE128, "my use", 6);
 *   crypthash_tree_update(&t, data, size);
 *   unsigned char out[64];
 *   crypthash_tree_squeeze(&t, out, sizeof out);
 *
 * A plain struct, CRYPTHASH_TREE_HASHER_SIZE bytes with the alignment of uint64_t: copying it
 * clones the hash in progress. It allocates nothing and starts no thread. Errors as for
 * crypthash_hasher: a refused call writes nothing and leaves the struct as it was. */
#define CRYPTHASH_TREE_CHUNK 8192
#define CRYPTHASH_TREE_CV_SIZE 64
#define CRYPTHASH_TREE_CUSTOM_MAX 256
#define CRYPTHASH_TREE_HASHER_SIZE 1152

/* CRYPTHASH_TREE_CHUNK for a tree instance, 0 for any other value: which instances take the tree
 * calls (a binding that lists the instances by crypthash_instance_name meets the trees too). */
CRYPTHASH_API size_t crypthash_tree_chunk_size(enum crypthash_instance instance);
/* sizeof(crypthash_tree_hasher) and CRYPTHASH_TREE_CUSTOM_MAX, for a binding that allocates tree
 * hashers and checks customization strings without the header. */
CRYPTHASH_API size_t crypthash_tree_hasher_size(void);
CRYPTHASH_API size_t crypthash_tree_custom_max(void);

typedef struct crypthash_tree_hasher {
  uint64_t node_[32];            /* the final node's sponge (or the only node's) */
  uint64_t chunk_[32];           /* the sponge of the chunk in progress, after the first chunk */
  unsigned char node_buffer_[160];  /* bytes of the node's block not yet absorbed */
  unsigned char chunk_buffer_[160]; /* bytes of the chunk's block not yet absorbed */
  unsigned char custom_[CRYPTHASH_TREE_CUSTOM_MAX]; /* the customization string */
  uint64_t taken_;               /* input bytes taken so far (then the customization's) */
  uint32_t check_;               /* set by crypthash_tree_init, tied to the fields below */
  uint16_t node_buffered_;       /* bytes in node_buffer_; squeeze: bytes of the block read */
  uint16_t chunk_buffered_;      /* bytes in chunk_buffer_ */
  uint16_t custom_bytes_;
  uint8_t instance_;
  uint8_t phase_;                /* absorbing, squeezing */
  uint64_t reserved_[5];
} crypthash_tree_hasher;

/* Starts a hash of a tree instance with the customization string custom (custom may be NULL only
 * when bytes is 0; at most CRYPTHASH_TREE_CUSTOM_MAX bytes, else CRYPTHASH_ERROR_LENGTH). A
 * sponge instance is refused with CRYPTHASH_ERROR_MODE. t needs no prior initialisation. */
CRYPTHASH_API int crypthash_tree_init(crypthash_tree_hasher *t, enum crypthash_instance instance,
                                      const void *custom, size_t bytes);
/* Absorbs input bytes (data may be NULL only when bytes is 0). Whole chunks passed in one call go
 * four at a time through the kernel straight from data. */
CRYPTHASH_API int crypthash_tree_update(crypthash_tree_hasher *t, const void *data, size_t bytes);
/* Takes the chaining values of the next `count` whole chunks of the input, computed by
 * crypthash_tree_chunks (on other threads, say), in their order: the same as passing those
 * count * CRYPTHASH_TREE_CHUNK input bytes to crypthash_tree_update. The input taken so far must
 * be a whole number of chunks, one at least (else CRYPTHASH_ERROR_LENGTH): the first chunk always
 * goes through crypthash_tree_update. */
CRYPTHASH_API int crypthash_tree_update_cvs(crypthash_tree_hasher *t, const unsigned char *cvs,
                                            size_t count);
/* The next `bytes` bytes of output; the first call ends the input, and the calls yield one byte
 * stream. */
CRYPTHASH_API int crypthash_tree_squeeze(crypthash_tree_hasher *t, unsigned char *out, size_t bytes);
/* Writes the next `bytes` bytes of output (the first ones, unless squeeze came before) and
 * finishes the hash: only crypthash_tree_init may follow. bytes 64 gives the default 512-bit
 * output. */
CRYPTHASH_API int crypthash_tree_final(crypthash_tree_hasher *t, unsigned char *out, size_t bytes);
/* `count` whole chunks (count * CRYPTHASH_TREE_CHUNK bytes at data) into their chaining values
 * (count * CRYPTHASH_TREE_CV_SIZE bytes at cvs), four at a time inside, for
 * crypthash_tree_update_cvs. The chunks are any whole chunks of the input but the first. cvs may
 * be data itself; no other overlap is allowed. Calls may run on any number of threads at once. */
CRYPTHASH_API int crypthash_tree_chunks(enum crypthash_instance instance, const void *data,
                                        size_t count, unsigned char *cvs);

/* A tree hash in progress as CRYPTHASH_TREE_EXPORT_SIZE bytes of the saved form (the same magic
 * and check as crypthash_export's, phases of their own; libcrypthash/README.md has the table),
 * and back. Errors as for crypthash_export and crypthash_import; a finished hash is refused with
 * CRYPTHASH_ERROR_FINISHED. */
#define CRYPTHASH_TREE_EXPORT_SIZE 1168
CRYPTHASH_API int crypthash_tree_export(const crypthash_tree_hasher *t, unsigned char *buf,
                                        size_t size);
CRYPTHASH_API int crypthash_tree_import(crypthash_tree_hasher *t, const unsigned char *buf,
                                        size_t size);
/* CRYPTHASH_TREE_EXPORT_SIZE, for a binding that allocates the buffer at run time. */
CRYPTHASH_API size_t crypthash_tree_export_size(void);

/* The input bytes a tree hash has taken so far into *bytes: where its chunk boundaries lie, for a
 * caller that hashes whole chunks on other threads (crypthash_tree_chunks) after an import.
 * CRYPTHASH_ERROR_FINISHED once output has been read. */
CRYPTHASH_API int crypthash_tree_input_size(const crypthash_tree_hasher *t, uint64_t *bytes);

#ifdef __cplusplus
}
#endif

#endif /* LIBCRYPTHASH_H */
