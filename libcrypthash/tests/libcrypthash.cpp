// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// libcrypthash through its C interface, with every kernel of the build forced in turn: the known
// answers, messages split at random and at every block edge against the reference libraries,
// clones, the squeezed stream, and every refused call.
#include <stdlib.h>
#include <string.h>

#include <random>

#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

// Hashes the databitlen bits at data through the streaming calls, cut at the given byte offsets
// (non-decreasing; a repeated offset is a zero-length update). The last piece goes through
// update_bits, so that a message ending inside a byte ends there. Fixed output: the digest; else
// the first xof_bytes bytes, squeezed in one call.
Bytes streamed(const Instance &instance, const uint8_t *data, uint64_t databitlen,
               const std::vector<size_t> &cuts, size_t xof_bytes) {
  crypthash_hasher h;
  EXPECT_EQ(crypthash_init(&h, id_of(instance)), 0);
  size_t at = 0;
  for (size_t cut : cuts) {
    EXPECT_EQ(crypthash_update(&h, data + at, cut - at), 0) << "update of " << cut - at << " bytes at " << at;
    at = cut;
  }
  EXPECT_EQ(crypthash_update_bits(&h, data + at, databitlen - 8 * at), 0);
  return finish(h, instance, xof_bytes);
}

std::string cuts_text(const std::vector<size_t> &cuts) {
  std::string s;
  for (size_t c : cuts) s += (s.empty() ? "" : ",") + std::to_string(c);
  return "cuts {" + s + "}";
}

class LibcrypthashKernel : public KernelTest {};

// Every known digest, one-shot and streamed a byte at a time; the one-shot call writes exactly the
// output bytes.
TEST_P(LibcrypthashKernel, KnownAnswers) {
  for (const KnownDigest &c : known_digests()) {
    SCOPED_TRACE(std::string(c.instance->name) + ", databitlen " + std::to_string(c.databitlen) +
                 ", hashbitlen " + std::to_string(c.hashbitlen));
    const size_t n = output_bytes(*c.instance, c.hashbitlen);
    Bytes out(n + 16, 0xA5);
    ASSERT_EQ(crypthash_hash(id_of(*c.instance), c.message.data(), c.databitlen, out.data(),
                             static_cast<uint64_t>(c.hashbitlen)), 0);
    EXPECT_EQ(to_hex(out.data() + c.at, c.hex.size() / 2), c.hex);
    EXPECT_EQ(to_hex(out.data() + n, 16), to_hex(Bytes(16, 0xA5))) << "bytes written past the output";

    std::vector<size_t> every_byte;
    for (size_t i = 1; i <= c.databitlen / 8; ++i) every_byte.push_back(i);
    Bytes s = streamed(*c.instance, c.message.data(), c.databitlen, every_byte, n);
    if (!c.instance->fixed_output() && c.hashbitlen % 8 != 0) {
      s.back() &= static_cast<uint8_t>(0xFF00 >> (c.hashbitlen % 8));
    }
    EXPECT_EQ(to_hex(s.data() + c.at, c.hex.size() / 2), c.hex) << "streamed a byte at a time";
  }
}

// Random messages of random bit lengths, at odd addresses, cut at random places, at block edges
// and beside them, with zero-length updates among them.
TEST_P(LibcrypthashKernel, RandomSplitsMatchTheReference) {
  std::mt19937_64 rng(0x5EED0000 + strlen(GetParam()));
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const size_t xof_bytes = 2 * rate + 37;
    for (int trial = 0; trial < 40; ++trial) {
      const uint64_t bits = rng() % (8 * 6 * rate + 8);
      const size_t bytes = static_cast<size_t>((bits + 7) / 8);
      const size_t offset = rng() % 8;
      const Bytes buffer = random_bytes(offset + bytes, rng());
      const uint8_t *data = buffer.data() + offset;
      std::vector<size_t> cuts;
      const int pieces = static_cast<int>(rng() % 9);
      for (int k = 0; k < pieces; ++k) {
        const size_t edge = rate * (rng() % 7);
        size_t cut = 0;
        switch (rng() % 4) {
          case 0: cut = rng() % (bits / 8 + 1); break;
          case 1: cut = edge; break;
          case 2: cut = edge + 1; break;
          case 3: cut = edge == 0 ? 0 : edge - 1; break;
        }
        if (cut <= bits / 8) cuts.push_back(cut);
      }
      std::sort(cuts.begin(), cuts.end());
      const Bytes want = reference_output(*instance, data, bits, xof_bytes);
      EXPECT_EQ(to_hex(streamed(*instance, data, bits, cuts, xof_bytes)), to_hex(want))
          << instance->name << ", databitlen " << bits << ", " << cuts_text(cuts);
      EXPECT_EQ(to_hex(one_shot(*instance, data, bits, xof_bytes)), to_hex(want))
          << instance->name << " one-shot, databitlen " << bits;
    }
  }
}

// Messages that end on and beside the first block edges, cut on and beside every edge, once and
// with a zero-length update at the cut.
TEST_P(LibcrypthashKernel, SplitsOnAndBesideEveryBlockEdge) {
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const Bytes message = counter_bytes(3 * rate + 1);
    for (size_t k = 0; k <= 3; ++k) {
      for (size_t length : {k * rate - 1, k * rate, k * rate + 1}) {
        if (length > message.size()) continue;
        const Bytes want = reference_output(*instance, message.data(), 8 * length, rate + 1);
        for (size_t edge = 0; edge <= length + 1; edge += rate) {
          for (size_t cut : {edge - 1, edge, edge + 1}) {
            if (cut > length) continue;
            for (const std::vector<size_t> &cuts : {std::vector<size_t>{cut}, std::vector<size_t>{cut, cut}}) {
              EXPECT_EQ(to_hex(streamed(*instance, message.data(), 8 * length, cuts, rate + 1)), to_hex(want))
                  << instance->name << ", " << length << " bytes, " << cuts_text(cuts);
            }
          }
        }
      }
    }
  }
}

// A copy taken in the middle of a message (with a partial block buffered) finishes on its own,
// whatever happens to the original; so does one taken in the middle of the output.
TEST_P(LibcrypthashKernel, CopyTakenMidMessageFinishesOnItsOwn) {
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const Bytes a = random_bytes(3 * rate + 5, 1), b = random_bytes(2 * rate + 9, 2);
    const size_t prefix = 2 * rate + 3;
    Bytes message_a(a), message_b(a.begin(), a.begin() + prefix);
    message_b.insert(message_b.end(), b.begin(), b.end());

    crypthash_hasher h;
    ASSERT_EQ(crypthash_init(&h, id_of(*instance)), 0);
    ASSERT_EQ(crypthash_update(&h, a.data(), prefix), 0);
    crypthash_hasher *copy = static_cast<crypthash_hasher *>(aligned_alloc(64, sizeof h));
    *copy = h;
    ASSERT_EQ(crypthash_update(&h, a.data() + prefix, a.size() - prefix), 0);
    ASSERT_EQ(crypthash_update(copy, b.data(), b.size()), 0);

    const size_t n = output_length(*instance, 3 * rate);
    Bytes out_a(n), out_b(n);
    if (instance->fixed_output()) {
      ASSERT_EQ(crypthash_final(&h, out_a.data(), n), 0);
      ASSERT_EQ(crypthash_final(copy, out_b.data(), n), 0);
    } else {
      // Clone again in the middle of the output: both continue the same stream.
      ASSERT_EQ(crypthash_squeeze(&h, out_a.data(), rate + 7), 0);
      crypthash_hasher reader = h;
      Bytes rest(n - rate - 7);
      ASSERT_EQ(crypthash_squeeze(&reader, rest.data(), rest.size()), 0);
      ASSERT_EQ(crypthash_squeeze(&h, out_a.data() + rate + 7, n - rate - 7), 0);
      EXPECT_EQ(to_hex(rest), to_hex(out_a.data() + rate + 7, rest.size())) << instance->name;
      ASSERT_EQ(crypthash_squeeze(copy, out_b.data(), n), 0);
    }
    free(copy);
    EXPECT_EQ(to_hex(out_a), to_hex(reference_output(*instance, message_a.data(), 8 * message_a.size(), n)))
        << instance->name << ": the original";
    EXPECT_EQ(to_hex(out_b), to_hex(reference_output(*instance, message_b.data(), 8 * message_b.size(), n)))
        << instance->name << ": the copy";
  }
}

// Squeezed in chunks of random sizes (zero, one, beside and on the block length, several blocks),
// the output is the one-shot output of the whole length.
TEST_P(LibcrypthashKernel, SqueezeInAnyChunksIsOneStream) {
  std::mt19937_64 rng(7);
  for (const Instance *instance : {&instance::xof128, &instance::xof160}) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const Bytes message = counter_bytes(rate + 3);
    const size_t total = 9 * rate + 17;
    const Bytes want = reference_output(*instance, message.data(), 8 * message.size(), total);
    for (int trial = 0; trial < 20; ++trial) {
      crypthash_hasher h;
      ASSERT_EQ(crypthash_init(&h, id_of(*instance)), 0);
      ASSERT_EQ(crypthash_update(&h, message.data(), message.size()), 0);
      Bytes got;
      std::string chunks;
      while (got.size() < total) {
        const size_t sizes[] = {0, 1, rate - 1, rate, rate + 1, 3 * rate + 5, rng() % (2 * rate)};
        const size_t chunk = std::min(sizes[rng() % 7], total - got.size());
        Bytes piece(chunk);
        ASSERT_EQ(crypthash_squeeze(&h, piece.data(), chunk), 0);
        got.insert(got.end(), piece.begin(), piece.end());
        chunks += std::to_string(chunk) + " ";
      }
      EXPECT_EQ(to_hex(got), to_hex(want)) << instance->name << ", chunks " << chunks;
    }
    EXPECT_EQ(to_hex(one_shot(*instance, message.data(), 8 * message.size(), total)), to_hex(want));
  }
}

// Several messages at once give what one-shot calls give, the output bits past outbits cleared.
TEST_P(LibcrypthashKernel, HashManyMatchesHash) {
  std::mt19937_64 rng(11);
  for (const Instance *instance : instance::all) {
    const uint64_t outbits = instance->fixed_output() ? 8 * uint64_t(instance->digest) : 8 * 200 - 3;
    const size_t n = static_cast<size_t>((outbits + 7) / 8);
    for (size_t count = 0; count <= 9; ++count) {
      std::vector<Bytes> messages, outputs(count, Bytes(n));
      std::vector<const void *> data;
      std::vector<uint64_t> bits;
      std::vector<unsigned char *> out;
      for (size_t i = 0; i < count; ++i) {
        bits.push_back(rng() % (8 * 4 * uint64_t(instance->rate)));
        messages.push_back(random_bytes(static_cast<size_t>((bits.back() + 7) / 8), rng()));
      }
      if (count >= 3) bits[2] = 0;  // the empty message given as NULL, in a group of four
      for (size_t i = 0; i < count; ++i) {
        data.push_back(i == 2 && bits[i] == 0 ? nullptr : messages[i].data());
        out.push_back(outputs[i].data());
      }
      ASSERT_EQ(crypthash_hash_many(id_of(*instance), count, data.data(), bits.data(), out.data(), outbits), 0);
      for (size_t i = 0; i < count; ++i) {
        Bytes want(n);
        ASSERT_EQ(crypthash_hash(id_of(*instance), messages[i].data(), bits[i], want.data(), outbits), 0);
        EXPECT_EQ(to_hex(outputs[i]), to_hex(want)) << instance->name << ", message " << i << " of " << count;
      }
    }
  }
}

// Buffers that overlap give what one-shot calls in order give, each output written (its last
// byte cleared) before a later message is read, on every kernel: the four-message kernels read
// four messages before they write, so overlap across a group must not reach them.
TEST_P(LibcrypthashKernel, HashManyOverlappingBuffersHashInOrder) {
  // Offsets into one arena of slots; a message fills at most three blocks of its slot.
  constexpr size_t kSlot = 512;
  struct Case {
    const char *name;
    std::vector<size_t> data, out;
  };
  const auto slots = [](std::initializer_list<size_t> s) {
    std::vector<size_t> v;
    for (size_t k : s) v.push_back(k * kSlot);
    return v;
  };
  // The cases for outputs of n bytes.
  const auto cases_for = [&](size_t n) -> std::vector<Case> {
    return {
      {"output on the next message", slots({0, 1, 2, 3}), slots({1, 10, 11, 12})},
      {"a chain of nine", slots({0, 1, 2, 3, 4, 5, 6, 7, 8}), slots({1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"in place", slots({0, 1, 2, 3, 4, 5, 6, 7}), slots({0, 1, 2, 3, 4, 5, 6, 7})},
      {"output inside a later message", slots({0, 1, 2, 3, 4}),
       {10 * kSlot, 3 * kSlot + 5, 11 * kSlot, 12 * kSlot, 13 * kSlot}},
      {"output on an earlier message", slots({0, 1, 2, 3}), slots({10, 11, 12, 0})},
      {"outputs overlap", slots({0, 1, 2, 3}),
       {10 * kSlot, 12 * kSlot, 10 * kSlot + n - 1, 12 * kSlot}},
      {"each output shifted over its own message", slots({0, 1, 2, 3, 4}),
       {7, kSlot + 7, 2 * kSlot + 7, 3 * kSlot + 7, 4 * kSlot + 7}},
    };
  };
  std::mt19937_64 rng(13);
  for (const Instance *instance : instance::all) {
    const uint64_t outbits = instance->fixed_output() ? 8 * uint64_t(instance->digest) : 8 * 200 - 3;
    const size_t n = static_cast<size_t>((outbits + 7) / 8);
    for (const Case &c : cases_for(n)) {
      const size_t count = c.data.size();
      std::vector<uint64_t> bits;
      for (size_t i = 0; i < count; ++i) bits.push_back(64 + rng() % (8 * 3 * uint64_t(instance->rate) - 64));
      Bytes arena = random_bytes(16 * kSlot, rng());
      // What one-shot calls in order leave, from the reference library.
      Bytes want = arena;
      for (size_t i = 0; i < count; ++i) {
        Bytes o = reference_output(*instance, want.data() + c.data[i], bits[i], n);
        if (outbits % 8 != 0) o.back() &= static_cast<uint8_t>(0xFF00 >> (outbits % 8));
        std::copy(o.begin(), o.end(), want.begin() + c.out[i]);
      }
      std::vector<const void *> data;
      std::vector<unsigned char *> out;
      for (size_t i = 0; i < count; ++i) {
        data.push_back(arena.data() + c.data[i]);
        out.push_back(arena.data() + c.out[i]);
      }
      ASSERT_EQ(crypthash_hash_many(id_of(*instance), count, data.data(), bits.data(), out.data(), outbits), 0);
      for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(to_hex(arena.data() + c.out[i], n), to_hex(want.data() + c.out[i], n))
            << instance->name << ", " << c.name << ": output " << i;
      }
      EXPECT_TRUE(arena == want) << instance->name << ", " << c.name << ": bytes beside the outputs";
    }
  }
}

CRYPTHASH_KERNEL_SUITE(LibcrypthashKernel);

// The state passes between calls as its canonical bytes: a hash begun on one kernel continues on
// any other, in the message and in the output.
TEST(LibcrypthashKernels, AnyKernelContinuesAnother) {
  std::vector<const char *> kernels;
  for (const char *k : kernel_names()) {
    if (crypthash_kernel_supported(k)) kernels.push_back(k);
  }
  for (const Instance *instance : instance::all) {
    const size_t rate = static_cast<size_t>(instance->rate);
    const Bytes message = random_bytes(5 * rate + 7, 3);
    const size_t n = output_length(*instance, 3 * rate);
    const Bytes want = reference_output(*instance, message.data(), 8 * message.size(), n);
    for (const char *first : kernels) {
      for (const char *second : kernels) {
        crypthash_hasher h;
        ASSERT_EQ(crypthash_use_kernel(first), 0);
        ASSERT_EQ(crypthash_init(&h, id_of(*instance)), 0);
        ASSERT_EQ(crypthash_update(&h, message.data(), 2 * rate + 1), 0);
        ASSERT_EQ(crypthash_use_kernel(second), 0);
        ASSERT_EQ(crypthash_update(&h, message.data() + 2 * rate + 1, message.size() - 2 * rate - 1), 0);
        Bytes out(n);
        if (instance->fixed_output()) {
          ASSERT_EQ(crypthash_final(&h, out.data(), n), 0);
        } else {
          ASSERT_EQ(crypthash_squeeze(&h, out.data(), rate + 1), 0);
          ASSERT_EQ(crypthash_use_kernel(first), 0);
          ASSERT_EQ(crypthash_squeeze(&h, out.data() + rate + 1, n - rate - 1), 0);
        }
        EXPECT_EQ(to_hex(out), to_hex(want)) << instance->name << ": " << first << " then " << second;
      }
    }
  }
  crypthash_use_kernel(nullptr);
}

}  // namespace
}  // namespace crypthash::test
