// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Two to four messages of one instance at once, for crypthash_hash_many. Each message is a lane
// with a stream of blocks: its full blocks read in place, then its padded final block built in
// the lane's own buffer. The four-state kernel K4 runs the lanes while three or four have blocks
// left (an idle lane absorbs zeros), the two-state kernel K2 while two do, the single-state kernel
// K the last one; a lane whose final block has gone through writes its output at once. Each
// output is exactly the one-shot one: the blocks and the last-block mark are the same.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../sponge/driver.h"
#include "kernel.h"

namespace crypthash::lib {

template <class K, class K4, class K2>
struct GroupOfMessages {
  static constexpr Instance kInstance = K::kInstance;
  static constexpr int kRate = kInstance.rate;
  static_assert(K4::kStates == 4 && K2::kStates == 2, "a four-state and a two-state kernel");

  struct Lane {
    const unsigned char *next;  // the next full block (NULL for a NULL message)
    uint64_t full;              // full blocks left
    uint64_t rembits;           // bits of the final block
    unsigned char *out;
    bool active;                // the final block has not gone through yet
  };

  // The output of a lane whose final block went through, from its 256-byte state.
  static void write_output(const unsigned char *state, unsigned char *out, size_t bytes) {
    LanesOf<K> x;
    K::load_state(x, state);
    if constexpr (kInstance.fixed_output()) {
      (void)bytes;
      K::template store_bytes<kInstance.digest_offset(), kInstance.digest>(out, x);
    } else {
      squeeze_bytes<K>(x, out, bytes);
    }
  }

  // Runs the lanes on the N-state kernel KN from the states at states[s] (from all-zero states,
  // without reading those, when `fresh`) while at least `keep` lanes are active, and leaves the
  // states there.
  template <class KN, int N>
  static void run(Lane (&lane)[N], unsigned char *const (&states)[N], int keep, size_t bytes,
                  bool fresh) {
    alignas(64) unsigned char last[N][kRate];
    alignas(64) unsigned char idle[kRate];
    clear(idle);
    const unsigned char *from[N];
    for (int s = 0; s < N; ++s) from[s] = states[s];
    LanesOf<KN> x;
    if (fresh) {
      KN::clear(x);
    } else {
      KN::load_states(x, from);
    }
    for (;;) {
      int active = 0;
      uint64_t common = UINT64_MAX;
      for (const Lane &l : lane) {
        if (!l.active) continue;
        ++active;
        if (l.full < common) common = l.full;
      }
      if (active < keep) break;
      typename KN::Blocks blocks;
      if (active == N && common > 0) {
        // Full blocks in every lane: the driver's block loop.
        for (int s = 0; s < N; ++s) blocks.at[s] = lane[s].next;
        absorb_blocks<KN>(x, blocks, common);
        for (Lane &l : lane) {
          l.next += common * kRate;
          l.full -= common;
        }
        continue;
      }
      // One block of each lane: a full block, the final one, or zeros for an idle lane.
      unsigned finals = 0;
      for (int s = 0; s < N; ++s) {
        Lane &l = lane[s];
        if (!l.active) {
          blocks.at[s] = idle;
        } else if (l.full > 0) {
          blocks.at[s] = l.next;
          l.next += kRate;
          --l.full;
        } else {
          fill_final_block(last[s], l.next, l.rembits);
          blocks.at[s] = last[s];
          finals |= 1u << s;
        }
      }
      KN::absorb_block(x, blocks);
      if constexpr (kInstance.mode == Mode::feed_forward) KN::mark_last_blocks(x, finals);
      permute_block<KN>(x);
      if (finals != 0) {
        KN::store_states(states, x);
        for (int s = 0; s < N; ++s) {
          if (finals >> s & 1) {
            write_output(states[s], lane[s].out, bytes);
            lane[s].active = false;
          }
        }
      }
    }
    KN::store_states(states, x);
  }

  // n messages, 2 to 4, each as InstanceOps::hash would hash it.
  static void hash(size_t n, const unsigned char *const data[], const uint64_t databitlen[],
                   unsigned char *const out[], size_t bytes) {
    const uint64_t block_bits = 8 * static_cast<uint64_t>(kRate);
    // Written by the first run before anything reads it.
    alignas(64) unsigned char state[4][256];
    Lane lane[4] = {};
    for (size_t s = 0; s < n && s < 4; ++s) {
      lane[s] = {data[s], databitlen[s] / block_bits, databitlen[s] % block_bits, out[s], true};
    }
    if (n >= 3) {
      unsigned char *const states[4] = {state[0], state[1], state[2], state[3]};
      run<K4, 4>(lane, states, 3, bytes, true);
    }
    int left[4], count = 0;
    for (int s = 0; s < 4; ++s) {
      if (lane[s].active) left[count++] = s;
    }
    if (count == 2) {
      Lane two[2] = {lane[left[0]], lane[left[1]]};
      unsigned char *const states[2] = {state[left[0]], state[left[1]]};
      run<K2, 2>(two, states, 2, bytes, n < 3);
      lane[left[0]] = two[0];
      lane[left[1]] = two[1];
      count = 0;
      for (int s = 0; s < 4; ++s) {
        if (lane[s].active) left[count++] = s;
      }
    }
    if (count == 1) {
      const Lane &l = lane[left[0]];
      LanesOf<K> x;
      if (n >= 2) {
        K::load_state(x, state[left[0]]);
      } else {
        K::clear(x);
      }
      const unsigned char *tail = absorb_blocks<K>(x, l.next, l.full);
      absorb_final_block<K>(x, tail, l.rembits);
      K::store_state(state[left[0]], x);
      write_output(state[left[0]], l.out, bytes);
    }
  }
};

}  // namespace crypthash::lib

// Defines the table crypthash::lib::kernel_<name> of a kernel unit with forms of several states:
// Single, Four and Two are templates on the instance giving its single-, four- and two-state
// kernels.
#define CRYPTHASH_DEFINE_KERNEL_WITH_GROUPS(name, Single, Four, Two)                            \
  namespace {                                                                                \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitKernel : Single<I> {};                                                           \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitKernel4 : Four<I> {};                                                            \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitKernel2 : Two<I> {};                                                             \
  template <const ::crypthash::Instance &I>                                                   \
  struct UnitGroup                                                                            \
      : ::crypthash::lib::GroupOfMessages<UnitKernel<I>, UnitKernel4<I>, UnitKernel2<I>> {};  \
  }                                                                                          \
  namespace crypthash::lib {                                                                  \
  extern const Kernel kernel_##name;                                                          \
  constexpr Kernel kernel_##name = with_chunks4<UnitKernel, UnitKernel4>(                     \
      with_groups<UnitGroup>(                                                                 \
          make_kernel<UnitKernel>(#name, ::crypthash::cpu::compiled_features())));            \
  static_assert(complete(kernel_##name), "an entry point of every instance");                 \
  static_assert(::crypthash::cpu::level_needs(kernel_##name.needs),                           \
                "a kernel unit is built with the flags of one processor level");              \
  }
