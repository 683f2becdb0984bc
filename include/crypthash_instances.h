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

/* Expands to +1 per instance: CRYPTHASH_INSTANCE_COUNT is (0 +1 +1 ...), usable in #if. */
#define CRYPTHASH_INSTANCE_ONE_(name, ENUM, Type, mode, rate, digest, rounds) +1

#endif /* CRYPTHASH_INSTANCES_H */
