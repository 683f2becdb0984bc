// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Differential fuzzer: one input picks an instance, a message of any bit length, a hashbitlen and
// odd buffer offsets; every library of that instance that this processor runs hashes it, and so
// does a byte-at-a-time model of the mode on the reference permutation. Any difference in the
// result, the digest, the bytes written around hashval or the line printed aborts. Inputs with
// h0 bit 7 set compare every exported permutation instead. libcrypthash hashes the same message on
// every kernel, one-shot and streamed in pieces whose lengths the message's own bytes choose.
//
// The libraries, and what each one accepts and prints, come from the generated product table
// (product/product_table.h): the deliverables and their forms' contracts.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../../platform/cpu_level.h"
#include "../../definition/instances.h"
#include "../../product/product_table.h"
#include "../../include/libcrypthash.h"
#include "../model_sponge.h"
#include "fuzz_input.h"

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif

namespace crypthash::fuzz {
namespace {

using product::Accepts;

using HashFn = int (*)(int, const unsigned char *, uint64_t, unsigned char *);
using PermutationFn = void (*)(unsigned char *, int);
using FixedPermutationFn = void (*)(unsigned char *);

struct Library {
  const char *name;
  const Instance *instance;
  const product::Library *listed;  // its line of the product table
  HashFn hash;
  PermutationFn permutation;                // where exported
  std::vector<FixedPermutationFn> perm20;  // orvo_perm, orvo_perm20, where exported
};

std::vector<Library> libraries;
// The reference permutation, per instance.
test::ModelPermutation model_permutation[std::size(instance::all)];
int captured_fd = -1;

[[noreturn]] void fail(const char *what, const std::string &detail) {
  fprintf(stderr, "\nDIFFERENCE: %s\n%s\n", what, detail.c_str());
  abort();
}

size_t instance_index(const Instance *instance) {
  for (size_t i = 0; i < std::size(instance::all); ++i) {
    if (instance::all[i] == instance) return i;
  }
  abort();
}

void load_all() {
  const char *dir = getenv("CRYPTHASH_LIBRARY_DIR");
  if (dir == nullptr || *dir == 0) dir = CRYPTHASH_LIBRARY_DIR;
  for (const product::Library &l : product::libraries) {
    if (!cpu::runs_here(l.level)) {
      fprintf(stderr, "skipping %s: this processor lacks %s\n", l.name, cpu::level_title(l.level));
      continue;
    }
    const std::string path = std::string(dir) + "/lib" + l.name + ".so";
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      fprintf(stderr, "dlopen %s: %s\n", path.c_str(), dlerror());
      exit(1);
    }
    Library lib{l.name, l.instance, &l, reinterpret_cast<HashFn>(dlsym(handle, "CryptHash")),
                nullptr, {}};
    if (product::exports(l, "permutation")) {
      lib.permutation = reinterpret_cast<PermutationFn>(dlsym(handle, "permutation"));
    }
    for (const char *name : {"orvo_perm", "orvo_perm20"}) {
      if (product::exports(l, name)) {
        lib.perm20.push_back(reinterpret_cast<FixedPermutationFn>(dlsym(handle, name)));
      }
    }
    if (lib.hash == nullptr) {
      fprintf(stderr, "%s exports no CryptHash\n", l.name);
      exit(1);
    }
    if (strcmp(l.form, "ref") == 0 && lib.permutation) {
      model_permutation[instance_index(l.instance)] = lib.permutation;
    }
    libraries.push_back(lib);
  }
  fprintf(stderr, "fuzzing %zu libraries from %s\n", libraries.size(), dir);
}

// Standard output goes to a memory file for the whole run; each call's text is read back.
void capture_stdout() {
  fflush(stdout);
  captured_fd = memfd_create("crypthash-stdout", 0);
  if (captured_fd < 0 || dup2(captured_fd, STDOUT_FILENO) < 0) {
    perror("capturing standard output");
    exit(1);
  }
}

std::string take_printed() {
  fflush(stdout);
  const off_t n = lseek(STDOUT_FILENO, 0, SEEK_CUR);
  std::string text(static_cast<size_t>(n), '\0');
  if (n > 0 && pread(captured_fd, &text[0], static_cast<size_t>(n), 0) != n) abort();
  if (ftruncate(captured_fd, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) abort();
  return text;
}

bool accepts(const Library &lib, int hashbitlen) {
  switch (lib.listed->accepts) {
    case Accepts::digest_bytes: return hashbitlen / 8 == lib.instance->digest;
    case Accepts::exact_bits: return hashbitlen == 8 * lib.instance->digest;
    case Accepts::any_length: return true;
    case Accepts::positive_length: return hashbitlen > 0;
  }
  return false;
}

size_t digest_bytes(const Instance &instance, int hashbitlen) {
  return static_cast<size_t>(instance.output_bytes(hashbitlen));
}

std::string hex(const uint8_t *p, size_t n) {
  std::string s;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    snprintf(two, sizeof two, "%02x", p[i]);
    s += two;
  }
  return s;
}

std::string describe(const Library &lib, const Input &in) {
  return std::string(lib.name) + ": databitlen " + std::to_string(in.databitlen) + ", hashbitlen " +
         std::to_string(in.hashbitlen) + ", data offset " + std::to_string(in.data_offset) +
         (in.null_data ? " (NULL data)" : "") + ", hashval offset " + std::to_string(in.out_offset) +
         (in.null_hashval ? " (NULL hashval)" : "");
}

// Piece lengths for the streaming calls, read from the message's own bytes so that the fuzzer
// steers them: short pieces (zero among them), the block length and beside it, whole blocks.
size_t piece_length(uint8_t b, size_t rate) {
  switch (b >> 6) {
    case 0: return b & 63;
    case 1: return rate - 1 + (b & 3);
    case 2: return (b & 7) * rate;
    default: return (b & 63) * 5;
  }
}

// libcrypthash on every kernel this machine runs: one-shot, and streamed in pieces split where the
// input says, with the output squeezed in pieces as well; both must give the model's answer.
void libcrypthash_case(const Input &in, const uint8_t *data, const std::vector<uint8_t> &want) {
  const Instance &instance = *in.instance;
  const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(instance.name));
  const size_t rate = static_cast<size_t>(instance.rate);
  const size_t n = want.size();
  if (n == 0) return;  // extendable output of no bytes: nothing to compare
  const uint64_t outbits = instance.fixed_output() ? 8 * n : static_cast<uint64_t>(in.hashbitlen);
  for (const char *const *kernel = crypthash_kernels(); *kernel != nullptr; ++kernel) {
    if (crypthash_use_kernel(*kernel) != CRYPTHASH_OK) continue;
    const std::string who = std::string("libcrypthash on ") + *kernel + ": databitlen " +
                            std::to_string(in.databitlen) + ", hashbitlen " + std::to_string(in.hashbitlen);
    std::vector<uint8_t> one(n), streamed(n);
    if (crypthash_hash(id, data, in.databitlen, one.data(), outbits) != CRYPTHASH_OK) fail("result", who + ": one-shot refused");
    if (one != want) fail("digest", who + " one-shot\n  got  " + hex(one.data(), n) + "\n  want " + hex(want.data(), n));

    crypthash_hasher h;
    std::string pieces;
    crypthash_init(&h, id);
    const uint64_t whole = in.databitlen / 8;
    uint64_t at = 0;
    for (size_t k = 0; at < whole; ++k) {
      size_t piece = piece_length(in.message[k % in.message_bytes], rate);
      if (piece == 0 && k % 2 == 1) piece = 1;  // a zero-length piece now and then, but progress
      piece = static_cast<size_t>(std::min<uint64_t>(piece, whole - at));
      if (crypthash_update(&h, data + at, piece) != CRYPTHASH_OK) fail("result", who + ": update refused");
      at += piece;
      pieces += std::to_string(piece) + " ";
    }
    if (crypthash_update_bits(&h, data == nullptr ? nullptr : data + at, in.databitlen - 8 * at) != CRYPTHASH_OK) {
      fail("result", who + ": update_bits refused");
    }
    if (instance.fixed_output()) {
      if (crypthash_final(&h, streamed.data(), n) != CRYPTHASH_OK) fail("result", who + ": final refused");
    } else {
      for (size_t k = 0, done = 0; done < n; ++k) {
        const size_t piece = std::min(piece_length(in.message_bytes ? in.message[(k * 7) % in.message_bytes] : 0xFF, rate) + 1, n - done);
        if (crypthash_squeeze(&h, streamed.data() + done, piece) != CRYPTHASH_OK) fail("result", who + ": squeeze refused");
        done += piece;
      }
      if (in.hashbitlen % 8 != 0) streamed[n - 1] &= static_cast<uint8_t>(0xFF00 >> (in.hashbitlen % 8));
    }
    if (streamed != want) {
      fail("digest", who + " streamed in pieces " + pieces + "\n  got  " + hex(streamed.data(), n) + "\n  want " + hex(want.data(), n));
    }
    if (!take_printed().empty()) fail("printed", who);
  }
}

constexpr size_t kMargin = 32;
constexpr uint8_t kCanary = 0xA5;
const std::string kRefusalLine = "Invalid rate or hash length\n";

void hash_case(const Input &in) {
  // The message at an odd address, in a buffer of exactly its bytes after the offset.
  std::vector<uint8_t> shifted(in.data_offset + in.message_bytes);
  if (in.message_bytes > 0) memcpy(shifted.data() + in.data_offset, in.message, in.message_bytes);
  const uint8_t *data = in.null_data ? nullptr : shifted.data() + in.data_offset;

  const Instance &instance = *in.instance;
  const size_t n = digest_bytes(instance, in.hashbitlen);
  std::vector<uint8_t> want;
  bool have_want = false;
  if (test::ModelPermutation p = model_permutation[instance_index(&instance)]) {
    want = test::model_hash(instance, p, in.hashbitlen, data, in.databitlen);
    have_want = true;
  }
  std::vector<uint8_t> buffer(kMargin + in.out_offset + n + kMargin);
  for (const Library &lib : libraries) {
    if (lib.instance != &instance) continue;
    const bool ok = accepts(lib, in.hashbitlen) && !in.null_hashval;
    memset(buffer.data(), kCanary, buffer.size());
    uint8_t *out = buffer.data() + kMargin + in.out_offset;
    const int result = lib.hash(in.hashbitlen, data, in.databitlen, in.null_hashval ? nullptr : out);
    const std::string printed = take_printed();

    if (result != (ok ? 0 : 1)) {
      fail("result", describe(lib, in) + ": returned " + std::to_string(result) + ", documented " +
                         (ok ? "0" : "1"));
    }
    const std::string line = lib.listed->refusal_line && !accepts(lib, in.hashbitlen) ? kRefusalLine : "";
    if (printed != line) fail("printed", describe(lib, in) + ": printed \"" + printed + "\"");
    const size_t written = ok ? n : 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool inside = i >= kMargin + in.out_offset && i < kMargin + in.out_offset + written;
      if (!inside && buffer[i] != kCanary) {
        fail("bytes written", describe(lib, in) + ": byte " + std::to_string(static_cast<long>(i) -
                              static_cast<long>(kMargin + in.out_offset)) + " of hashval written");
      }
    }
    if (!ok) continue;
    if (!have_want) {
      want.assign(out, out + n);
      have_want = true;
    }
    if (want.size() != n || (n > 0 && memcmp(out, want.data(), n) != 0)) {
      fail("digest", describe(lib, in) + "\n  got  " + hex(out, n) + "\n  want " + hex(want.data(), want.size()));
    }
  }
  if (have_want) libcrypthash_case(in, data, want);
}

void permutation_case(const Input &in) {
  uint8_t start[256] = {0};
  if (in.message_bytes > 0) memcpy(start, in.message, in.message_bytes < 256 ? in.message_bytes : 256);
  std::vector<uint8_t> want, want20;
  for (const Library &lib : libraries) {
    if (lib.permutation) {
      std::vector<uint8_t> s(start, start + 256);
      lib.permutation(s.data(), in.rounds);
      if (want.empty()) want = s;
      if (s != want) {
        fail("permutation", std::string(lib.name) + ": " + std::to_string(in.rounds) + " rounds\n  got  " +
                                hex(s.data(), 256) + "\n  want " + hex(want.data(), 256));
      }
      if (want20.empty()) {
        want20.assign(start, start + 256);
        lib.permutation(want20.data(), 20);
      }
    }
  }
  for (const Library &lib : libraries) {
    for (FixedPermutationFn perm : lib.perm20) {
      std::vector<uint8_t> s(start, start + 256);
      perm(s.data());
      if (!want20.empty() && s != want20) {
        fail("20-round permutation", std::string(lib.name) + "\n  got  " + hex(s.data(), 256) +
                                         "\n  want " + hex(want20.data(), 256));
      }
    }
  }
}

}  // namespace
}  // namespace crypthash::fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  crypthash::fuzz::load_all();
  crypthash::fuzz::capture_stdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const crypthash::fuzz::Input in = crypthash::fuzz::decode(data, size);
  if (in.permutation_case) {
    crypthash::fuzz::permutation_case(in);
  } else {
    crypthash::fuzz::hash_case(in);
  }
  return 0;
}
