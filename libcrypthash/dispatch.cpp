// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The choice of kernel: the build's kernels fastest first, the first one this processor and
// operating system run, chosen once (or named by CRYPTHASH_KERNEL, or by crypthash_use_kernel).
// The choice is the library's only mutable state: one pointer to a constant table, read and
// written atomically, so that threads making their first calls at once race benignly (each
// probes the processor and they all agree).
#include <stdlib.h>
#include <string.h>

#include "../platform/cpu_features.h"
#include "../platform/attributes.h"
#include "../include/libcrypthash.h"
#include "kernel.h"

namespace crypthash::lib {

#define CRYPTHASH_KERNEL(name) extern const Kernel kernel_##name;
#include "libcrypthash_kernels.inc"
#undef CRYPTHASH_KERNEL

namespace {

// The build's list, fastest first.
const Kernel *const kKernels[] = {
#define CRYPTHASH_KERNEL(name) &kernel_##name,
#include "libcrypthash_kernels.inc"
#undef CRYPTHASH_KERNEL
};
constexpr size_t kKernelCount = sizeof kKernels / sizeof kKernels[0];

const char *const kKernelNames[] = {
#define CRYPTHASH_KERNEL(name) #name,
#include "libcrypthash_kernels.inc"
#undef CRYPTHASH_KERNEL
    nullptr,
};
static_assert(sizeof kKernelNames / sizeof kKernelNames[0] == kKernelCount + 1, "a name per kernel");

const Kernel *find(const char *name) {
  for (const Kernel *k : kKernels) {
    if (strcmp(k->name, name) == 0) return k;
  }
  return nullptr;
}

#if defined(__x86_64__) || defined(__i386__)
// Processor families on which interleaved runs on a quiet core put kernels in another order
// than the build's list: the first one of `first` that the machine runs goes first, otherwise
// the list decides. The figures are in libcrypthash/README.md ("Kernels and dispatch").
struct FamilyOrder {
  cpu::Vendor vendor;
  uint32_t family, model_from, model_to;
  const char *first[3];
};
constexpr FamilyOrder kFamilyOrders[] = {
    // AMD Zen 3 (family 25) has no row: the build's order, avx2 first, is what was measured
    // there.
    // AMD Zen 5 (family 26): the build's order, the 512-bit kernels first.
    {cpu::Vendor::amd, 0x1A, 0x00, 0xFF, {"avx512vbmi2", "avx512f", nullptr}},
};
#endif

// The first kernel this machine runs: by its family's order where the table has one, otherwise
// by the build's list. The list ends in the portable kernel, which needs only what the
// architecture's baseline has.
const Kernel *fastest(uint32_t usable) {
#if defined(__x86_64__) || defined(__i386__)
  const cpu::Family f = cpu::processor_family();
  for (const FamilyOrder &row : kFamilyOrders) {
    if (row.vendor != f.vendor || row.family != f.family || f.model < row.model_from ||
        f.model > row.model_to) {
      continue;
    }
    for (const char *name : row.first) {
      const Kernel *k = name != nullptr ? find(name) : nullptr;
      if (k != nullptr && cpu::runs(k->needs, usable)) return k;
    }
  }
#endif
  for (const Kernel *k : kKernels) {
    if (cpu::runs(k->needs, usable)) return k;
  }
  return kKernels[kKernelCount - 1];
}

// The choice at the first call: CRYPTHASH_KERNEL where it names a kernel this machine runs.
// A WebAssembly module has no environment of its own (reading one would import it from the
// host), so there the choice is the fastest kernel, and crypthash_use_kernel changes it.
const Kernel *initial_choice() {
  const uint32_t usable = cpu::usable();
#if !defined(__wasm__)
  if (const char *name = getenv("CRYPTHASH_KERNEL")) {
    const Kernel *k = find(name);
    if (k != nullptr && cpu::runs(k->needs, usable)) return k;
  }
#endif
  return fastest(usable);
}

}  // namespace

const Kernel *g_kernel = nullptr;

const Kernel &choose_kernel() {
  const Kernel *choice = initial_choice();
  const Kernel *expected = nullptr;
  // A crypthash_use_kernel that came first wins over the initial choice.
  if (__atomic_compare_exchange_n(&g_kernel, &expected, choice, false, __ATOMIC_ACQ_REL,
                                  __ATOMIC_ACQUIRE)) {
    return *choice;
  }
  return *expected;
}

}  // namespace crypthash::lib

using namespace crypthash;
using namespace crypthash::lib;

CRYPTHASH_EXPORT const char *crypthash_kernel(void) { return current_kernel().name; }

CRYPTHASH_EXPORT const char *const *crypthash_kernels(void) { return kKernelNames; }

CRYPTHASH_EXPORT int crypthash_kernel_supported(const char *name) {
  if (name == nullptr) return 0;
  const Kernel *k = find(name);
  return k != nullptr && cpu::runs(k->needs, cpu::usable()) ? 1 : 0;
}

CRYPTHASH_EXPORT int crypthash_use_kernel(const char *name) {
  const uint32_t usable = cpu::usable();
  const Kernel *k = name == nullptr ? fastest(usable) : find(name);
  if (k == nullptr) return CRYPTHASH_ERROR_KERNEL;
  if (!cpu::runs(k->needs, usable)) return CRYPTHASH_ERROR_UNSUPPORTED;
  __atomic_store_n(&g_kernel, k, __ATOMIC_RELEASE);
  return CRYPTHASH_OK;
}
