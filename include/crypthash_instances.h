// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* crypthash_instances.h: the instances of the crypthash family, listed once. Everything that
 * exists per instance is expanded from this list: the C enum and its count (libcrypthash.h), the
 * C++ hasher types and HMAC aliases (crypthash.hpp), the instances as constexpr data inside the
 * project, the per-instance tables of libcrypthash, the constructors of the Python module, the
 * OpenSSL provider's tables, and the instances the build knows (cmake/CryptHashInstanceList.cmake
 * reads the lines below, for the Python and Node.js type declarations among others).
 *
 * CRYPTHASH_INSTANCE_LIST(X) calls X(name, ENUM, Type, mode, rate, digest, rounds) per instance:
 *   name    the instance's name, as in "sponge384" and CRYPTHASH_INSTANCE=sponge384
 *   ENUM    its enumerator is CRYPTHASH_<ENUM>, numbered from 0 in the order of the list
 *   Type    its C++ hasher type, crypthash::<Type>
 *   mode    plain, feed_forward or extendable
 *   rate    bytes of each block XORed into the start of the state
 *   digest  digest bytes of a fixed-output instance, 0 for extendable output
 *   rounds  rounds of the permutation
 * The enumerators are the library's ABI: a new instance goes at the end, one line, and an
 * existing line never moves. This header includes nothing and declares nothing. */
#ifndef CRYPTHASH_INSTANCES_H
#define CRYPTHASH_INSTANCES_H

/* clang-format off */
#define CRYPTHASH_INSTANCE_LIST(X)                                                              \
  X(sponge384,   SPONGE384,   Sponge384,   plain,        160,  48, 20) /* 384-bit digest */     \
  X(sponge512,   SPONGE512,   Sponge512,   plain,        128,  64, 20) /* 512-bit digest */     \
  X(fsponge768,  FSPONGE768,  Fsponge768,  feed_forward, 152,  96, 24) /* 768-bit digest */     \
  X(fsponge1024, FSPONGE1024, Fsponge1024, feed_forward, 120, 128, 24) /* 1024-bit digest */    \
  X(xof128,      XOF128,      Xof128,      extendable,   128,   0, 20) /* any output length */  \
  X(xof160,      XOF160,      Xof160,      extendable,   160,   0, 20) /* any output length */
/* clang-format on */

/* The tree instances, numbered after the instances above: a long input is cut into chunks of
 * 8192 bytes hashed side by side (four at a time, or on several threads) over the sponge of the
 * extendable-output instance `sponge`, and their chaining values are hashed into one output of
 * any length (libcrypthash/README.md has the definition). They are libcrypthash's alone: no
 * one-instance library computes them.
 * CRYPTHASH_TREE_LIST(T) calls T(name, ENUM, Type, sponge) per tree instance:
 *   name    the instance's name, as in "tree128"
 *   ENUM    its enumerator is CRYPTHASH_<ENUM>, numbered on from the last instance above
 *   Type    its C++ hasher type, crypthash::<Type>
 *   sponge  the instance of the list above whose sponge (rate, rounds, padding) it runs on
 * A new tree instance goes at the end, one line. */
/* clang-format off */
#define CRYPTHASH_TREE_LIST(T)                                                                  \
  T(tree128,     TREE128,     Tree128,     xof128) /* rate 128, any output length */            \
  T(tree160,     TREE160,     Tree160,     xof160) /* rate 160, any output length */
/* clang-format on */

/* Expands to +1 per instance: CRYPTHASH_INSTANCE_COUNT is (0 +1 +1 ...), usable in #if. */
#define CRYPTHASH_INSTANCE_ONE_(name, ENUM, Type, mode, rate, digest, rounds) +1
#define CRYPTHASH_TREE_ONE_(name, ENUM, Type, sponge) +1

#endif /* CRYPTHASH_INSTANCES_H */
