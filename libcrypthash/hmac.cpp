// HMAC over the fixed-output instances (the definition is in include/libcrypthash.h): two hashers
// begun on K0 ^ ipad and K0 ^ opad, driven through the library's own streaming calls. Every
// buffer that held key bytes, or a hash begun on them, is cleared before the call returns.
#include <stdint.h>
#include <string.h>

#include "../platform/export.h"
#include "../spec/instances.h"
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
constexpr size_t kLargestDigest = 128;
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

// The two hashers belong together: one fixed-output instance. Their own checks (initialised,
// finished) come with the first call made on them.
int check_pair(const crypthash_hmac_hasher *m) {
  if (m == nullptr) return CRYPTHASH_ERROR_NULL;
  const int instance = m->inner_.instance_;
  if (m->outer_.instance_ != instance || check_instance(instance) != CRYPTHASH_OK) {
    return CRYPTHASH_ERROR_HASHER;
  }
  return CRYPTHASH_OK;
}

size_t digest_of(const crypthash_hmac_hasher *m) {
  return static_cast<size_t>(instance::all[m->inner_.instance_]->digest);
}

// What a call works on, cleared as a whole before it returns.
struct Work {
  crypthash_hasher inner, outer;
  unsigned char block[kLargestKeyBlock];
  unsigned char digest[kLargestDigest];
  unsigned char mac[kLargestDigest];
};

// m takes the finished hashers of w, with their states and buffers cleared: every later call but
// init is refused with CRYPTHASH_ERROR_FINISHED, and nothing of the key is left.
void settle(crypthash_hmac_hasher *m, const Work &w) {
  m->inner_ = w.inner;
  m->outer_ = w.outer;
  for (crypthash_hasher *h : {&m->inner_, &m->outer_}) {
    wipe(h->state_, sizeof h->state_);
    wipe(h->buffer_, sizeof h->buffer_);
    wipe(&h->absorbed_bits_, sizeof h->absorbed_bits_);
  }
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
  }
  wipe(&w, sizeof w);
  return e;
}

CRYPTHASH_EXPORT int crypthash_hmac_update(crypthash_hmac_hasher *m, const void *data, size_t bytes) {
  if (int e = check_pair(m)) return e;
  return crypthash_update(&m->inner_, data, bytes);
}

CRYPTHASH_EXPORT int crypthash_hmac_final(crypthash_hmac_hasher *m, unsigned char *mac, size_t bytes) {
  if (int e = check_pair(m)) return e;
  const size_t digest = digest_of(m);
  // On copies, so that a refused call leaves m as it was.
  Work w;
  w.inner = m->inner_;
  w.outer = m->outer_;
  // The hashers' own checks first (never initialised, finished), then the caller's buffer.
  int e = crypthash_update(&w.inner, nullptr, 0);
  if (e == CRYPTHASH_OK) e = crypthash_update(&w.outer, nullptr, 0);
  if (e == CRYPTHASH_OK && mac == nullptr) e = CRYPTHASH_ERROR_NULL;
  if (e == CRYPTHASH_OK && bytes != digest) e = CRYPTHASH_ERROR_LENGTH;
  if (e == CRYPTHASH_OK) e = finish(w, digest);
  if (e == CRYPTHASH_OK) {
    memcpy(mac, w.mac, digest);
    settle(m, w);
  }
  wipe(&w, sizeof w);
  return e;
}

CRYPTHASH_EXPORT int crypthash_hmac_reset(crypthash_hmac_hasher *m) {
  if (int e = check_pair(m)) return e;
  const size_t digest = digest_of(m);
  Work w;
  w.inner = m->inner_;
  w.outer = m->outer_;
  // Finished already (after final or reset): nothing is left to clear.
  int e = crypthash_final(&w.inner, w.digest, digest);
  if (e == CRYPTHASH_OK || e == CRYPTHASH_ERROR_FINISHED) {
    e = crypthash_final(&w.outer, w.mac, digest);
    if (e == CRYPTHASH_ERROR_FINISHED) e = CRYPTHASH_OK;
  }
  if (e == CRYPTHASH_OK) settle(m, w);
  wipe(&w, sizeof w);
  return e;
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
  return e;
}
