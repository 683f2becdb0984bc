// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The streaming interface: the hasher's checks and phases, the partial block it buffers, the
// one-shot calls, and the facts about instances and errors. The hashing itself goes through the
// entry points of the kernel in use (kernel.h), always with the state as its 256 bytes.
#include <stdint.h>
#include <string.h>

#include "../sponge/driver.h"
#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../definition/padding.h"
#include "../include/libcrypthash.h"
#include "hasher_fields.h"
#include "kernel.h"
#include "wipe.h"
#include "tree.h"

using namespace crypthash;
using namespace crypthash::lib;

namespace {

static_assert(sizeof(crypthash_hasher) == CRYPTHASH_HASHER_SIZE, "the documented size");
static_assert(alignof(crypthash_hasher) == alignof(uint64_t), "the documented alignment");
static_assert(sizeof(crypthash_hasher::state_) == 256, "the whole state");
static_assert(CRYPTHASH_INSTANCE_COUNT == kInstanceCount, "one enum value per instance");

constexpr bool buffers_fit() {
  for (const Instance *i : instance::all) {
    if (i->rate > static_cast<int>(sizeof(crypthash_hasher::buffer_))) return false;
  }
  return true;
}
static_assert(buffers_fit(), "the buffer holds a block of every instance");

#define CRYPTHASH_ENUM_MATCHES_(name, ENUM, Type, mode, rate, digest, rounds) \
  &&instance::all[CRYPTHASH_##ENUM] == &instance::name
constexpr bool enum_matches() { return true CRYPTHASH_INSTANCE_LIST(CRYPTHASH_ENUM_MATCHES_); }
#undef CRYPTHASH_ENUM_MATCHES_
static_assert(enum_matches(), "the enum follows the instance table");

enum Phase : uint8_t {
  kAbsorbing = 1,  // whole bytes so far
  kPartial = 2,    // the message ended inside a byte, held at buffer_[buffered_]
  kSqueezing = 3,  // extendable output: buffered_ bytes of the current output block read
  kFinished = 4,   // fixed output: the digest was written
};

// The instance a caller passed, as the int it is: a C caller may pass any value, and reading one
// outside the enumerators' range as the enum would be undefined in C++.
static_assert(sizeof(enum crypthash_instance) == sizeof(int), "the enum is passed as an int");
int argument(const enum crypthash_instance &instance) {
  int value;
  memcpy(&value, &instance, sizeof value);
  return value;
}

bool known_instance(int instance) { return instance >= 0 && instance < kInstanceCount; }
const Instance &instance_of(int instance) { return *instance::all[instance]; }

unsigned char *state_of(crypthash_hasher *h) { return reinterpret_cast<unsigned char *>(h->state_); }

// Copies of fewer bytes than a block, inline: a call of memcpy would cost as much as the copy.
constexpr int kLargestRate = instance::largest_rate();
static_assert(kLargestRate < 2 * top_bit(kLargestRate), "copy_tail moves fewer than twice its chunk");
void copy_short(unsigned char *dst, const unsigned char *src, size_t n) {
  copy_tail<top_bit(kLargestRate)>(dst, src, n);
}

// A value that a hasher's instance, phase and buffered count determine, so that memory that
// never went through crypthash_init, or a hasher whose fields were overwritten, fails the check
// (a random one passes with probability 2^-32).
uint32_t check_value(const crypthash_hasher *h) {
  uint32_t x = 0x63687368u ^ (uint32_t{h->instance_} | uint32_t{h->phase_} << 8 |
                              uint32_t{h->buffered_} << 16);
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

void seal(crypthash_hasher *h) { h->check_ = check_value(h); }

// The fields agree with one another and with the check value.
bool intact(const crypthash_hasher *h) {
  if (!known_instance(h->instance_) || h->check_ != check_value(h)) return false;
  const uint64_t rate = static_cast<uint64_t>(instance_of(h->instance_).rate);
  switch (h->phase_) {
    case kAbsorbing:
    case kPartial:
      return (h->absorbed_bits_ % 8 != 0) == (h->phase_ == kPartial) && h->buffered_ < rate;
    case kSqueezing: return !instance_of(h->instance_).fixed_output() && h->buffered_ <= rate;
    case kFinished: return instance_of(h->instance_).fixed_output();
  }
  return false;
}

// Common checks of every call on a hasher.
int check_hasher(const crypthash_hasher *h) {
  if (h == nullptr) return CRYPTHASH_ERROR_NULL;
  if (!intact(h)) return CRYPTHASH_ERROR_HASHER;
  return CRYPTHASH_OK;
}

// Checks of an update of `bits` more message bits.
int check_update(const crypthash_hasher *h, const void *data, uint64_t bits) {
  if (int e = check_hasher(h)) return e;
  if (h->phase_ == kSqueezing || h->phase_ == kFinished) return CRYPTHASH_ERROR_FINISHED;
  if (h->phase_ == kPartial) return CRYPTHASH_ERROR_PARTIAL;
  if (data == nullptr && bits != 0) return CRYPTHASH_ERROR_NULL;
  if (bits > UINT64_MAX - h->absorbed_bits_) return CRYPTHASH_ERROR_LENGTH;
  return CRYPTHASH_OK;
}

// Takes n whole message bytes: first into the buffered block, then whole blocks straight from
// the caller's memory in one kernel call, then the rest into the buffer. A block of message bytes
// alone is never the last one (the pad byte follows the message), so a full buffer is absorbed
// at once.
void take_bytes(crypthash_hasher *h, const unsigned char *p, size_t n) {
  if (n == 0) return;
  const InstanceOps &ops = current_kernel().ops[h->instance_];
  const size_t rate = static_cast<size_t>(instance_of(h->instance_).rate);
  h->absorbed_bits_ += 8 * static_cast<uint64_t>(n);
  size_t buffered = h->buffered_;
  if (buffered > 0) {
    const size_t take = n < rate - buffered ? n : rate - buffered;
    copy_short(h->buffer_ + buffered, p, take);
    buffered += take;
    p += take;
    n -= take;
    if (buffered == rate) {
      ops.absorb(state_of(h), h->buffer_, 1, false);
      buffered = 0;
    }
  }
  if (n >= rate) {
    const size_t blocks = n / rate;
    ops.absorb(state_of(h), p, blocks, false);
    p += blocks * rate;
    n -= blocks * rate;
  }
  if (n > 0) {
    copy_short(h->buffer_, p, n);
    buffered = n;
  }
  h->buffered_ = static_cast<uint16_t>(buffered);
}

// The final block: the buffered bytes, the pad byte (with the leading bits of a partial byte),
// zeros; absorbed as the last block. The message may be secret (a key hashed for HMAC): the copy
// is cleared before the frame dies.
void finish_message(crypthash_hasher *h, const InstanceOps &ops) {
  const size_t buffered = h->buffered_;
  alignas(32) unsigned char block[sizeof h->buffer_];
  clear(block);
  copy_short(block, h->buffer_, buffered);
  block[buffered] = pad_byte(h->buffer_ + buffered, h->absorbed_bits_);
  ops.absorb(state_of(h), block, 1, true);
  wipe(block, sizeof block);
}

// Clears the bits of the last output byte past an output length of `bits`.
void clear_past(unsigned char *out, uint64_t bits) {
  if (bits % 8 != 0) out[bits / 8] &= static_cast<unsigned char>(0xFF00u >> (bits % 8));
}

// The output bytes of a one-shot call, or 0 for a refused length.
uint64_t one_shot_bytes(const Instance &instance, uint64_t outbits) {
  if (instance.fixed_output()) return outbits == 8 * static_cast<uint64_t>(instance.digest) ? instance.digest : 0;
  return bytes_of_bits(outbits);
}

// [a, a + n) and [b, b + m) share a byte.
bool overlap(const void *a, uint64_t n, const void *b, uint64_t m) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(a), q = reinterpret_cast<uintptr_t>(b);
  return n > 0 && m > 0 && p < q + m && q < p + n;
}

// Whether the group entry gives what one-shot calls in order give on n messages: it reads blocks
// of every message before it writes an output, so no output may lie on another message of the
// group, nor on another output. An output may lie on its own message, which is read whole
// before the output is written.
bool group_apart(size_t n, const unsigned char *const data[], const uint64_t bits[],
                 unsigned char *const out[], uint64_t bytes) {
  for (size_t s = 0; s < n; ++s) {
    for (size_t t = 0; t < n; ++t) {
      if (s != t && (overlap(out[s], bytes, data[t], bytes_of_bits(bits[t])) ||
                     overlap(out[s], bytes, out[t], bytes))) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_init(crypthash_hasher *h, enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  if (h == nullptr) return CRYPTHASH_ERROR_NULL;
  if (tree_of(instance) != nullptr) return CRYPTHASH_ERROR_MODE;
  if (!known_instance(instance)) return CRYPTHASH_ERROR_INSTANCE;
  // The buffer needs no clearing: only its first buffered_ bytes are ever read.
  unsigned char *state = state_of(h);
#pragma GCC unroll 16
#if defined(__SSE2__)
  for (int k = 0; k < 256; k += 16) _mm_storeu_si128(reinterpret_cast<__m128i *>(state + k), _mm_setzero_si128());
#else
  for (int k = 0; k < 256; k += 8) *reinterpret_cast<Bytes8 *>(state + k) = 0;
#endif
  h->absorbed_bits_ = 0;
  h->buffered_ = 0;
  h->reserved_[0] = h->reserved_[1] = 0;
  h->instance_ = static_cast<uint8_t>(instance);
  h->phase_ = kAbsorbing;
  seal(h);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_reset(crypthash_hasher *h) {
  if (int e = check_hasher(h)) return e;
  return crypthash_init(h, static_cast<enum crypthash_instance>(h->instance_));
}

CRYPTHASH_EXPORT int crypthash_update(crypthash_hasher *h, const void *data, size_t bytes) {
  if (bytes > UINT64_MAX / 8) {
    if (int e = check_update(h, data, 0)) return e;
    return CRYPTHASH_ERROR_LENGTH;
  }
  if (int e = check_update(h, data, 8 * static_cast<uint64_t>(bytes))) return e;
  take_bytes(h, static_cast<const unsigned char *>(data), bytes);
  seal(h);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_update_bits(crypthash_hasher *h, const void *data, uint64_t bits) {
  if (int e = check_update(h, data, bits)) return e;
  const unsigned char *p = static_cast<const unsigned char *>(data);
  take_bytes(h, p, static_cast<size_t>(bits / 8));
  if (bits % 8 != 0) {
    // The partial byte waits where the pad byte will go; the pad keeps only its leading bits.
    h->buffer_[h->buffered_] = p[bits / 8];
    h->absorbed_bits_ += bits % 8;
    h->phase_ = kPartial;
  }
  seal(h);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_final(crypthash_hasher *h, unsigned char *digest, size_t bytes) {
  if (int e = check_hasher(h)) return e;
  const Instance &instance = instance_of(h->instance_);
  if (!instance.fixed_output()) return CRYPTHASH_ERROR_MODE;
  if (h->phase_ == kFinished) return CRYPTHASH_ERROR_FINISHED;
  if (digest == nullptr) return CRYPTHASH_ERROR_NULL;
  if (bytes != static_cast<size_t>(instance.digest)) return CRYPTHASH_ERROR_LENGTH;
  const InstanceOps &ops = current_kernel().ops[h->instance_];
  if (h->absorbed_bits_ / 8 < static_cast<uint64_t>(instance.rate)) {
    // No block absorbed yet, so the state is still the initial one: the one-shot entry on the
    // buffered bits gives the same digest without handing the state through memory.
    ops.hash(h->buffer_, h->absorbed_bits_, digest, bytes);
  } else {
    finish_message(h, ops);
    memcpy(digest, state_of(h) + instance.digest_offset(), bytes);
  }
  h->phase_ = kFinished;
  h->buffered_ = 0;
  seal(h);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_squeeze(crypthash_hasher *h, unsigned char *out, size_t bytes) {
  if (int e = check_hasher(h)) return e;
  const Instance &instance = instance_of(h->instance_);
  if (instance.fixed_output()) return CRYPTHASH_ERROR_MODE;
  if (out == nullptr && bytes != 0) return CRYPTHASH_ERROR_NULL;
  const InstanceOps &ops = current_kernel().ops[h->instance_];
  if (h->phase_ != kSqueezing) {
    finish_message(h, ops);
    h->phase_ = kSqueezing;
    h->buffered_ = 0;
  }
  // The rest of the current output block, then whole blocks, then the start of the next one.
  const size_t rate = static_cast<size_t>(instance.rate);
  size_t read = h->buffered_;
  const size_t take = bytes < rate - read ? bytes : rate - read;
  if (take > 0) memcpy(out, state_of(h) + read, take);
  read += take;
  out += take;
  bytes -= take;
  if (bytes > 0) {
    const size_t blocks = bytes / rate;
    if (blocks > 0) ops.squeeze(state_of(h), out, blocks);
    out += blocks * rate;
    bytes -= blocks * rate;
    if (bytes > 0) {
      ops.permute(state_of(h));
      memcpy(out, state_of(h), bytes);
      read = bytes;
    }
  }
  h->buffered_ = static_cast<uint16_t>(read);
  seal(h);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_hash(enum crypthash_instance instance_arg, const void *data,
                                    uint64_t databitlen, unsigned char *out, uint64_t outbits) {
  const int instance = argument(instance_arg);
  if (const tree::Tree *tr = tree_of(instance)) {
    if (out == nullptr || (data == nullptr && databitlen != 0)) return CRYPTHASH_ERROR_NULL;
    if (databitlen % 8 != 0 || outbits == 0) return CRYPTHASH_ERROR_LENGTH;
    tree_hash(*tr, static_cast<const unsigned char *>(data), databitlen / 8, out, bytes_of_bits(outbits));
    clear_past(out, outbits);
    return CRYPTHASH_OK;
  }
  if (!known_instance(instance)) return CRYPTHASH_ERROR_INSTANCE;
  if (out == nullptr || (data == nullptr && databitlen != 0)) return CRYPTHASH_ERROR_NULL;
  const uint64_t bytes = one_shot_bytes(instance_of(instance), outbits);
  if (bytes == 0) return CRYPTHASH_ERROR_LENGTH;
  current_kernel().ops[instance].hash(static_cast<const unsigned char *>(data), databitlen, out,
                                      static_cast<size_t>(bytes));
  clear_past(out, outbits);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_hash_many(enum crypthash_instance instance_arg, size_t count,
                                         const void *const data[], const uint64_t databitlen[],
                                         unsigned char *const out[], uint64_t outbits) {
  const int instance = argument(instance_arg);
  if (tree_of(instance) != nullptr) return CRYPTHASH_ERROR_MODE;
  if (!known_instance(instance)) return CRYPTHASH_ERROR_INSTANCE;
  if (count == 0) return CRYPTHASH_OK;
  if (data == nullptr || databitlen == nullptr || out == nullptr) return CRYPTHASH_ERROR_NULL;
  for (size_t i = 0; i < count; ++i) {
    if (out[i] == nullptr || (data[i] == nullptr && databitlen[i] != 0)) return CRYPTHASH_ERROR_NULL;
  }
  const uint64_t bytes = one_shot_bytes(instance_of(instance), outbits);
  if (bytes == 0) return CRYPTHASH_ERROR_LENGTH;

  const InstanceOps &ops = current_kernel().ops[instance];
  const unsigned char *const *messages = reinterpret_cast<const unsigned char *const *>(data);
  // Message by message, each output written and its last byte cleared before a later message is
  // read (the documented order, in which out[i] may be a later message); two to four at once
  // where the kernel has forms of several states and that gives the same.
  for (size_t i = 0; i < count;) {
    const size_t n = count - i < 4 ? count - i : 4;
    if (ops.hash_group != nullptr && n >= 2 &&
        group_apart(n, messages + i, databitlen + i, out + i, bytes)) {
      ops.hash_group(n, messages + i, databitlen + i, out + i, static_cast<size_t>(bytes));
      for (size_t k = i; k < i + n; ++k) clear_past(out[k], outbits);
    } else {
      for (size_t k = i; k < i + n; ++k) {
        ops.hash(messages[k], databitlen[k], out[k], static_cast<size_t>(bytes));
        clear_past(out[k], outbits);
      }
    }
    i += n;
  }
  return CRYPTHASH_OK;
}

namespace {

// a, in any case, is the lowercase name b: ASCII letters alone are folded, so that no locale
// and no other byte makes a name match.
bool same_name(const char *a, const char *b) {
  for (;; ++a, ++b) {
    const char c = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (c != *b) return false;
    if (c == 0) return true;
  }
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_instance_by_name(const char *name) {
  if (name == nullptr) return -1;
  for (int i = 0; i < kInstanceCount; ++i) {
    if (same_name(name, instance::all[i]->name)) return i;
  }
  for (int i = 0; i < CRYPTHASH_TREE_COUNT; ++i) {
    if (same_name(name, tree::all[i]->name)) return CRYPTHASH_INSTANCE_COUNT + i;
  }
  return -1;
}

CRYPTHASH_EXPORT const char *crypthash_instance_name(enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  if (const tree::Tree *tr = tree_of(instance)) return tr->name;
  return known_instance(instance) ? instance_of(instance).name : nullptr;
}

CRYPTHASH_EXPORT size_t crypthash_digest_size(enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  return known_instance(instance) ? static_cast<size_t>(instance_of(instance).digest) : 0;
}

CRYPTHASH_EXPORT size_t crypthash_block_size(enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  if (const tree::Tree *tr = tree_of(instance)) return static_cast<size_t>(tr->sponge->rate);
  return known_instance(instance) ? static_cast<size_t>(instance_of(instance).rate) : 0;
}

CRYPTHASH_EXPORT const char *crypthash_version(void) { return CRYPTHASH_VERSION_STRING; }

namespace {

// Each error code's enumerator name and description, indexed by the code.
struct ErrorText {
  int code;
  const char *name;
  const char *text;
};
#define CRYPTHASH_ERROR_TEXT_(code, text) {code, #code, text}
constexpr ErrorText kErrors[] = {
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_OK, "success"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_NULL, "a NULL pointer where bytes are to be read or written"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_INSTANCE, "no such instance"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_HASHER, "the hasher was not initialised or is corrupted"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_FINISHED, "the hash is already finished"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_PARTIAL, "the message already ended inside a byte"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_LENGTH, "a length this instance does not accept"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_MODE, "not an operation of this instance's output mode"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_KERNEL, "no kernel of that name in this build"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_UNSUPPORTED, "this processor or operating system cannot run that kernel"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_STATE, "not a saved state of this library, or a damaged one"),
    CRYPTHASH_ERROR_TEXT_(CRYPTHASH_ERROR_MISMATCH, "the MAC does not match"),
};
#undef CRYPTHASH_ERROR_TEXT_
constexpr int kErrorCount = static_cast<int>(sizeof kErrors / sizeof kErrors[0]);

constexpr bool errors_in_order() {
  for (int i = 0; i < kErrorCount; ++i) {
    if (kErrors[i].code != i) return false;
  }
  return true;
}
static_assert(errors_in_order(), "the table is indexed by the code");

const ErrorText *error_of(int code) { return code >= 0 && code < kErrorCount ? &kErrors[code] : nullptr; }

}  // namespace

CRYPTHASH_EXPORT const char *crypthash_strerror(int code) {
  const ErrorText *e = error_of(code);
  return e != nullptr ? e->text : "unknown error code";
}

// ---- Facts for bindings -----------------------------------------------------------------------

CRYPTHASH_EXPORT const char *crypthash_error_name(int code) {
  const ErrorText *e = error_of(code);
  return e != nullptr ? e->name : nullptr;
}

CRYPTHASH_EXPORT size_t crypthash_hasher_size(void) { return sizeof(crypthash_hasher); }

CRYPTHASH_EXPORT size_t crypthash_hmac_hasher_size(void) { return sizeof(crypthash_hmac_hasher); }

CRYPTHASH_EXPORT int crypthash_extendable(enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  if (tree_of(instance) != nullptr) return 1;
  if (!known_instance(instance)) return -1;
  return instance_of(instance).fixed_output() ? 0 : 1;
}

CRYPTHASH_EXPORT size_t crypthash_default_output_size(enum crypthash_instance instance_arg) {
  const int instance = argument(instance_arg);
  if (tree_of(instance) != nullptr) return CRYPTHASH_XOF_DEFAULT_SIZE;
  if (!known_instance(instance)) return 0;
  const Instance &in = instance_of(instance);
  return in.fixed_output() ? static_cast<size_t>(in.digest) : CRYPTHASH_XOF_DEFAULT_SIZE;
}

// ---- The phase, for the saved state (hasher_fields.h) -----------------------------------------

int crypthash::lib::hasher_phase(const crypthash_hasher *h, SavedPhase *phase) {
  if (int e = check_hasher(h)) return e;
  switch (h->phase_) {
    case kAbsorbing: *phase = SavedPhase::absorbing; break;
    case kPartial: *phase = SavedPhase::partial; break;
    case kSqueezing: *phase = SavedPhase::squeezing; break;
    default: *phase = SavedPhase::finished; break;
  }
  return CRYPTHASH_OK;
}

bool crypthash::lib::set_hasher_phase(crypthash_hasher *h, SavedPhase phase) {
  switch (phase) {
    case SavedPhase::absorbing: h->phase_ = kAbsorbing; break;
    case SavedPhase::partial: h->phase_ = kPartial; break;
    case SavedPhase::squeezing: h->phase_ = kSqueezing; break;
    case SavedPhase::finished: h->phase_ = kFinished; break;
  }
  seal(h);
  return intact(h);
}
