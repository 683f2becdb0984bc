// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// HMAC over the fixed-output instances (the definition is in include/libcrypthash.h): two hashers
// begun on K0 ^ ipad and K0 ^ opad, and a copy of the first for reset, driven through the
// library's own streaming calls. Every buffer that held key bytes, a hash begun on them or the
// MAC is cleared before the call returns, the kernels' frames included; only the caller's struct
// keeps the keyed hashes, until crypthash_hmac_wipe.
#include <stdint.h>
#include <string.h>

#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../include/libcrypthash.h"
#include "kernel.h"
#include "wipe.h"

using namespace crypthash;
using namespace crypthash::lib;

namespace {

constexpr unsigned char kIpad = 0x36, kOpad = 0x5C;

// The longest K0: a block, or a digest longer than the block.
constexpr size_t largest_key_block() {
  size_t n = 0;
  for (const Instance *i : instance::all) {
    const size_t k = static_cast<size_t>(i->rate > i->digest ? i->rate : i->digest);
    if (k > n) n = k;
  }
  return n;
}
constexpr size_t kLargestKeyBlock = largest_key_block();
constexpr size_t kLargestDigest = instance::largest_digest();
static_assert(sizeof(crypthash_hmac_hasher) == CRYPTHASH_HMAC_HASHER_SIZE, "the documented size");
static_assert(alignof(crypthash_hmac_hasher) == alignof(uint64_t), "the documented alignment");

// The instance a caller passed, read as the int it is (see hasher.cpp).
int argument(const enum crypthash_instance &instance) {
  int value;
  memcpy(&value, &instance, sizeof value);
  return value;
}

bool known_instance(int instance) { return instance >= 0 && instance < kInstanceCount; }

// CRYPTHASH_OK for an instance HMAC takes, else the error init and the one-shot return.
int check_instance(int instance) {
  if (!known_instance(instance)) {
    return crypthash_instance_name(static_cast<enum crypthash_instance>(instance)) != nullptr
               ? CRYPTHASH_ERROR_MODE  // a tree instance: extendable output
               : CRYPTHASH_ERROR_INSTANCE;
  }
  if (!instance::all[instance]->fixed_output()) return CRYPTHASH_ERROR_MODE;
  return CRYPTHASH_OK;
}

// The three hashers belong together: one fixed-output instance. Their own checks (initialised,
// finished) come with the first call made on them.
int check_hashers(const crypthash_hmac_hasher *m) {
  if (m == nullptr) return CRYPTHASH_ERROR_NULL;
  const int instance = m->inner_.instance_;
  if (m->outer_.instance_ != instance || m->keyed_.instance_ != instance ||
      check_instance(instance) != CRYPTHASH_OK) {
    return CRYPTHASH_ERROR_HASHER;
  }
  return CRYPTHASH_OK;
}

// What the hasher's own checks say of an update: CRYPTHASH_OK while it takes message bytes,
// CRYPTHASH_ERROR_FINISHED once finished, CRYPTHASH_ERROR_HASHER if never initialised or damaged.
int probe(const crypthash_hasher &h) {
  crypthash_hasher copy = h;
  const int e = crypthash_update(&copy, nullptr, 0);
  wipe(&copy, sizeof copy);
  return e;
}

bool intact(const crypthash_hasher &h) { return probe(h) != CRYPTHASH_ERROR_HASHER; }

size_t digest_of(const crypthash_hmac_hasher *m) {
  return static_cast<size_t>(instance::all[m->inner_.instance_]->digest);
}

// The kernels hold the state in their own form in their frames, and leave it there: the state of
// a keyed hash is as secret as the key, and the last one holds the MAC. The calls below go less
// than this deep below the entry point that made them: under 4 KiB optimised, under 20 KiB
// unoptimised or with AddressSanitizer's red zones.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CRYPTHASH_LARGE_FRAMES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
#define CRYPTHASH_LARGE_FRAMES 1
#endif
#ifdef CRYPTHASH_LARGE_FRAMES
constexpr size_t kScrubBytes = 32 * 1024;
#else
constexpr size_t kScrubBytes = 8 * 1024;
#endif

// Clears the stack that the calls just made ran on. Never inlined: its array must lie below the
// caller's frame, where theirs were.
[[gnu::noinline]] void scrub_stack() {
  unsigned char area[kScrubBytes];
  wipe(area, sizeof area);
}

// What a call works on, cleared as a whole before it returns.
struct Work {
  crypthash_hasher inner, outer;
  unsigned char block[kLargestKeyBlock];
  unsigned char digest[kLargestDigest];
  unsigned char mac[kLargestDigest];
};

// h becomes the finished hash `finished`, with its state and buffer cleared: every later call
// but init (or, on inner_, reset) is refused with CRYPTHASH_ERROR_FINISHED.
void settle(crypthash_hasher *h, const crypthash_hasher &finished) {
  *h = finished;
  wipe(h->state_, sizeof h->state_);
  wipe(h->buffer_, sizeof h->buffer_);
  wipe(&h->absorbed_bits_, sizeof h->absorbed_bits_);
}

// 0 when the n bytes at a and b are equal, else CRYPTHASH_ERROR_MISMATCH, with no branch or
// address that depends on their values.
int compare(const unsigned char *a, const unsigned char *b, size_t n) {
  unsigned diff = 0;
  for (size_t i = 0; i < n; ++i) diff |= static_cast<unsigned>(a[i] ^ b[i]);
  // Hidden from the optimiser, so that it cannot stop at the first difference.
  __asm__("" : "+r"(diff));
  const unsigned differs = (0u - diff) >> (8 * sizeof diff - 1);  // diff is below 2^8
  return static_cast<int>(differs * CRYPTHASH_ERROR_MISMATCH);
}

// Begins w.inner and w.outer on the key; w.block is left holding K0 ^ opad.
int begin(Work &w, int instance, const void *key, size_t keybytes) {
  const Instance &in = *instance::all[instance];
  const size_t rate = static_cast<size_t>(in.rate), digest = static_cast<size_t>(in.digest);
  const enum crypthash_instance id = static_cast<enum crypthash_instance>(instance);
  memset(w.block, 0, sizeof w.block);
  size_t length = rate;
  if (keybytes <= rate) {
    if (keybytes > 0) memcpy(w.block, key, keybytes);
  } else {
    // A long key is replaced by its digest, kept whole where it is longer than the block.
    if (int e = crypthash_init(&w.inner, id)) return e;
    if (int e = crypthash_update(&w.inner, key, keybytes)) return e;
    if (int e = crypthash_final(&w.inner, w.block, digest)) return e;
    if (digest > rate) length = digest;
  }
  for (size_t i = 0; i < length; ++i) w.block[i] ^= kIpad;
  crypthash_init(&w.inner, id);
  crypthash_update(&w.inner, w.block, length);
  for (size_t i = 0; i < length; ++i) w.block[i] ^= kIpad ^ kOpad;
  crypthash_init(&w.outer, id);
  crypthash_update(&w.outer, w.block, length);
  return CRYPTHASH_OK;
}

// The MAC of what w.inner absorbed into w.mac; w.inner and w.outer end finished.
int finish(Work &w, size_t digest) {
  if (int e = crypthash_final(&w.inner, w.digest, digest)) return e;
  if (int e = crypthash_update(&w.outer, w.digest, digest)) return e;
  return crypthash_final(&w.outer, w.mac, digest);
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_hmac_init(crypthash_hmac_hasher *m, enum crypthash_instance instance_arg,
                                         const void *key, size_t keybytes) {
  const int instance = argument(instance_arg);
  if (m == nullptr) return CRYPTHASH_ERROR_NULL;
  if (int e = check_instance(instance)) return e;
  if (key == nullptr && keybytes != 0) return CRYPTHASH_ERROR_NULL;
  // Cleared first: the hashers' unused buffer bytes are copied into m, and should be no stale
  // stack bytes there.
  Work w{};
  const int e = begin(w, instance, key, keybytes);
  if (e == CRYPTHASH_OK) {
    m->inner_ = w.inner;
    m->outer_ = w.outer;
    m->keyed_ = w.inner;
  }
  wipe(&w, sizeof w);
  scrub_stack();
  return e;
}

CRYPTHASH_EXPORT int crypthash_hmac_update(crypthash_hmac_hasher *m, const void *data, size_t bytes) {
  if (int e = check_hashers(m)) return e;
  const int e = crypthash_update(&m->inner_, data, bytes);
  scrub_stack();
  return e;
}

namespace {

// The MAC of m's message into w.mac, on copies of m's hashers, so that a refused call leaves m as
// it was. `out` and `bytes` are the caller's buffer, checked after the hashers' own checks (never
// initialised, finished). On success m's message is ended: inner_ finished and cleared; outer_ and
// keyed_, which stand for the key, stay for reset.
int finish_mac(crypthash_hmac_hasher *m, const void *out, size_t bytes, Work &w) {
  if (int e = check_hashers(m)) return e;
  if (!intact(m->keyed_)) return CRYPTHASH_ERROR_HASHER;
  const size_t digest = digest_of(m);
  w.inner = m->inner_;
  w.outer = m->outer_;
  int e = crypthash_update(&w.inner, nullptr, 0);
  if (e == CRYPTHASH_OK) e = crypthash_update(&w.outer, nullptr, 0);
  if (e == CRYPTHASH_OK && out == nullptr) e = CRYPTHASH_ERROR_NULL;
  if (e == CRYPTHASH_OK && bytes != digest) e = CRYPTHASH_ERROR_LENGTH;
  if (e == CRYPTHASH_OK) e = finish(w, digest);
  if (e == CRYPTHASH_OK) settle(&m->inner_, w.inner);
  return e;
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_hmac_final(crypthash_hmac_hasher *m, unsigned char *mac, size_t bytes) {
  Work w;
  const int e = finish_mac(m, mac, bytes, w);
  if (e == CRYPTHASH_OK) memcpy(mac, w.mac, bytes);
  wipe(&w, sizeof w);
  scrub_stack();
  return e;
}

CRYPTHASH_EXPORT int crypthash_hmac_verify(crypthash_hmac_hasher *m, const unsigned char *expected,
                                           size_t bytes) {
  Work w;
  int e = finish_mac(m, expected, bytes, w);
  if (e == CRYPTHASH_OK) e = compare(w.mac, expected, bytes);
  wipe(&w, sizeof w);
  scrub_stack();
  return e;
}

CRYPTHASH_EXPORT int crypthash_hmac_reset(crypthash_hmac_hasher *m) {
  if (int e = check_hashers(m)) return e;
  if (!intact(m->inner_) || !intact(m->outer_)) return CRYPTHASH_ERROR_HASHER;
  // The keyed hash's own checks: never initialised, or wiped (finished).
  if (int e = probe(m->keyed_)) return e;
  m->inner_ = m->keyed_;
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_hmac_wipe(crypthash_hmac_hasher *m) {
  if (m == nullptr) return CRYPTHASH_ERROR_NULL;
  const bool initialised = check_hashers(m) == CRYPTHASH_OK && intact(m->inner_) && intact(m->outer_) &&
                           intact(m->keyed_);
  const int instance = m->inner_.instance_;
  wipe(m, sizeof *m);
  if (initialised) {
    // Finished hashes of the instance, which every call but init refuses as such.
    crypthash_hasher h;
    unsigned char digest[kLargestDigest];
    crypthash_init(&h, static_cast<enum crypthash_instance>(instance));
    crypthash_final(&h, digest, static_cast<size_t>(instance::all[instance]->digest));
    for (crypthash_hasher *to : {&m->inner_, &m->outer_, &m->keyed_}) settle(to, h);
  }
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_hmac(enum crypthash_instance instance_arg, const void *key, size_t keybytes,
                                    const void *data, size_t databytes, unsigned char *mac,
                                    size_t macbytes) {
  const int instance = argument(instance_arg);
  if (int e = check_instance(instance)) return e;
  if ((key == nullptr && keybytes != 0) || (data == nullptr && databytes != 0) || mac == nullptr) {
    return CRYPTHASH_ERROR_NULL;
  }
  const size_t digest = static_cast<size_t>(instance::all[instance]->digest);
  if (macbytes != digest) return CRYPTHASH_ERROR_LENGTH;
  Work w;
  int e = begin(w, instance, key, keybytes);
  if (e == CRYPTHASH_OK) e = crypthash_update(&w.inner, data, databytes);
  if (e == CRYPTHASH_OK) e = finish(w, digest);
  // Key and message are read whole before the MAC is written, so mac may overlap either.
  if (e == CRYPTHASH_OK) memcpy(mac, w.mac, digest);
  wipe(&w, sizeof w);
  scrub_stack();
  return e;
}
