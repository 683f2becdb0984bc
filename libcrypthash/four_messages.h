// Four messages of one instance at once, for crypthash_hash_many: the sponge driver on the
// four-state kernel K4 absorbs the blocks the four messages all have, then each message goes on alone on the
// single-state kernel K from its state: its remaining full blocks, its final block, its output.
// Each digest is exactly the one-shot one, since a block of message bytes is never the last.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../sponge/driver.h"
#include "kernel.h"

namespace crypthash::lib {

template <class K, class K4>
struct FourMessages {
  static constexpr Instance kInstance = K::kInstance;
  static constexpr int kRate = kInstance.rate;

  static void hash(const unsigned char *const data[4], const uint64_t databitlen[4],
                   unsigned char *const out[4], size_t bytes) {
    const uint64_t block_bits = 8 * static_cast<uint64_t>(kRate);
    uint64_t common = databitlen[0] / block_bits;
    for (int s = 1; s < 4; ++s) {
      if (databitlen[s] / block_bits < common) common = databitlen[s] / block_bits;
    }
    alignas(64) unsigned char states[4][256];
    unsigned char *const state[4] = {states[0], states[1], states[2], states[3]};
    LanesOf<K4> x4;
    K4::clear(x4);
    if (common > 0) {
      const typename K4::Blocks blocks = {{data[0], data[1], data[2], data[3]}};
      absorb_blocks<K4>(x4, blocks, common);
    }
    K4::store_states(state, x4);
    for (int s = 0; s < 4; ++s) {
      LanesOf<K> x;
      K::load_state(x, state[s]);
      // A NULL message has no bits and no blocks: nothing is added to it or read from it.
      const unsigned char *next = common > 0 ? data[s] + common * kRate : data[s];
      next = absorb_blocks<K>(x, next, databitlen[s] / block_bits - common);
      absorb_final_block<K>(x, next, databitlen[s] % block_bits);
      if constexpr (kInstance.fixed_output()) {
        K::template store_bytes<kInstance.digest_offset(), kInstance.digest>(out[s], x);
      } else {
        squeeze_bytes<K>(x, out[s], bytes);
      }
    }
  }
};

}  // namespace crypthash::lib

// Defines the table crypthash::lib::kernel_<name> of a kernel unit with a four-state form: Single
// and Four are templates on the instance giving its single-state and four-state kernels.
#define CRYPTHASH_DEFINE_KERNEL_WITH_FOUR(name, needs, Single, Four)                           \
  namespace {                                                                                \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitKernel : Single<I> {};                                                              \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitKernel4 : Four<I> {};                                                               \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitFour : ::crypthash::lib::FourMessages<UnitKernel<I>, UnitKernel4<I>> {};         \
  }                                                                                          \
  namespace crypthash::lib {                                                                  \
  extern const Kernel kernel_##name;                                                          \
  constexpr Kernel kernel_##name = with_chunks4<UnitKernel, UnitKernel4>(                     \
      with_hash4<UnitFour>(make_kernel<UnitKernel>(#name, needs)));                           \
  static_assert(complete(kernel_##name), "an entry point of every instance");                 \
  }
