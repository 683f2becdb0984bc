// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Writes product/test_vectors.json: every answer in it computed here by the byte-at-a-time model
// of the modes (tests/model_sponge.h) over the permutation of tests/model_permutation.h, which
// share no code with the libraries. Run it by hand after a change of the cases:
//   build/tests/crypthash_make_test_vectors > product/test_vectors.json
// The suites then check every library, libcrypthash and the bindings against the file.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../include/libcrypthash.h"
#include "model_permutation.h"
#include "model_sponge.h"
#include "../definition/tree.h"

namespace crypthash::test {
namespace {

using Bytes = std::vector<uint8_t>;

// A message of the file: ceil(bits / 8) bytes, the hex repeated, or byte i = i mod `mod`.
struct Pattern {
  // Length in bits, not bytes. When it is no multiple of 8, the last byte counts only by its
  // leading bits.
  uint64_t bits;
  std::string hex;  // empty: the counting pattern
  // Read only when `hex` is empty. With 251 the pattern does not line up with the 8192-byte tree
  // chunks: 8192 mod 251 is 160, so the second chunk starts at byte value 160 where the first
  // starts at 0. With 256 all full chunks would be equal, and a swap of two would not show.
  int mod = 251;
};

Pattern counting(uint64_t bytes, int mod = 251) { return {8 * bytes, "", mod}; }
Pattern counting_bits(uint64_t bits) { return {bits, "", 251}; }
// `hex` must hold at least one pair of digits even for zero bits: an empty string would select the
// counting pattern, whose modulus is 0 here.
Pattern repeated(const char *hex, uint64_t bits) { return {bits, hex, 0}; }

// Bits past the end of a partial last byte are left as the pattern gives them: "ff" with 1 bit
// yields 0xFF. The model's `finish` drops them, so callers need not mask.
Bytes bytes_of(const Pattern &p) {
  Bytes b(static_cast<size_t>((p.bits + 7) / 8));
  for (size_t i = 0; i < b.size(); ++i) {
    if (p.hex.empty()) {
      b[i] = static_cast<uint8_t>(i % static_cast<size_t>(p.mod));
    } else {
      // The offset of the digit pair for byte i. For "616263", i = 4 gives 2 * (4 % 3) = 2, the
      // pair "62".
      const size_t at = 2 * (i % (p.hex.size() / 2));
      b[i] = static_cast<uint8_t>(std::stoul(p.hex.substr(at, 2), nullptr, 16));
    }
  }
  return b;
}

std::string hex(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
std::string hex(const Bytes &b) { return hex(b.data(), b.size()); }

// Writes the recipe, not the bytes, so a message of a megabyte takes one short object. A reader
// has to rebuild it by the same rule as `bytes_of`.
std::string json(const Pattern &p) {
  if (p.hex.empty()) {
    return "{\"bits\": " + std::to_string(p.bits) + ", \"mod\": " + std::to_string(p.mod) + "}";
  }
  return "{\"bits\": " + std::to_string(p.bits) + ", \"hex\": \"" + p.hex + "\"}";
}

// Streams the JSON arrays to stdout. Separators go in front of an item, since it is not known
// whether another follows; `begin` closes the section before it, and the last one is closed by
// `main`.
struct Writer {
  std::string section;
  bool first = true;
  void begin(const char *name) {
    printf("%s  \"%s\": [\n", section.empty() ? "" : "\n  ],\n", name);
    section = name;
    first = true;
  }
  void entry(const std::string &line) {
    printf("%s    %s", first ? "" : ",\n", line.c_str());
    first = false;
  }
};

void digest(Writer &w, const Instance &in, const Pattern &m, int64_t output_bits = -1) {
  // A negative length stands for the instance's own digest length. For fixed output the model
  // ignores this argument, so there it only fills the `output_bits` field.
  if (output_bits < 0) output_bits = 8 * in.digest;
  const Bytes msg = bytes_of(m);
  const Bytes out = model_hash(in, model_permutation, output_bits, msg.data(), m.bits);
  w.entry("{\"instance\": \"" + std::string(in.name) + "\", \"message\": " + json(m) +
          ", \"output_bits\": " + std::to_string(output_bits) + ", \"output\": \"" + hex(out) + "\"}");
}

void hmac(Writer &w, const Instance &in, const Pattern &key, const Pattern &m) {
  // Key and message go in as whole bytes, so both patterns need a multiple of 8 bits. The instance
  // must have fixed output: `model_hmac` asks for 0 bits, which would give an empty result from an
  // extendable one.
  const Bytes mac = model_hmac(in, model_permutation, bytes_of(key), bytes_of(m));
  w.entry("{\"instance\": \"" + std::string(in.name) + "\", \"key\": " + json(key) +
          ", \"message\": " + json(m) + ", \"mac\": \"" + hex(mac) + "\"}");
}

// The saved form of libcrypthash.h's table, built from the model: the state of the whole blocks
// absorbed (or of the output so far), the buffered message bytes, and the check, the first 32 bytes
// of the sponge384 digest of the 456 bytes before it. Then `output_bits` more of the output.
void saved_state(Writer &w, const Instance &in, const Pattern &m, uint64_t squeezed, int64_t output_bits) {
  const Bytes msg = bytes_of(m);
  const uint64_t whole = m.bits / 8, rate = static_cast<uint64_t>(in.rate);
  // Starts as zeros because the check covers every byte up to 456, including those no field below
  // fills.
  unsigned char form[CRYPTHASH_EXPORT_SIZE] = {0};
  memcpy(form, "crhstate", 8);
  form[8] = 1;
  // Least significant byte first: 1283 bits (0x503) are stored as 03 05 and six zero bytes.
  auto put64 = [&](size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) form[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  // Copied without its terminator; the zeros already there pad it. The name has to fit in 16
  // bytes, as the bit count starts at offset 32.
  memcpy(form + 16, in.name, strlen(in.name));
  put64(32, m.bits);
  ModelSponge sponge(in, model_permutation);
  Bytes rest;
  if (squeezed == 0) {
    // Rounds down to whole blocks. At a rate of 120, 300 bytes give 240 absorbed and 60 buffered;
    // a message of exactly 240 bytes leaves nothing buffered.
    const uint64_t blocks = whole / rate * rate;
    sponge.absorb(msg.data(), blocks);
    const uint64_t buffered = whole - blocks;
    // The phase byte: 1 while the message is whole bytes, 2 once it has ended in a partial byte, 3
    // when output has begun.
    form[10] = m.bits % 8 == 0 ? 1 : 2;
    form[12] = static_cast<unsigned char>(buffered);
    form[13] = static_cast<unsigned char>(buffered >> 8);
    // Has to be copied before the buffered bytes are absorbed below: the form keeps them apart
    // from the state, and a restored hash absorbs them itself.
    memcpy(form + 40, sponge.state, 256);
    // The field runs from 296 to 455, 160 bytes. At most rate - 1 bytes are buffered, so the
    // partial byte after them still fits at a rate of 160.
    memcpy(form + 296, msg.data() + blocks, buffered);
    // Keeps the leading bits only, so the form does not depend on what follows the message. For 3
    // bits, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 keeps the top three.
    if (m.bits % 8 != 0) form[296 + buffered] = msg[whole] & static_cast<uint8_t>(0xFF00 >> (m.bits % 8));
    sponge.absorb(msg.data() + blocks, buffered);
    // `msg[whole]` exists only when there is a partial byte, hence the test before reading it.
    sponge.finish(m.bits % 8 ? msg[whole] : 0, static_cast<unsigned>(m.bits % 8));
    if (in.fixed_output()) {
      rest = sponge.digest();
    }
  } else {
    sponge.absorb(msg.data(), whole);
    sponge.finish(m.bits % 8 ? msg[whole] : 0, static_cast<unsigned>(m.bits % 8));
    for (uint64_t i = 0; i < squeezed; ++i) sponge.squeeze_byte();
    form[10] = 3;
    // The position in the output block. `squeeze_byte` permutes only when the next byte is wanted,
    // so after a full block this is the rate, not 0, and the state is still that of the block just
    // read.
    form[12] = static_cast<unsigned char>(sponge.at);
    form[13] = static_cast<unsigned char>(sponge.at >> 8);
    memcpy(form + 40, sponge.state, 256);
  }
  if (!in.fixed_output()) {
    // Continues from the position just saved. The form already holds its own copy of the state, so
    // these squeezes do not alter it.
    for (int64_t i = 0; i < (output_bits + 7) / 8; ++i) rest.push_back(sponge.squeeze_byte());
    if (output_bits % 8 != 0) rest.back() &= static_cast<uint8_t>(0xFF00 >> (output_bits % 8));
  }
  // Must come after every other field is written, since it digests all 456 bytes before it.
  const Bytes check = model_hash(instance::sponge384, model_permutation, 384, form, 8 * 456);
  memcpy(form + 456, check.data(), 32);
  w.entry("{\"instance\": \"" + std::string(in.name) + "\", \"message\": " + json(m) +
          ", \"squeezed\": " + std::to_string(squeezed) + ", \"saved\": \"" + hex(form, sizeof form) +
          "\", \"output_bits\": " + std::to_string(output_bits) + ", \"output\": \"" + hex(rest) + "\"}");
}

// The tree instances from their definition (libcrypthash/README.md), every node a message of the
// model's extendable output: X(bits, L) is model_hash of the sponge on a bit string.
constexpr size_t kTreeChunk = 8192;

// Big-endian without leading zeros, then the number of those bytes: 0 gives 00, 5 gives 05 01,
// 8192 gives 20 00 02.
Bytes length_encode(uint64_t x) {
  Bytes out;
  for (; x != 0; x >>= 8) out.insert(out.begin(), static_cast<uint8_t>(x));
  out.push_back(static_cast<uint8_t>(out.size()));
  return out;
}

// X(node || the top `suffix_bits` bits of `suffix`, output_bits).
Bytes x_of(const Instance &sponge, Bytes node, uint8_t suffix, unsigned suffix_bits, int64_t output_bits) {
  // Taken before the suffix byte is appended, which would otherwise count as 8 more bits. A
  // 10-byte node with a 2-bit suffix is 82 bits.
  const uint64_t bits = 8 * uint64_t{node.size()} + suffix_bits;
  node.push_back(suffix);
  return model_hash(sponge, model_permutation, output_bits, node.data(), bits);
}

// Builds S = message || custom || encoded length of custom and splits it into chunks. The three
// kinds of node end in different bit pairs (11 for a single node, 10 for a chunk, 01 for the final
// node), so one kind can never be the same bit string as another.
Bytes model_tree(const Instance &sponge, const Bytes &message, const Bytes &custom, int64_t output_bits) {
  Bytes s = message;
  s.insert(s.end(), custom.begin(), custom.end());
  const Bytes encoded = length_encode(custom.size());
  s.insert(s.end(), encoded.begin(), encoded.end());
  // S of exactly 8192 bytes is still a single node. As an empty customization adds one byte, that
  // is a message of 8191 bytes.
  if (s.size() <= kTreeChunk) return x_of(sponge, s, 0xC0, 2, output_bits);  // S || 1 1
  // The first chunk is not hashed on its own: it goes into the final node as it is, and only the
  // later chunks are replaced by 64-byte values.
  Bytes node(s.begin(), s.begin() + kTreeChunk);
  node.insert(node.end(), {0xC0, 0, 0, 0, 0, 0, 0, 0});
  uint64_t cvs = 0;
  for (size_t at = kTreeChunk; at < s.size(); at += kTreeChunk, ++cvs) {
    const Bytes chunk(s.begin() + at, s.begin() + std::min(s.size(), at + kTreeChunk));
    const Bytes cv = x_of(sponge, chunk, 0xC0, 3, 512);  // S_i || 1 1 0
    node.insert(node.end(), cv.begin(), cv.end());
  }
  // Counts the hashed chunks, without the first. For 4 * 8192 + 1 message bytes and no
  // customization, S is 32770 bytes, the last chunk has 2 bytes, and the count 4 is encoded as 04
  // 01.
  const Bytes count = length_encode(cvs);
  node.insert(node.end(), count.begin(), count.end());
  node.insert(node.end(), {0xFF, 0xFF});
  return x_of(sponge, node, 0x40, 2, output_bits);  // N || 0 1
}

void tree_case(Writer &w, const char *name, const Instance &sponge, const Pattern &m, const Pattern &custom,
          int64_t output_bits) {
  const Bytes out = model_tree(sponge, bytes_of(m), bytes_of(custom), output_bits);
  w.entry("{\"instance\": \"" + std::string(name) + "\", \"message\": " + json(m) + ", \"custom\": " +
          json(custom) + ", \"output_bits\": " + std::to_string(output_bits) + ", \"output\": \"" +
          hex(out) + "\"}");
}

// The start pattern must be 2048 bits, because the permutation reads and writes 256 bytes in
// place.
void permutation_case(Writer &w, const Pattern &start, int rounds) {
  Bytes s = bytes_of(start);
  model_permutation(s.data(), rounds);
  w.entry("{\"start\": " + json(start) + ", \"rounds\": " + std::to_string(rounds) +
          ", \"state\": \"" + hex(s) + "\"}");
}

}  // namespace
}  // namespace crypthash::test

int main() {
  using namespace crypthash;
  using namespace crypthash::test;
  printf("{\n");
  printf("  \"about\": [\n");
  const char *about[] = {
      "Test vectors of the crypthash family, read by every suite (C++, Python, Node.js, the tool's --selftest).",
      "Computed by tests/make_test_vectors.cpp with the byte-at-a-time model of the modes (tests/model_sponge.h)",
      "over the permutation of tests/model_permutation.h (128-bit integer lanes, the S-box as a table), which",
      "shares no code with the libraries. Checked by independent computations: the reference libraries and",
      "every other library (tests/known_answers.cpp), libcrypthash on every kernel, Python's hmac module over",
      "the Python module's hashes (python/tests/test_hmac.py), and the model again (TestVectors.*).",
      "The digests of the earlier known-answer table are among them, unchanged.",
      "A message, key or start state is ceil(bits / 8) bytes: the hex repeated, or byte i = i mod `mod`.",
      "digests: the output of output_bits bits (extendable output) or the digest of the message.",
      "hmac: the MAC of the message under the key, the rate as the block.",
      "saved_states: crypthash_export after the message and `squeezed` output bytes; then output_bits more.",
      "permutations: the state after `rounds` rounds from the start state.",
      "trees: the output_bits bits of output of a tree instance for the message and the customization string."};
  for (size_t i = 0; i < sizeof about / sizeof about[0]; ++i) {
    printf("    \"%s\"%s\n", about[i], i + 1 < sizeof about / sizeof about[0] ? "," : "");
  }
  printf("  ],\n");

  Writer w;
  w.section = "";
  w.begin("digests");
  const uint64_t rates[] = {120, 128, 152, 160};
  for (const Instance *in : instance::all) {
    // The earlier table's messages; extendable output of three blocks and more.
    const int64_t out = in->fixed_output() ? -1 : 8 * (3 * in->rate + 7);
    digest(w, *in, repeated("00", 0), out);
    digest(w, *in, repeated("616263", 24), out);
    // This and the next case are the same one-bit message, differing only in bits past its end, so
    // their outputs must agree.
    digest(w, *in, repeated("ff", 1), out);
    digest(w, *in, repeated("80", 1), out);
    if (in->fixed_output()) {
      const uint64_t block = 8 * static_cast<uint64_t>(in->rate);
      // These lengths are in bits. One bit short of a block, the pad's 1 bit is the last bit of
      // that block; at a full block, the padding needs a block of its own.
      for (uint64_t bits : {block - 1, block, block + 1, uint64_t{1597}, uint64_t{1600}, 2 * block}) {
        digest(w, *in, Pattern{bits, "", 256});
      }
      if (in->mode == Mode::feed_forward) digest(w, *in, repeated("00", block));
    } else {
      digest(w, *in, Pattern{1600, "", 256}, 256);
    }
    // Around each rate of the family, whole and partial final bytes, and several blocks.
    for (uint64_t r : rates) {
      for (uint64_t bytes : {r - 1, r, r + 1}) digest(w, *in, counting(bytes), out);
    }
    // Partial last bytes of 3, 5, 5 and 7 bits. With 7, the pad's 1 bit takes the only place left
    // in the byte.
    for (uint64_t bits : {uint64_t{3}, 8 * uint64_t(in->rate) - 3, 8 * uint64_t(in->rate) + 5,
                          8 * uint64_t(2 * in->rate) + 7}) {
      digest(w, *in, counting_bits(bits), out);
    }
    for (uint64_t bytes : {2 * uint64_t(in->rate) - 1, 2 * uint64_t(in->rate), 5 * uint64_t(in->rate) + 17}) {
      digest(w, *in, counting(bytes), out);
    }
    if (!in->fixed_output()) {
      // Outputs ending in a partial byte, within the first block and past it, and long ones.
      for (int64_t bits : {int64_t{1}, int64_t{7}, int64_t{9}, int64_t{8 * in->rate - 3}, int64_t{8 * in->rate + 5},
                           int64_t{24 * in->rate + 3}, int64_t{8 * (4 * in->rate + 1)}}) {
        digest(w, *in, repeated("616263", 24), bits);
        digest(w, *in, counting_bits(8 * uint64_t(in->rate) + 5), bits);
      }
    }
  }

  w.begin("hmac");
  for (const Instance *in : instance::all) {
    if (!in->fixed_output()) continue;
    const uint64_t rate = static_cast<uint64_t>(in->rate);
    // A key of `rate` bytes is used as it is; one of `rate + 1` is the shortest to be replaced by
    // its digest.
    std::vector<uint64_t> keys = {0, 1, 16, rate - 1, rate, rate + 1, 300};
    // Covers a digest longer than the block, where even a hashed key exceeds the block. It is
    // inserted before the final 300.
    if (static_cast<uint64_t>(in->digest) > rate) keys.insert(keys.end() - 1, uint64_t(in->digest));
    for (uint64_t key : keys) {
      for (uint64_t message : {uint64_t{0}, uint64_t{1}, uint64_t{777}, uint64_t{1000}, 2 * rate + 9}) {
        hmac(w, *in, counting(key), counting(message));
      }
    }
    for (uint64_t key : {uint64_t{0}, uint64_t{1}, rate, uint64_t{300}}) {
      hmac(w, *in, counting(key), counting((1u << 20) + 1));
    }
  }
  hmac(w, instance::fsponge768, counting(10000), counting(1000));
  hmac(w, instance::sponge512, repeated("6b6579", 24), counting(1000));
  for (uint64_t message : {10, 150, 400}) hmac(w, instance::fsponge1024, counting(300), counting(message));

  // A case with a nonzero `squeezed` needs an extendable instance: that branch of `saved_state`
  // collects no digest for fixed output.
  w.begin("saved_states");
  saved_state(w, instance::sponge512, counting(0), 0, 512);
  saved_state(w, instance::sponge384, counting(300), 0, 384);
  saved_state(w, instance::fsponge1024, counting(250), 0, 1024);
  saved_state(w, instance::fsponge768, counting_bits(8 * 160 + 3), 0, 768);
  saved_state(w, instance::xof128, counting_bits(8 * 200 + 5), 0, 8 * 300);
  saved_state(w, instance::xof160, counting(100), 200, 8 * 64);
  saved_state(w, instance::xof128, counting(3), 128, 8 * 40);

  w.begin("trees");
  // Around the chunk size and over a few chunks, with the customization string empty and not;
  // the first 256 bits of the last ones are the table of libcrypthash/README.md.
  const uint64_t B = kTreeChunk;
  // The 5 bytes add 7 to S, with 05 01 as their encoded length. A message of B - 7 bytes therefore
  // fills one chunk exactly, and B - 6 is the first to need a second.
  const Pattern no_custom = repeated("00", 0), custom = repeated("6120757365", 40);  // "a use"
  for (const tree::Tree *t : tree::all) {
    // Two full output blocks and 37 bytes of a third.
    const int64_t longer = 8 * (2 * int64_t{t->sponge->rate} + 37);
    for (uint64_t bytes : {uint64_t{0}, uint64_t{1}, B - 2, B - 1, B, B + 1, 2 * B, 4 * B - 1, 4 * B,
                           4 * B + 1, 5 * B + 17, 9 * B + 3}) {
      tree_case(w, t->name, *t->sponge, counting(bytes), no_custom, 512);
      tree_case(w, t->name, *t->sponge, counting(bytes), custom, 512);
    }
    // The customization's bytes move the chunk boundary: S of B - 6, B - 5 and B - 4 bytes of message.
    for (uint64_t bytes : {B - 7, B - 6, B - 5}) tree_case(w, t->name, *t->sponge, counting(bytes), custom, longer);
    tree_case(w, t->name, *t->sponge, counting(3 * B + 100), custom, longer);
  }
  const Pattern doc = repeated("646f63", 24);
  for (uint64_t bytes : {uint64_t{0}, uint64_t{3}, B - 1, B}) {
    tree_case(w, "tree128", instance::xof128, counting(bytes), no_custom, 256);
  }
  tree_case(w, "tree128", instance::xof128, counting(4 * B + 1), doc, 256);
  tree_case(w, "tree160", instance::xof160, counting(0), doc, 256);
  tree_case(w, "tree160", instance::xof160, counting(B), no_custom, 256);
  // S is 17 * B + 4 bytes, so 17 chunks are hashed and the last holds only 4 bytes.
  tree_case(w, "tree160", instance::xof160, counting(17 * B + 3), no_custom, 256);

  w.begin("permutations");
  for (int rounds : {1, 2}) permutation_case(w, repeated("00", 2048), rounds);
  // The 512 digits cover the whole state without repeating, so a single bit is set: the lowest of
  // lane 0.
  permutation_case(w, Pattern{2048, "01" + std::string(510, '0'), 0}, 1);
  for (int rounds : {20, 24}) permutation_case(w, repeated("00", 2048), rounds);
  for (int rounds : {20, 24}) permutation_case(w, Pattern{2048, "", 256}, rounds);
  // Closes the last section, which no further `begin` does, and then the object.
  printf("\n  ]\n}\n");
  return 0;
}
