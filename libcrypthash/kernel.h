// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What a kernel of the streaming library is: per instance, a few entry points instantiated from
// the sponge driver (sponge/driver.h) over one of the shared permutation kernels, all compiled in
// the kernel's own translation unit with its own instruction-set flags. The state passes between
// calls as its 256 canonical bytes, so any kernel can continue a hash that another one began.
//
// A kernel unit defines its table with one line, the shared kernel naming the instance I,
//   CRYPTHASH_DEFINE_KERNEL(avx2, ::crypthash::simd256::Kernel256<I>)
// and its name and processor level join the build's table with one line
// (cmake/CryptHashLibraryUnits.cmake), fastest first. What the kernel needs of the processor is
// what its level's flags let the compiler use (cpu::compiled_features()), so it is never written
// twice.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <iterator>
#include <utility>

#include "../platform/cpu_features.h"
#include "../sponge/driver.h"
#include "../definition/instances.h"
#include "tree_chunks.h"

namespace crypthash::lib {

inline constexpr int kInstanceCount = static_cast<int>(std::size(instance::all));

// The entry points of one instance. The caller has checked every argument.
struct InstanceOps {
  // One-shot: the databitlen bits at data into `bytes` bytes of out (the digest for fixed
  // output, whose length the caller has checked; the start of the output stream otherwise).
  void (*hash)(const unsigned char *data, uint64_t databitlen, unsigned char *out, size_t bytes);
  // n full blocks absorbed into the state; with `last` the n-th is the final, padded block.
  void (*absorb)(unsigned char *state, const unsigned char *blocks, uint64_t n, bool last);
  // Extendable output (NULL for fixed output): n output blocks, each time the permutation, then
  // the first `rate` state bytes into out.
  void (*squeeze)(unsigned char *state, unsigned char *out, uint64_t n);
  // The permutation of the state, for a partial output block.
  void (*permute)(unsigned char *state);
  // n messages at once, 2 to 4, where the kernel has forms of several states (NULL otherwise),
  // each as `hash` would hash it; `bytes` as for hash. It reads blocks of every message before it
  // writes an output: an output may overlap its own message, but no other message or output.
  void (*hash_group)(size_t n, const unsigned char *const data[], const uint64_t databitlen[],
                     unsigned char *const out[], size_t bytes);
  // Extendable output (NULL for fixed output): `count` whole chunks of a tree instance over this
  // sponge into their chaining values (tree_chunks.h), four at a time on a four-state form.
  void (*chunks)(const unsigned char *data, size_t count, unsigned char *cvs);
};

struct Kernel {
  const char *name;
  uint32_t needs;  // the cpu::Feature bits its unit was compiled for, which the machine must have
  InstanceOps ops[kInstanceCount];
};

// The kernel in use: NULL until the first call that needs one makes the choice
// (libcrypthash/dispatch.cpp), and read and written only atomically.
extern const Kernel *g_kernel;
const Kernel &choose_kernel();

inline const Kernel &current_kernel() {
  const Kernel *k = __atomic_load_n(&g_kernel, __ATOMIC_ACQUIRE);
  return __builtin_expect(k != nullptr, 1) ? *k : choose_kernel();
}

// ---- Entry points over a kernel K ---------------------------------------------------------------

template <class K>
void hash_entry(const unsigned char *data, uint64_t databitlen, unsigned char *out, size_t bytes) {
  if constexpr (K::kInstance.fixed_output()) {
    (void)bytes;
    fixed_output<K, Staging::streamed>(data, databitlen, out);
  } else {
    LanesOf<K> x;
    absorb_streamed<K>(x, data, databitlen);
    squeeze_bytes<K>(x, out, bytes);
  }
}

template <class K>
void absorb_entry(unsigned char *state, const unsigned char *blocks, uint64_t n, bool last) {
  absorb_into<K>(state, blocks, n, last);
}

template <class K>
void squeeze_entry(unsigned char *state, unsigned char *out, uint64_t n) {
  squeeze_blocks<K>(state, out, n);
}

template <class K>
void permute_entry(unsigned char *state) {
  permute_state<K>(state);
}

template <class K>
constexpr InstanceOps instance_ops() {
  if constexpr (K::kInstance.fixed_output()) {
    return {&hash_entry<K>, &absorb_entry<K>, nullptr, &permute_entry<K>, nullptr, nullptr};
  } else {
    return {&hash_entry<K>, &absorb_entry<K>, &squeeze_entry<K>, &permute_entry<K>, nullptr,
            &chunks_entry<K>};
  }
}

// Every kernel unit instantiates the templates on a type of its own (KernelOf<I> is declared in
// the unit's anonymous namespace), so no instantiation is shared with a unit compiled for
// another instruction set: the linker could otherwise keep one copy, built for the wrong one.
// The same holds for plain inline functions of the shared kernels: they are force-inlined, or
// (unrolled::permute) used by one kernel unit only.
template <template <const Instance &> class KernelOf, size_t... I>
constexpr Kernel make_kernel(const char *name, uint32_t needs, std::index_sequence<I...>) {
  return {name, needs, {instance_ops<KernelOf<*instance::all[I]>>()...}};
}
template <template <const Instance &> class KernelOf>
constexpr Kernel make_kernel(const char *name, uint32_t needs) {
  return make_kernel<KernelOf>(name, needs, std::make_index_sequence<kInstanceCount>());
}

// A kernel with forms of several states as well: GroupOf<I>::hash is its entry for groups of
// messages, with the signature of InstanceOps::hash_group, and crypthash_hash_many takes it for
// each group of two to four.
//   constexpr Kernel kernel_x = with_groups<GroupOf>(make_kernel<UnitKernel>("x", needs));
template <template <const Instance &> class GroupOf, size_t... I>
constexpr Kernel with_groups(Kernel k, std::index_sequence<I...>) {
  ((k.ops[I].hash_group = &GroupOf<*instance::all[I]>::hash), ...);
  return k;
}
template <template <const Instance &> class GroupOf>
constexpr Kernel with_groups(Kernel k) {
  return with_groups<GroupOf>(k, std::make_index_sequence<kInstanceCount>());
}

// The tree's chunks four at a time as well: Single<I> and Four<I> are the unit's single-state
// and four-state kernels.
template <template <const Instance &> class Single, template <const Instance &> class Four,
          size_t... I>
constexpr Kernel with_chunks4(Kernel k, std::index_sequence<I...>) {
  ((k.ops[I].chunks = instance::all[I]->fixed_output()
                          ? nullptr
                          : &chunks4_entry<Single<*instance::all[I]>, Four<*instance::all[I]>>),
   ...);
  return k;
}
template <template <const Instance &> class Single, template <const Instance &> class Four>
constexpr Kernel with_chunks4(Kernel k) {
  return with_chunks4<Single, Four>(k, std::make_index_sequence<kInstanceCount>());
}

// Every instance has its entry points: the one-shot, the absorption and the permutation, and
// the squeeze exactly for extendable output. Each kernel unit checks its table with it.
constexpr bool complete(const Kernel &k) {
  for (int i = 0; i < kInstanceCount; ++i) {
    const InstanceOps &ops = k.ops[i];
    if (ops.hash == nullptr || ops.absorb == nullptr || ops.permute == nullptr ||
        (ops.squeeze == nullptr) == !instance::all[i]->fixed_output() ||
        (ops.chunks == nullptr) == !instance::all[i]->fixed_output()) {
      return false;
    }
  }
  return true;
}

}  // namespace crypthash::lib

// Defines the table crypthash::lib::kernel_<name> of a kernel unit over the shared kernel given
// after the name, in which I names the instance. A unit with forms of several states uses
// CRYPTHASH_DEFINE_KERNEL_WITH_GROUPS (four_messages.h) instead.
#define CRYPTHASH_DEFINE_KERNEL(name, ...)                                               \
  namespace {                                                                           \
  template <const ::crypthash::Instance &I>                                              \
  struct UnitKernel : __VA_ARGS__ {};                                                    \
  }                                                                                     \
  namespace crypthash::lib {                                                             \
  extern const Kernel kernel_##name;                                                     \
  constexpr Kernel kernel_##name =                                                       \
      make_kernel<UnitKernel>(#name, ::crypthash::cpu::compiled_features());             \
  static_assert(complete(kernel_##name), "an entry point of every instance");            \
  static_assert(::crypthash::cpu::level_needs(kernel_##name.needs),                      \
                "a kernel unit is built with the flags of one processor level");         \
  }
