// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The saved state: a hash in progress as CRYPTHASH_EXPORT_SIZE bytes of a fixed, little-endian
// form (the table is in include/libcrypthash.h), with a check value over them. The sponge state
// is held between calls as its 256 canonical bytes on every kernel, so the form carries it as it
// is and any kernel continues it. Import takes nothing that export could not have written.
#include <stdint.h>
#include <string.h>

#include "../platform/attributes.h"
#include "../definition/instances.h"
#include "../include/libcrypthash.h"
#include "hasher_fields.h"
#include "saved_form.h"
#include "tree.h"
#include "wipe.h"

using namespace crypthash;
using namespace crypthash::lib;

namespace {

using saved::all_zero, saved::get16, saved::get64, saved::kCheckBytes, saved::kFormatVersion, saved::kMagic,
    saved::put16, saved::put64, saved::same;

// Where each field lies.
constexpr size_t kMagicAt = 0, kVersionAt = 8, kPhaseAt = 10, kCountAt = 12, kNameAt = 16,
                 kBitsAt = 32, kStateAt = 40, kBufferAt = 296, kCheckAt = 456;
constexpr size_t kNameBytes = 16, kStateBytes = 256, kBufferBytes = 160;
static_assert(kStateAt + kStateBytes == kBufferAt && kBufferAt + kBufferBytes == kCheckAt &&
                  kCheckAt + kCheckBytes == CRYPTHASH_EXPORT_SIZE,
              "the fields fill the documented size");
static_assert(sizeof(crypthash_hasher::state_) == kStateBytes, "the whole state");
static_assert(sizeof(crypthash_hasher::buffer_) == kBufferBytes, "the whole buffer");
static_assert(static_cast<int>(SavedPhase::absorbing) == CRYPTHASH_SAVED_ABSORBING &&
                  static_cast<int>(SavedPhase::partial) == CRYPTHASH_SAVED_PARTIAL &&
                  static_cast<int>(SavedPhase::squeezing) == CRYPTHASH_SAVED_SQUEEZING,
              "the phase byte is the public enum's value");

constexpr bool names_fit() {
  for (const Instance *i : instance::all) {
    size_t n = 0;
    while (i->name[n] != 0) ++n;
    if (n >= kNameBytes) return false;
  }
  return true;
}
static_assert(names_fit(), "every instance's name fits its field with a NUL after it");


// The check value over everything before it.
void check_value(const unsigned char *form, unsigned char out[kCheckBytes]) {
  saved::check_value(form, kCheckAt, out);
}


// The name field of an instance: its name, zero-padded.
void name_field(const Instance &instance, unsigned char field[kNameBytes]) {
  bool ended = false;
  for (size_t i = 0; i < kNameBytes; ++i) {
    ended = ended || instance.name[i] == 0;
    field[i] = ended ? 0 : static_cast<unsigned char>(instance.name[i]);
  }
}


int instance_named(const unsigned char *field) {
  for (int i = 0; i < static_cast<int>(sizeof instance::all / sizeof instance::all[0]); ++i) {
    unsigned char expected[kNameBytes];
    name_field(*instance::all[i], expected);
    if (same(field, expected, kNameBytes)) return i;
  }
  return -1;
}

// The bytes of the buffer the saved form carries: the buffered ones, and the partial byte.
size_t carried_bytes(const crypthash_hasher &h, SavedPhase phase) {
  if (phase == SavedPhase::squeezing) return 0;
  return h.buffered_ + (phase == SavedPhase::partial ? 1 : 0);
}

// The hasher that buf saved, or an error; h is written only where the buffer passes every check.
int read_saved(const unsigned char *buf, crypthash_hasher *h) {
  unsigned char check[kCheckBytes];
  check_value(buf, check);
  if (!same(check, buf + kCheckAt, kCheckBytes)) return CRYPTHASH_ERROR_STATE;
  if (!same(buf + kMagicAt, kMagic, sizeof kMagic) || get16(buf + kVersionAt) != kFormatVersion ||
      buf[kPhaseAt + 1] != 0 || get16(buf + kCountAt + 2) != 0) {
    return CRYPTHASH_ERROR_STATE;
  }
  const int instance = instance_named(buf + kNameAt);
  const unsigned phase_code = buf[kPhaseAt];
  if (instance < 0 || phase_code < 1 || phase_code > 3) return CRYPTHASH_ERROR_STATE;
  const SavedPhase phase = static_cast<SavedPhase>(phase_code);
  const Instance &in = *instance::all[instance];

  crypthash_hasher r;
  memset(&r, 0, sizeof r);
  r.instance_ = static_cast<uint8_t>(instance);
  r.absorbed_bits_ = get64(buf + kBitsAt);
  r.buffered_ = static_cast<uint16_t>(get16(buf + kCountAt));
  memcpy(r.state_, buf + kStateAt, kStateBytes);
  memcpy(r.buffer_, buf + kBufferAt, kBufferBytes);
  if (!set_hasher_phase(&r, phase)) return CRYPTHASH_ERROR_STATE;

  // What the hasher's calls rely on beyond their own checks.
  const uint64_t rate = static_cast<uint64_t>(in.rate);
  const size_t carried = carried_bytes(r, phase);
  if (!all_zero(r.buffer_ + carried, kBufferBytes - carried)) return CRYPTHASH_ERROR_STATE;
  if (phase != SavedPhase::squeezing) {
    // A full block is absorbed as soon as it is complete, and until the first one is the state is
    // the initial one (final then hashes the buffer alone).
    if (r.buffered_ != r.absorbed_bits_ / 8 % rate) return CRYPTHASH_ERROR_STATE;
    if (r.absorbed_bits_ / 8 < rate && !all_zero(buf + kStateAt, kStateBytes)) return CRYPTHASH_ERROR_STATE;
    const unsigned spare = static_cast<unsigned>(8 - r.absorbed_bits_ % 8) % 8;
    if (phase == SavedPhase::partial && (r.buffer_[r.buffered_] & ((1u << spare) - 1)) != 0) {
      return CRYPTHASH_ERROR_STATE;
    }
  }
  *h = r;
  return CRYPTHASH_OK;
}

}  // namespace

CRYPTHASH_EXPORT int crypthash_export(const crypthash_hasher *h, unsigned char *buf, size_t size) {
  SavedPhase phase;
  if (int e = hasher_phase(h, &phase)) return e;
  if (phase == SavedPhase::finished) return CRYPTHASH_ERROR_FINISHED;
  if (buf == nullptr) return CRYPTHASH_ERROR_NULL;
  if (size < CRYPTHASH_EXPORT_SIZE) return CRYPTHASH_ERROR_LENGTH;

  unsigned char out[CRYPTHASH_EXPORT_SIZE];
  memset(out, 0, sizeof out);
  memcpy(out + kMagicAt, kMagic, sizeof kMagic);
  put16(out + kVersionAt, kFormatVersion);
  out[kPhaseAt] = static_cast<unsigned char>(phase);
  put16(out + kCountAt, h->buffered_);
  name_field(*instance::all[h->instance_], out + kNameAt);
  put64(out + kBitsAt, h->absorbed_bits_);
  memcpy(out + kStateAt, h->state_, kStateBytes);
  const size_t carried = carried_bytes(*h, phase);
  memcpy(out + kBufferAt, h->buffer_, carried);
  if (phase == SavedPhase::partial) {
    // Only the partial byte's leading bits are message bits.
    const unsigned used = static_cast<unsigned>(h->absorbed_bits_ % 8);
    out[kBufferAt + carried - 1] &= static_cast<unsigned char>(0xFF00u >> used);
  }
  check_value(out, out + kCheckAt);
  memcpy(buf, out, sizeof out);
  return CRYPTHASH_OK;
}

CRYPTHASH_EXPORT int crypthash_import(crypthash_hasher *h, const unsigned char *buf, size_t size) {
  if (h == nullptr || buf == nullptr) return CRYPTHASH_ERROR_NULL;
  if (size != CRYPTHASH_EXPORT_SIZE) return CRYPTHASH_ERROR_STATE;
  // From a copy: buf may lie on h itself.
  unsigned char saved[CRYPTHASH_EXPORT_SIZE];
  memcpy(saved, buf, sizeof saved);
  return read_saved(saved, h);
}

CRYPTHASH_EXPORT size_t crypthash_export_size(void) { return CRYPTHASH_EXPORT_SIZE; }

CRYPTHASH_EXPORT int crypthash_saved_info(const unsigned char *buf, size_t size, int *instance,
                                          int *phase) {
  if (buf == nullptr) return CRYPTHASH_ERROR_NULL;
  if (size == CRYPTHASH_TREE_EXPORT_SIZE) return tree_saved_info(buf, instance, phase);
  if (size != CRYPTHASH_EXPORT_SIZE) return CRYPTHASH_ERROR_STATE;
  // The whole check of an import, into a hasher of our own that is then cleared: the instance
  // and phase of a buffer that import would refuse are never reported.
  unsigned char saved[CRYPTHASH_EXPORT_SIZE];
  memcpy(saved, buf, sizeof saved);
  crypthash_hasher h;
  const int e = read_saved(saved, &h);
  wipe(&h, sizeof h);
  if (e != CRYPTHASH_OK) return e;
  if (instance != nullptr) *instance = instance_named(saved + kNameAt);
  if (phase != nullptr) *phase = saved[kPhaseAt];
  return CRYPTHASH_OK;
}
