// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The tree instances: the streaming tree hasher, the chunks of other threads, the one-shot hash
// and the saved state. The input S = M || C || length_encode(|C|) goes in chunks of kChunk bytes:
// the first chunk is the start of the final node (or the whole of the only one), every later
// chunk a node of its own whose 64-byte chaining value the final node takes. Every node runs on
// the kernel in use through its sponge's entry points, with the states as their 256 bytes.
#include <stdint.h>
#include <string.h>

#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../definition/tree.h"
#include "../include/libcrypthash.h"
#include "kernel.h"
#include "saved_form.h"
#include "tree.h"
#include "wipe.h"

using namespace crypthash;
using namespace crypthash::lib;

namespace {

using tree::kChunk;
using tree::kCvBytes;

static_assert(sizeof(crypthash_tree_hasher) == CRYPTHASH_TREE_HASHER_SIZE, "the documented size");
static_assert(alignof(crypthash_tree_hasher) == alignof(uint64_t), "the documented alignment");
static_assert(CRYPTHASH_TREE_CHUNK == kChunk && CRYPTHASH_TREE_CV_SIZE == kCvBytes,
              "the header's sizes are the tree's");
static_assert(CRYPTHASH_TREE_COUNT == static_cast<int>(sizeof tree::all / sizeof tree::all[0]),
              "one enum value per tree instance");
static_assert(sizeof(crypthash_tree_hasher::node_) == 256 && sizeof(crypthash_tree_hasher::chunk_) == 256,
              "whole states");

#define CRYPTHASH_TREE_ENUM_MATCHES_(name, ENUM, Type, sponge) \
  &&tree::all[CRYPTHASH_##ENUM - CRYPTHASH_INSTANCE_COUNT] == &tree::name
constexpr bool enum_matches() { return true CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_ENUM_MATCHES_); }
#undef CRYPTHASH_TREE_ENUM_MATCHES_
static_assert(enum_matches(), "the enum follows the tree list");

constexpr int sponge_index(const tree::Tree &t) {
  for (int i = 0; i < kInstanceCount; ++i) {
    if (instance::all[i] == t.sponge) return i;
  }
  return -1;
}

constexpr bool buffers_fit() {
  for (const tree::Tree *t : tree::all) {
    if (sponge_index(*t) < 0 || t->sponge->rate > static_cast<int>(sizeof(crypthash_tree_hasher::node_buffer_))) {
      return false;
    }
  }
  return true;
}
static_assert(buffers_fit(), "every tree's sponge is an instance whose block fits the buffers");

enum Phase : uint8_t {
  kAbsorbing = 1,
  kSqueezing = 2,  // node_buffered_ bytes of the current output block read
  kFinished = 3,   // crypthash_tree_final wrote its output
};

// The longest end the input still gets: the customization string and its length_encode.
constexpr uint64_t kLongestEnd = CRYPTHASH_TREE_CUSTOM_MAX + 3;

int argument(const enum crypthash_instance &instance) {
  int value;
  memcpy(&value, &instance, sizeof value);
  return value;
}

const tree::Tree &tree_of(const crypthash_tree_hasher *t) { return *tree::all[t->instance_]; }
size_t rate_of(const crypthash_tree_hasher *t) { return static_cast<size_t>(tree_of(t).sponge->rate); }
const InstanceOps &ops_of(const tree::Tree &tr) { return current_kernel().ops[sponge_index(tr)]; }

unsigned char *bytes_of(uint64_t (&state)[32]) { return reinterpret_cast<unsigned char *>(state); }

// A value the instance, phase and buffered counts determine (as for crypthash_hasher, with
// another seed): memory that never went through init, or overwritten fields, fail it.
uint32_t check_value(const crypthash_tree_hasher *t) {
  uint32_t x = 0x74726565u ^ (uint32_t{t->instance_} | uint32_t{t->phase_} << 8);
  x ^= uint32_t{t->node_buffered_} << 16 ^ uint32_t{t->chunk_buffered_} << 4 ^
       uint32_t{t->custom_bytes_} << 20;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

void seal(crypthash_tree_hasher *t) { t->check_ = check_value(t); }

bool intact(const crypthash_tree_hasher *t) {
  if (t->instance_ >= CRYPTHASH_TREE_COUNT || t->check_ != check_value(t)) return false;
  if (t->custom_bytes_ > CRYPTHASH_TREE_CUSTOM_MAX) return false;
  const size_t rate = rate_of(t);
  switch (t->phase_) {
    case kAbsorbing: return t->node_buffered_ < rate && t->chunk_buffered_ < rate;
    case kSqueezing: return t->node_buffered_ <= rate && t->chunk_buffered_ == 0;
    case kFinished: return true;
  }
  return false;
}

int check_hasher(const crypthash_tree_hasher *t) {
  if (t == nullptr) return CRYPTHASH_ERROR_NULL;
  if (!intact(t)) return CRYPTHASH_ERROR_HASHER;
  return CRYPTHASH_OK;
}

// ---- One sponge: the final node or a chunk ----------------------------------------------------

// n bytes into a sponge whose partial block is buf[0 .. buffered): the block completed first,
// then whole blocks from p in one kernel call, then the rest buffered. A full block is absorbed at
// once, since the node's last block always holds its pad byte.
void sponge_take(const InstanceOps &ops, size_t rate, unsigned char *state, unsigned char *buf,
                 uint16_t &buffered_field, const unsigned char *p, size_t n) {
  size_t buffered = buffered_field;
  if (buffered > 0) {
    const size_t take = n < rate - buffered ? n : rate - buffered;
    memcpy(buf + buffered, p, take);
    buffered += take;
    p += take;
    n -= take;
    if (buffered == rate) {
      ops.absorb(state, buf, 1, false);
      buffered = 0;
    }
  }
  if (n >= rate) {
    const size_t blocks = n / rate;
    ops.absorb(state, p, blocks, false);
    p += blocks * rate;
    n -= blocks * rate;
  }
  if (n > 0) {
    memcpy(buf, p, n);
    buffered = n;
  }
  buffered_field = static_cast<uint16_t>(buffered);
}

// The last block: the buffered bytes, the pad byte with the node's suffix bits, zeros.
void sponge_end(const InstanceOps &ops, unsigned char *state, const unsigned char *buf,
                size_t buffered, uint8_t pad) {
  alignas(32) unsigned char block[sizeof(crypthash_tree_hasher::node_buffer_)] = {};
  memcpy(block, buf, buffered);
  block[buffered] = pad;
  ops.absorb(state, block, 1, true);
}

void node_take(crypthash_tree_hasher *t, const InstanceOps &ops, const unsigned char *p, size_t n) {
  sponge_take(ops, rate_of(t), bytes_of(t->node_), t->node_buffer_, t->node_buffered_, p, n);
}

// The chunk in progress is complete (or the input's last): its chaining value into the final
// node, and a fresh chunk sponge.
void end_chunk(crypthash_tree_hasher *t, const InstanceOps &ops) {
  sponge_end(ops, bytes_of(t->chunk_), t->chunk_buffer_, t->chunk_buffered_, tree::kChunkPad);
  unsigned char cv[kCvBytes];
  memcpy(cv, t->chunk_, kCvBytes);
  memset(t->chunk_, 0, sizeof t->chunk_);
  memset(t->chunk_buffer_, 0, sizeof t->chunk_buffer_);
  t->chunk_buffered_ = 0;
  node_take(t, ops, cv, kCvBytes);
}

// The chaining values of the chunks after the first go on the final node after the marker that
// ends the first chunk; it comes with the first byte past that chunk.
void start_chunks_if_first(crypthash_tree_hasher *t, const InstanceOps &ops) {
  if (t->taken_ == kChunk) node_take(t, ops, tree::kChunkMarker, sizeof tree::kChunkMarker);
}

// Whole chunks at a chunk boundary, straight from the caller's buffer: sixteen at a time into
// chaining values on the stack, then into the final node.
void take_chunks(crypthash_tree_hasher *t, const InstanceOps &ops, const unsigned char *p, size_t count) {
  constexpr size_t kBatch = 16;
  unsigned char cvs[kBatch * kCvBytes];
  while (count > 0) {
    const size_t n = count < kBatch ? count : kBatch;
    ops.chunks(p, n, cvs);
    node_take(t, ops, cvs, n * kCvBytes);
    t->taken_ += n * kChunk;
    p += n * kChunk;
    count -= n;
  }
}

// n bytes of S: those of the first chunk into the final node, whole chunks four at a time, the
// bytes of a chunk split across calls into the chunk sponge.
void take(crypthash_tree_hasher *t, const InstanceOps &ops, const unsigned char *p, size_t n) {
  const size_t rate = rate_of(t);
  while (n > 0) {
    if (t->taken_ < kChunk) {
      const size_t m = n < kChunk - t->taken_ ? n : static_cast<size_t>(kChunk - t->taken_);
      node_take(t, ops, p, m);
      t->taken_ += m;
      p += m;
      n -= m;
      continue;
    }
    start_chunks_if_first(t, ops);
    const size_t at = static_cast<size_t>((t->taken_ - kChunk) % kChunk);
    if (at == 0 && n >= kChunk) {
      const size_t count = n / kChunk;
      take_chunks(t, ops, p, count);
      p += count * kChunk;
      n -= count * kChunk;
      continue;
    }
    const size_t m = n < kChunk - at ? n : kChunk - at;
    sponge_take(ops, rate, bytes_of(t->chunk_), t->chunk_buffer_, t->chunk_buffered_, p, m);
    t->taken_ += m;
    p += m;
    n -= m;
    if (at + m == kChunk) end_chunk(t, ops);
  }
}

// Ends the input: the customization string and its length, then the only node, or the last
// chunk and the final node with the count of chaining values. The squeeze starts at the first
// output byte.
void finish(crypthash_tree_hasher *t, const InstanceOps &ops) {
  unsigned char code[9];
  take(t, ops, t->custom_, t->custom_bytes_);
  take(t, ops, code, tree::length_encode(t->custom_bytes_, code));
  if (t->taken_ <= kChunk) {
    sponge_end(ops, bytes_of(t->node_), t->node_buffer_, t->node_buffered_, tree::kSinglePad);
  } else {
    if ((t->taken_ - kChunk) % kChunk != 0) end_chunk(t, ops);
    const uint64_t chunks = (t->taken_ - 1) / kChunk;  // n - 1: the chunks after the first
    node_take(t, ops, code, tree::length_encode(chunks, code));
    node_take(t, ops, tree::kFinalMarker, sizeof tree::kFinalMarker);
    sponge_end(ops, bytes_of(t->node_), t->node_buffer_, t->node_buffered_, tree::kFinalPad);
  }
  memset(t->node_buffer_, 0, sizeof t->node_buffer_);
  t->node_buffered_ = 0;
  t->phase_ = kSqueezing;
}

// The next output bytes from the final node, as crypthash_squeeze reads an extendable output.
void read_output(crypthash_tree_hasher *t, const InstanceOps &ops, unsigned char *out, size_t bytes) {
  if (t->phase_ != kSqueezing) finish(t, ops);
  const size_t rate = rate_of(t);
  unsigned char *state = bytes_of(t->node_);
  size_t read = t->node_buffered_;
  const size_t take = bytes < rate - read ? bytes : rate - read;
  if (take > 0) memcpy(out, state + read, take);
  read += take;
  out += take;
  bytes -= take;
  if (bytes > 0) {
    const size_t blocks = bytes / rate;
    if (blocks > 0) ops.squeeze(state, out, blocks);
    out += blocks * rate;
    bytes -= blocks * rate;
    if (bytes > 0) {
      ops.permute(state);
      memcpy(out, state, bytes);
      read = bytes;
    }
  }
  t->node_buffered_ = static_cast<uint16_t>(read);
}

void start(crypthash_tree_hasher *t, int tree_index, const void *custom, size_t bytes) {
  memset(t, 0, sizeof *t);
  if (bytes > 0) memcpy(t->custom_, custom, bytes);
  t->custom_bytes_ = static_cast<uint16_t>(bytes);
  t->instance_ = static_cast<uint8_t>(tree_index);
  t->phase_ = kAbsorbing;
  seal(t);
}

// The index in tree::all of a tree instance's enum value; -1 for any other value.
int tree_index(int instance) {
  const int i = instance - CRYPTHASH_INSTANCE_COUNT;
  return instance >= CRYPTHASH_INSTANCE_COUNT && i < CRYPTHASH_TREE_COUNT ? i : -1;
}

// The error for a value that is no tree instance: a sponge instance is one of another mode.
int not_a_tree(int instance) {
  return instance >= 0 && instance < CRYPTHASH_INSTANCE_COUNT ? CRYPTHASH_ERROR_MODE : CRYPTHASH_ERROR_INSTANCE;
}

}  // namespace

const tree::Tree *crypthash::lib::tree_of(int instance) {
  const int i = tree_index(instance);
  return i < 0 ? nullptr : tree::all[i];
}

void crypthash::lib::tree_hash(const tree::Tree &tr, const unsigned char *data, uint64_t bytes,
                               unsigned char *out, uint64_t out_bytes) {
  int index = 0;
  while (tree::all[index] != &tr) ++index;
  crypthash_tree_hasher t;
  start(&t, index, nullptr, 0);
  const InstanceOps &ops = ops_of(tr);
  // In pieces that a size_t holds, for 32-bit targets.
  constexpr uint64_t kPiece = SIZE_MAX < UINT64_MAX ? (SIZE_MAX / kChunk) * kChunk : UINT64_MAX;
  while (bytes > 0) {
    const uint64_t n = bytes < kPiece ? bytes : kPiece;
    take(&t, ops, data, static_cast<size_t>(n));
    data += n;
    bytes -= n;
  }
  while (out_bytes > 0) {
    const uint64_t n = out_bytes < kPiece ? out_bytes : kPiece;
    read_output(&t, ops, out, static_cast<size_t>(n));
    out += n;
    out_bytes -= n;
  }
}

CRYPTHASH_EXPORT size_t crypthash_tree_chunk_size(enum crypthash_instance instance) {
  return tree_of(argument(instance)) != nullptr ? kChunk : 0;
}

CRYPTHASH_EXPORT size_t crypthash_tree_hasher_size(void) { return sizeof(crypthash_tree_hasher); }

CRYPTHASH_EXPORT size_t crypthash_tree_custom_max(void) { return CRYPTHASH_TREE_CUSTOM_MAX; }

CRYPTHASH_EXPORT int crypthash_tree_init(crypthash_tree_hasher *t, enum crypthash_instance instance_arg,
                                         const void *custom, size_t bytes) {
  const int instance = argument(instance_arg);
  if (t == nullptr) return CRYPTHASH_ERROR_NULL;
  const int index = tree_index(instance);
  if (index < 0) return not_a_tree(instance);
  if (custom == nullptr && bytes != 0) return CRYPTHASH_ERROR_NULL;
  if (bytes > CRYPTHASH_TREE_CUSTOM_MAX) return CRYPTHASH_ERROR_LENGTH;
  // From a copy: custom may lie on t itself (its own customization, say).
  unsigned char copy[CRYPTHASH_TREE_CUSTOM_MAX];
  if (bytes > 0) memcpy(copy, custom, bytes);
  start(t, index, copy, bytes);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_update(crypthash_tree_hasher *t, const void *data, size_t bytes) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ != kAbsorbing) return CRYPTHASH_ERROR_FINISHED;
  if (data == nullptr && bytes != 0) return CRYPTHASH_ERROR_NULL;
  if (bytes > UINT64_MAX - kLongestEnd - t->taken_) return CRYPTHASH_ERROR_LENGTH;
  take(t, ops_of(tree_of(t)), static_cast<const unsigned char *>(data), bytes);
  seal(t);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_update_cvs(crypthash_tree_hasher *t, const unsigned char *cvs,
                                               size_t count) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ != kAbsorbing) return CRYPTHASH_ERROR_FINISHED;
  if (cvs == nullptr && count != 0) return CRYPTHASH_ERROR_NULL;
  if (t->taken_ < kChunk || t->taken_ % kChunk != 0) return CRYPTHASH_ERROR_LENGTH;
  if (count > (UINT64_MAX - kLongestEnd - t->taken_) / kChunk) return CRYPTHASH_ERROR_LENGTH;
  if (count == 0) return CRYPTHASH_OK;
  const InstanceOps &ops = ops_of(tree_of(t));
  start_chunks_if_first(t, ops);
  // In pieces a size_t holds, for 32-bit targets.
  constexpr size_t kPiece = SIZE_MAX / kCvBytes;
  while (count > 0) {
    const size_t n = count < kPiece ? count : kPiece;
    node_take(t, ops, cvs, n * kCvBytes);
    t->taken_ += uint64_t{n} * kChunk;
    cvs += n * kCvBytes;
    count -= n;
  }
  seal(t);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_squeeze(crypthash_tree_hasher *t, unsigned char *out, size_t bytes) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ == kFinished) return CRYPTHASH_ERROR_FINISHED;
  if (out == nullptr && bytes != 0) return CRYPTHASH_ERROR_NULL;
  read_output(t, ops_of(tree_of(t)), out, bytes);
  seal(t);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_final(crypthash_tree_hasher *t, unsigned char *out, size_t bytes) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ == kFinished) return CRYPTHASH_ERROR_FINISHED;
  if (out == nullptr && bytes != 0) return CRYPTHASH_ERROR_NULL;
  read_output(t, ops_of(tree_of(t)), out, bytes);
  t->phase_ = kFinished;
  t->node_buffered_ = 0;
  seal(t);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_chunks(enum crypthash_instance instance_arg, const void *data,
                                           size_t count, unsigned char *cvs) {
  const int instance = argument(instance_arg);
  const tree::Tree *tr = tree_of(instance);
  if (tr == nullptr) return not_a_tree(instance);
  if (count == 0) return CRYPTHASH_OK;
  if (data == nullptr || cvs == nullptr) return CRYPTHASH_ERROR_NULL;
  if (count > SIZE_MAX / kChunk) return CRYPTHASH_ERROR_LENGTH;
  ops_of(*tr).chunks(static_cast<const unsigned char *>(data), count, cvs);
  return CRYPTHASH_OK;
}

// ---- The saved state ----------------------------------------------------------------------------

namespace {

// The form, little-endian (the table is in libcrypthash/README.md): the header of crypthash_export's
// form with phases of the tree's own, then the tree's fields.
using saved::all_zero, saved::get16, saved::get64, saved::kCheckBytes, saved::kFormatVersion, saved::kMagic,
    saved::put16, saved::put64, saved::same;
constexpr unsigned kSavedAbsorbing = 4, kSavedSqueezing = 5;
constexpr size_t kMagicAt = 0, kVersionAt = 8, kPhaseAt = 10, kNodeCountAt = 12, kChunkCountAt = 14,
                 kNameAt = 16, kTakenAt = 32, kCustomCountAt = 40, kNodeAt = 48, kChunkAt = 304,
                 kNodeBufferAt = 560, kChunkBufferAt = 720, kCustomAt = 880, kCheckAt = 1136;
constexpr size_t kNameBytes = 16;
static_assert(kNodeAt + 256 == kChunkAt && kChunkAt + 256 == kNodeBufferAt &&
                  kNodeBufferAt + 160 == kChunkBufferAt && kChunkBufferAt + 160 == kCustomAt &&
                  kCustomAt + CRYPTHASH_TREE_CUSTOM_MAX == kCheckAt &&
                  kCheckAt + kCheckBytes == CRYPTHASH_TREE_EXPORT_SIZE,
              "the fields fill the documented size");


// The check value over everything before it.
void check_value(const unsigned char *form, unsigned char out[kCheckBytes]) {
  saved::check_value(form, kCheckAt, out);
}



void name_field(const tree::Tree &tr, unsigned char field[kNameBytes]) {
  bool ended = false;
  for (size_t i = 0; i < kNameBytes; ++i) {
    ended = ended || tr.name[i] == 0;
    field[i] = ended ? 0 : static_cast<unsigned char>(tr.name[i]);
  }
}

int tree_named(const unsigned char *field) {
  for (int i = 0; i < CRYPTHASH_TREE_COUNT; ++i) {
    unsigned char expected[kNameBytes];
    name_field(*tree::all[i], expected);
    if (same(field, expected, kNameBytes)) return i;
  }
  return -1;
}

// The bytes the final node and the chunk in progress have taken after `taken` input bytes.
struct Lengths {
  uint64_t node, chunk;
};
Lengths lengths_after(uint64_t taken) {
  if (taken <= kChunk) return {taken, 0};
  const uint64_t past = taken - kChunk;
  return {kChunk + sizeof tree::kChunkMarker + kCvBytes * (past / kChunk), past % kChunk};
}

int read_saved(const unsigned char *buf, crypthash_tree_hasher *t) {
  unsigned char check[kCheckBytes];
  check_value(buf, check);
  if (!same(check, buf + kCheckAt, kCheckBytes)) return CRYPTHASH_ERROR_STATE;
  if (!same(buf + kMagicAt, kMagic, sizeof kMagic) || get16(buf + kVersionAt) != kFormatVersion ||
      buf[kPhaseAt + 1] != 0 || !all_zero(buf + kCustomCountAt + 2, kNodeAt - kCustomCountAt - 2)) {
    return CRYPTHASH_ERROR_STATE;
  }
  const int index = tree_named(buf + kNameAt);
  const unsigned phase = buf[kPhaseAt];
  if (index < 0 || (phase != kSavedAbsorbing && phase != kSavedSqueezing)) return CRYPTHASH_ERROR_STATE;

  crypthash_tree_hasher r;
  memset(&r, 0, sizeof r);
  r.instance_ = static_cast<uint8_t>(index);
  r.phase_ = phase == kSavedAbsorbing ? kAbsorbing : kSqueezing;
  r.node_buffered_ = static_cast<uint16_t>(get16(buf + kNodeCountAt));
  r.chunk_buffered_ = static_cast<uint16_t>(get16(buf + kChunkCountAt));
  r.custom_bytes_ = static_cast<uint16_t>(get16(buf + kCustomCountAt));
  r.taken_ = get64(buf + kTakenAt);
  memcpy(r.node_, buf + kNodeAt, 256);
  memcpy(r.chunk_, buf + kChunkAt, 256);
  memcpy(r.node_buffer_, buf + kNodeBufferAt, 160);
  memcpy(r.chunk_buffer_, buf + kChunkBufferAt, 160);
  seal(&r);
  if (!intact(&r)) return CRYPTHASH_ERROR_STATE;
  memcpy(r.custom_, buf + kCustomAt, r.custom_bytes_);
  if (!all_zero(buf + kCustomAt + r.custom_bytes_, CRYPTHASH_TREE_CUSTOM_MAX - r.custom_bytes_)) {
    return CRYPTHASH_ERROR_STATE;
  }

  // What the calls rely on beyond their own checks: the counts follow from the bytes taken, each
  // sponge is the initial one until its first block, and nothing lies past the buffered bytes.
  const uint64_t rate = rate_of(&r);
  if (r.phase_ == kAbsorbing) {
    if (r.taken_ > UINT64_MAX - kLongestEnd) return CRYPTHASH_ERROR_STATE;
    const Lengths len = lengths_after(r.taken_);
    if (r.node_buffered_ != len.node % rate || r.chunk_buffered_ != len.chunk % rate) return CRYPTHASH_ERROR_STATE;
    if (len.node < rate && !all_zero(buf + kNodeAt, 256)) return CRYPTHASH_ERROR_STATE;
    if (len.chunk < rate && !all_zero(buf + kChunkAt, 256)) return CRYPTHASH_ERROR_STATE;
    if (!all_zero(r.node_buffer_ + r.node_buffered_, 160 - r.node_buffered_) ||
        !all_zero(r.chunk_buffer_ + r.chunk_buffered_, 160 - r.chunk_buffered_)) {
      return CRYPTHASH_ERROR_STATE;
    }
  } else if (r.taken_ == 0 || !all_zero(buf + kChunkAt, kCustomAt - kChunkAt)) {
    // Squeezing: the input has its length byte at least; the chunk and the buffers are cleared.
    return CRYPTHASH_ERROR_STATE;
  }
  *t = r;
  return CRYPTHASH_OK;
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_tree_export(const crypthash_tree_hasher *t, unsigned char *buf,
                                           size_t size) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ == kFinished) return CRYPTHASH_ERROR_FINISHED;
  if (buf == nullptr) return CRYPTHASH_ERROR_NULL;
  if (size < CRYPTHASH_TREE_EXPORT_SIZE) return CRYPTHASH_ERROR_LENGTH;

  unsigned char out[CRYPTHASH_TREE_EXPORT_SIZE];
  memset(out, 0, sizeof out);
  memcpy(out + kMagicAt, kMagic, sizeof kMagic);
  put16(out + kVersionAt, kFormatVersion);
  out[kPhaseAt] = static_cast<unsigned char>(t->phase_ == kAbsorbing ? kSavedAbsorbing : kSavedSqueezing);
  put16(out + kNodeCountAt, t->node_buffered_);
  put16(out + kChunkCountAt, t->chunk_buffered_);
  name_field(tree_of(t), out + kNameAt);
  put64(out + kTakenAt, t->taken_);
  put16(out + kCustomCountAt, t->custom_bytes_);
  memcpy(out + kNodeAt, t->node_, 256);
  memcpy(out + kChunkAt, t->chunk_, 256);
  if (t->phase_ == kAbsorbing) {
    memcpy(out + kNodeBufferAt, t->node_buffer_, t->node_buffered_);
    memcpy(out + kChunkBufferAt, t->chunk_buffer_, t->chunk_buffered_);
  }
  memcpy(out + kCustomAt, t->custom_, t->custom_bytes_);
  check_value(out, out + kCheckAt);
  memcpy(buf, out, sizeof out);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_tree_import(crypthash_tree_hasher *t, const unsigned char *buf, size_t size) {
  if (t == nullptr || buf == nullptr) return CRYPTHASH_ERROR_NULL;
  if (size != CRYPTHASH_TREE_EXPORT_SIZE) return CRYPTHASH_ERROR_STATE;
  unsigned char saved[CRYPTHASH_TREE_EXPORT_SIZE];
  memcpy(saved, buf, sizeof saved);
  return read_saved(saved, t);
}

int crypthash::lib::tree_saved_info(const unsigned char *buf, int *instance, int *phase) {
  unsigned char saved[CRYPTHASH_TREE_EXPORT_SIZE];
  memcpy(saved, buf, sizeof saved);
  crypthash_tree_hasher t;
  memset(&t, 0, sizeof t);
  const int e = read_saved(saved, &t);
  const int index = t.instance_, squeezing = t.phase_ == kSqueezing;
  wipe(&t, sizeof t);
  wipe(saved, sizeof saved);
  if (e != CRYPTHASH_OK) return e;
  if (instance != nullptr) *instance = CRYPTHASH_INSTANCE_COUNT + index;
  if (phase != nullptr) *phase = squeezing ? CRYPTHASH_SAVED_SQUEEZING : CRYPTHASH_SAVED_ABSORBING;
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT size_t crypthash_tree_export_size(void) { return CRYPTHASH_TREE_EXPORT_SIZE; }

CRYPTHASH_EXPORT int crypthash_tree_input_size(const crypthash_tree_hasher *t, uint64_t *bytes) {
  if (int e = check_hasher(t)) return e;
  if (t->phase_ != kAbsorbing) return CRYPTHASH_ERROR_FINISHED;
  if (bytes == nullptr) return CRYPTHASH_ERROR_NULL;
  *bytes = t->taken_;
  return CRYPTHASH_OK;
}
