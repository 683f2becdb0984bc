// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The tree instances of libcrypthash against a slow model of the tree written here over the
// reference libraries' extendable output, with every kernel forced in turn: one-shot, streamed in
// random pieces, cloned midway, split across threads through the chaining values, saved and
// restored; the known answers; and every refused call.
#include <string.h>

#include <random>
#include <thread>

// The kernel headers first: they define the export attribute the library's headers leave empty.
#include "../../kernels/words64/portable.h"
#include "../tree_chunks.h"
#include "../../include/crypthash.hpp"
#include "libcrypthash_support.h"
#include "../product/test_vectors.h"

namespace crypthash::test {
namespace {

// ---- The model: the tree's definition, on the reference library of the sponge ------------------

constexpr size_t kB = 8192;  // chunk bytes

// Ties a tree instance's public name and enum value to the sponge that its nodes run on. The model
// needs the sponge because the reference libraries know only sponges, not trees.
struct TreeCase {
  const char *name;
  crypthash_instance id;
  const Instance *sponge;
};
const TreeCase kTrees[] = {{"tree128", CRYPTHASH_TREE128, &instance::xof128},
                           {"tree160", CRYPTHASH_TREE160, &instance::xof160}};

// Builds the bytes of x from the lowest up, each put in front of the last, so they end in
// big-endian order with no leading zeros, then adds their count. 300 gives 01 2C 02, 5 gives 05
// 01, and 0 skips the loop and gives the single byte 00.
Bytes length_encode(uint64_t x) {
  Bytes out;
  for (; x != 0; x >>= 8) out.insert(out.begin(), static_cast<uint8_t>(x));
  out.push_back(static_cast<uint8_t>(out.size()));
  return out;
}

void append(Bytes &to, const Bytes &b) { to.insert(to.end(), b.begin(), b.end()); }

// X(node || suffix, 8 * bytes): the suffix's `suffix_bits` bits are the top bits of `suffix`.
Bytes x_of(const Instance &sponge, Bytes node, uint8_t suffix, int suffix_bits, size_t bytes) {
  // The bit length is taken before the suffix byte joins the node, so it counts only the suffix
  // bits that belong to the input. A node of 10 bytes with a 3-bit suffix is 83 bits long although
  // 11 bytes are passed. The node is a by-value copy, so the caller's bytes stay as they were.
  const uint64_t bits = 8 * uint64_t{node.size()} + static_cast<uint64_t>(suffix_bits);
  node.push_back(suffix);
  return reference_output(sponge, node.data(), bits, bytes);
}

// Computes the tree in the plainest way, holding all of S in memory and hashing each node in full,
// so that it shares no buffering or batching with the library. S is the message, the customization
// string and that string's encoded length. The encoded length is at least one byte, so S is never
// empty.
Bytes model_tree(const Instance &sponge, const Bytes &message, const Bytes &custom, size_t bytes) {
  Bytes s = message;
  append(s, custom);
  append(s, length_encode(custom.size()));
  // The limit applies to S, not to the message. With no customization, a message of 8191 bytes
  // makes S exactly 8192 bytes and stays a single node, while one of 8192 bytes makes S 8193 bytes
  // and needs a second chunk of one byte.
  if (s.size() <= kB) return x_of(sponge, s, 0xC0, 2, bytes);  // S || 1 1
  Bytes node(s.begin(), s.begin() + kB);
  // These eight bytes separate the first chunk, which sits in the final node as it is, from the
  // 64-byte chaining values that follow it.
  append(node, {0xC0, 0, 0, 0, 0, 0, 0, 0});
  size_t chunks = 0;
  // Counts only the chunks after the first, and the last of them may be short. A message of 4 * kB
  // bytes without customization gives S 32769 bytes, so the loop runs at 8192, 16384, 24576 and
  // 32768, and chunks ends at 4.
  for (size_t at = kB; at < s.size(); at += kB, ++chunks) {
    const Bytes chunk(s.begin() + at, s.begin() + std::min(s.size(), at + kB));
    append(node, x_of(sponge, chunk, 0xC0, 3, 64));  // S_i || 1 1 0
  }
  append(node, length_encode(chunks));
  append(node, {0xFF, 0xFF});
  // The single node, the chunks and the final node each end in different suffix bits (11, 110 and
  // 01), which keeps one kind of node from being taken for another.
  return x_of(sponge, node, 0x40, 2, bytes);  // N || 0 1
}

// ---- The library's ways ------------------------------------------------------------------------

Bytes random_bytes(std::mt19937_64 &rng, size_t n) {
  // One generator value is spent on each byte, so the contents depend only on the seed and on the
  // draws made before. Adding or moving a draw in a test changes all its later data.
  Bytes b(n);
  for (auto &x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Returns the hasher by value, so the check has to be an EXPECT: an ASSERT returns from a void
// function only. An empty custom may hand over a null pointer, which init accepts when the length
// is 0.
crypthash_tree_hasher started(crypthash_instance id, const Bytes &custom) {
  crypthash_tree_hasher t;
  EXPECT_EQ(crypthash_tree_init(&t, id, custom.data(), custom.size()), 0);
  return t;
}

// The output squeezed in two calls, across an output block.
Bytes squeezed(crypthash_tree_hasher &t, size_t bytes) {
  Bytes out(bytes);
  // The second call starts where the first stopped, usually inside a block, so the read position
  // must survive between calls. For 64 bytes the calls take 21 and 43.
  const size_t first = bytes / 3;
  EXPECT_EQ(crypthash_tree_squeeze(&t, out.data(), first), 0);
  EXPECT_EQ(crypthash_tree_squeeze(&t, out.data() + first, bytes - first), 0);
  return out;
}

// Random cuts of [0, n), small pieces and pieces of several chunks among them.
std::vector<size_t> random_cuts(std::mt19937_64 &rng, size_t n) {
  // The cuts never decrease and the last one equals n. A draw of 0 repeats the previous cut, so
  // callers also make empty updates. For n of 0 there are no cuts at all.
  std::vector<size_t> cuts;
  for (size_t at = 0; at < n;) {
    // The limit is drawn anew for each piece. Limits of 3 and 200 keep a piece within or near one
    // block, kB + 1 allows a whole chunk at most, and 6 * kB allows up to 49151 bytes, which can
    // hold several whole chunks.
    static const size_t kLimits[] = {3, 200, kB + 1, 6 * kB};
    at = std::min(n, at + rng() % kLimits[rng() % 4]);
    cuts.push_back(at);
  }
  return cuts;
}

// Gives the tree tests a fixture name of their own, which the suite instantiation further down
// binds to the list of kernels. Forcing and releasing the kernel is inherited.
class TreeKernel : public KernelTest {};

// Every length of the table and a few random ones, with and without a customization string:
// one-shot, one update, random pieces, and a clone taken midway that goes on with the rest.
TEST_P(TreeKernel, MatchesTheModel) {
  // The seed is fixed for a given kernel name, so a failure repeats on the next run. Names of
  // equal length share the same data.
  std::mt19937_64 rng(0x7EE0000 + strlen(GetParam()));
  // The lengths lie around chunk boundaries as S sees them. S is one byte longer than the message
  // without customization and seven bytes longer with the 5-byte string (5 bytes, then 05 01), so
  // the same length can fall on different sides of a boundary.
  std::vector<size_t> lengths = {0,      1,      kB - 2,     kB - 1,     kB,         kB + 1,
                                 2 * kB, 4 * kB - 1, 4 * kB, 4 * kB + 1, 5 * kB + 17};
  // Up to 40 chunks, enough for a single update to need more than one of the library's batches of
  // 16 chunks.
  for (int i = 0; i < 3; ++i) lengths.push_back(rng() % (40 * kB + 1));
  const Bytes customs[] = {{}, {'a', ' ', 'u', 's', 'e'}};
  for (const TreeCase &tc : kTrees) {
    // Two whole output blocks and 37 bytes more, so reading has to pass block boundaries and stop
    // inside a block.
    const size_t out_bytes = 2 * static_cast<size_t>(tc.sponge->rate) + 37;
    for (size_t n : lengths) {
      for (const Bytes &custom : customs) {
        SCOPED_TRACE(std::string(tc.name) + ", " + std::to_string(n) + " bytes, custom of " +
                     std::to_string(custom.size()));
        const Bytes message = random_bytes(rng, n);
        const Bytes want = model_tree(*tc.sponge, message, custom, out_bytes);

        // The one-shot call has no parameter for a customization string, so it can be compared
        // only when that string is empty. Its lengths are in bits, hence the factors of 8.
        if (custom.empty()) {
          Bytes out(out_bytes);
          ASSERT_EQ(crypthash_hash(tc.id, message.data(), 8 * uint64_t{n}, out.data(), 8 * uint64_t{out_bytes}), 0);
          EXPECT_EQ(to_hex(out), to_hex(want)) << "one-shot";
        }
        crypthash_tree_hasher whole = started(tc.id, custom);
        ASSERT_EQ(crypthash_tree_update(&whole, message.data(), n), 0);
        EXPECT_EQ(to_hex(squeezed(whole, out_bytes)), to_hex(want)) << "one update";

        crypthash_tree_hasher t = started(tc.id, custom);
        const std::vector<size_t> cuts = random_cuts(rng, n);
        // An empty message has no cuts, and the test for that avoids a remainder by zero. The loop
        // below then never runs, and the clone remains the copy of the fresh hasher made on the
        // next line, with cloned_at at 0.
        const size_t clone_after = cuts.empty() ? 0 : rng() % cuts.size();
        crypthash_tree_hasher clone = t;
        size_t at = 0, cloned_at = 0;
        for (size_t k = 0; k < cuts.size(); ++k) {
          ASSERT_EQ(crypthash_tree_update(&t, message.data() + at, cuts[k] - at), 0);
          at = cuts[k];
          if (k == clone_after) {
            // Plain assignment is the whole clone operation. The original runs on and is squeezed
            // before the clone takes its remaining bytes, so anything the two still shared would
            // spoil one of the outputs.
            clone = t;
            cloned_at = at;
          }
        }
        EXPECT_EQ(to_hex(squeezed(t, out_bytes)), to_hex(want)) << "random pieces";
        ASSERT_EQ(crypthash_tree_update(&clone, message.data() + cloned_at, n - cloned_at), 0);
        EXPECT_EQ(to_hex(squeezed(clone, out_bytes)), to_hex(want)) << "clone at " << cloned_at;
      }
    }
  }
}

// One input split across 1, 2, 3 and 7 threads at random chunk boundaries: the first chunk and
// the tail through update, the chunks between them through crypthash_tree_chunks on the threads,
// their chaining values fed in order.
TEST_P(TreeKernel, ConcurrentThreadsGiveTheOneThreadOutput) {
  std::mt19937_64 rng(0x7EE1000 + strlen(GetParam()));
  const Bytes custom = {'t', 'h', 'r', 'e', 'a', 'd', 's'};
  for (const TreeCase &tc : kTrees) {
    // At least 29 whole chunks and a tail shorter than one. The one-thread hash of the same
    // message gives the expected output, so this test compares the library with itself and not
    // with the model.
    const size_t n = 29 * kB + rng() % kB;
    const Bytes message = random_bytes(rng, n);
    crypthash_tree_hasher one = started(tc.id, custom);
    ASSERT_EQ(crypthash_tree_update(&one, message.data(), n), 0);
    const Bytes want = squeezed(one, 64);
    for (int threads : {1, 2, 3, 7}) {
      SCOPED_TRACE(std::string(tc.name) + ", " + std::to_string(threads) + " threads");
      // With n / kB at 29 this is 28 or 27. In the second case the tail fed through update at the
      // end holds one whole chunk besides the partial one.
      const size_t chunks = n / kB - 1 - rng() % 2;  // whole chunks after the first: all, or but one
      // Sorted, the bounds become threads + 1 edges, and thread k handles the chunks from
      // bounds[k] up to bounds[k + 1]. For three threads, 0, 9, 20, 28 means 9, 11 and 8 chunks.
      // Two equal edges leave a thread with no chunks, a count the library accepts.
      std::vector<size_t> bounds = {0, chunks};
      for (int k = 1; k < threads; ++k) bounds.push_back(rng() % (chunks + 1));
      std::sort(bounds.begin(), bounds.end());
      // Sized once before the threads start. Each thread writes only the 64-byte slots of its own
      // chunks, so no lock is needed, but the vector must not be resized while they run.
      Bytes cvs(64 * chunks);
      std::vector<std::thread> pool;
      for (int k = 0; k < threads; ++k) {
        // k is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and stays alive until the joins below.
        pool.emplace_back([&, k] {
          const size_t first = bounds[k], count = bounds[k + 1] - first;
          // The 1 skips the first chunk, which goes into the final node as plain bytes and has no
          // chaining value.
          EXPECT_EQ(crypthash_tree_chunks(tc.id, message.data() + kB * (1 + first), count, cvs.data() + 64 * first), 0);
        });
      }
      // All threads must be done before the chaining values are read.
      for (auto &th : pool) th.join();
      crypthash_tree_hasher t = started(tc.id, custom);
      // Exactly one chunk, because chaining values are accepted only once the first chunk is
      // complete and the input stands on a chunk boundary.
      ASSERT_EQ(crypthash_tree_update(&t, message.data(), kB), 0);
      for (int k = 0; k < threads; ++k) {
        // A chaining value carries no chunk number, so its place in the input is set by the order
        // of these calls alone, whichever thread finished first.
        ASSERT_EQ(crypthash_tree_update_cvs(&t, cvs.data() + 64 * bounds[k], bounds[k + 1] - bounds[k]), 0);
      }
      const size_t fed = kB * (1 + chunks);
      ASSERT_EQ(crypthash_tree_update(&t, message.data() + fed, n - fed), 0);
      EXPECT_EQ(to_hex(squeezed(t, 64)), to_hex(want));
    }
    // In place: the chaining values over their own chunks.
    Bytes in_place(message.begin() + kB, message.begin() + 9 * kB);
    // The separate result has to be computed first, since the in-place call overwrites its own
    // input. Eight chaining values take 512 bytes, all within the first of the eight chunks, so
    // that chunk must be read before anything is written.
    Bytes apart(64 * 8);
    ASSERT_EQ(crypthash_tree_chunks(tc.id, in_place.data(), 8, apart.data()), 0);
    ASSERT_EQ(crypthash_tree_chunks(tc.id, in_place.data(), 8, in_place.data()), 0);
    EXPECT_EQ(to_hex(Bytes(in_place.begin(), in_place.begin() + 64 * 8)), to_hex(apart));
  }
}

// A hash saved at random points (absorbing, and squeezing between outputs) and restored goes on
// to the same output, and crypthash_saved_info and crypthash_tree_input_size tell what each state
// holds; a saved state damaged anywhere, or one of the other kind, is refused by all three.
TEST_P(TreeKernel, SavedStateRoundTrips) {
  std::mt19937_64 rng(0x7EE2000 + strlen(GetParam()));
  for (const TreeCase &tc : kTrees) {
    // The second remainder keeps the length within the limit, which the saved form's layout puts
    // at 256: a draw of 299 becomes 42, and 256 itself can still occur.
    const Bytes custom = random_bytes(rng, rng() % 300 % (CRYPTHASH_TREE_CUSTOM_MAX + 1));
    const size_t n = 6 * kB + rng() % (3 * kB);
    const Bytes message = random_bytes(rng, n);
    crypthash_tree_hasher whole = started(tc.id, custom);
    ASSERT_EQ(crypthash_tree_update(&whole, message.data(), n), 0);
    const Bytes want = squeezed(whole, 500);

    crypthash_tree_hasher t = started(tc.id, custom);
    size_t at = 0;
    unsigned char saved[CRYPTHASH_TREE_EXPORT_SIZE];
    for (size_t cut : random_cuts(rng, n)) {
      ASSERT_EQ(crypthash_tree_update(&t, message.data() + at, cut - at), 0);
      at = cut;
      ASSERT_EQ(crypthash_tree_export(&t, saved, sizeof saved), 0);
      // Overwrites the whole hasher, so whatever the import failed to restore would show in the
      // following updates or in the output.
      memset(&t, 0xEE, sizeof t);
      ASSERT_EQ(crypthash_tree_import(&t, saved, sizeof saved), 0) << "at " << at;
      int instance = -1, phase = 0;
      ASSERT_EQ(crypthash_saved_info(saved, sizeof saved, &instance, &phase), 0);
      EXPECT_EQ(instance, tc.id);
      EXPECT_EQ(phase, CRYPTHASH_SAVED_ABSORBING);
      uint64_t taken = 0;
      ASSERT_EQ(crypthash_tree_input_size(&t, &taken), 0);
      // Only message bytes count here. The customization string is held in the hasher and is not
      // part of the size while it is absorbing.
      EXPECT_EQ(taken, at);
    }
    Bytes out(500);
    // The first squeeze ends the input, so the state exported next is one in the middle of its
    // output. The import into u must carry on at output byte 100.
    ASSERT_EQ(crypthash_tree_squeeze(&t, out.data(), 100), 0);
    ASSERT_EQ(crypthash_tree_export(&t, saved, sizeof saved), 0);
    crypthash_tree_hasher u;
    ASSERT_EQ(crypthash_tree_import(&u, saved, sizeof saved), 0);
    int instance = -1, phase = 0;
    ASSERT_EQ(crypthash_saved_info(saved, sizeof saved, &instance, &phase), 0);
    EXPECT_EQ(instance, tc.id);
    EXPECT_EQ(phase, CRYPTHASH_SAVED_SQUEEZING);
    // The 7 is a marker: the refused call must leave it in place. Once squeezing has begun, the
    // count also includes the customization string and its length, so it is no longer the
    // message's size.
    uint64_t taken = 7;
    EXPECT_EQ(crypthash_tree_input_size(&u, &taken), CRYPTHASH_ERROR_FINISHED);
    EXPECT_EQ(taken, 7u);
    ASSERT_EQ(crypthash_tree_squeeze(&u, out.data() + 100, 400), 0);
    EXPECT_EQ(to_hex(out), to_hex(want)) << tc.name;

    const crypthash_tree_hasher before = u;
    for (size_t k = 0; k < sizeof saved; k += 1 + rng() % 7) {
      unsigned char damaged[sizeof saved];
      memcpy(damaged, saved, sizeof saved);
      // The mask is between 1 and 255, never 0, so the byte really changes. A zero mask would
      // leave a valid state, which import would rightly accept.
      damaged[k] ^= static_cast<unsigned char>(1 + rng() % 255);
      ASSERT_EQ(crypthash_tree_import(&u, damaged, sizeof damaged), CRYPTHASH_ERROR_STATE) << "byte " << k;
      ASSERT_EQ(crypthash_saved_info(damaged, sizeof damaged, &instance, &phase), CRYPTHASH_ERROR_STATE);
    }
    // Still the value read from the good squeezing state above, after all the refused calls were
    // given the same variable.
    EXPECT_EQ(instance, tc.id) << "a refused state's instance was written";
    EXPECT_EQ(crypthash_tree_import(&u, saved, sizeof saved - 1), CRYPTHASH_ERROR_STATE);
    EXPECT_EQ(memcmp(&u, &before, sizeof u), 0) << "a refused import changed the hasher";
    crypthash_hasher h;
    EXPECT_EQ(crypthash_import(&h, saved, sizeof saved), CRYPTHASH_ERROR_STATE);
  }
}

// The known answers of product/test_vectors.json (those of libcrypthash/README.md among them),
// computed by the generator's own model: one update, pieces of a few sizes across the chunks and
// the customization string, and one-shot where the customization string is empty.
TEST_P(TreeKernel, KnownAnswers) {
  namespace tv = test_vectors;
  // Counts the vectors seen, because an empty table would otherwise let the test pass without
  // checking anything.
  size_t count = 0;
  for (const tv::Tree &c : tv::kTrees) {
    const Bytes message = tv::bytes_of(c.message), custom = tv::bytes_of(c.custom);
    const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(c.instance));
    SCOPED_TRACE(std::string(c.instance) + ", " + std::to_string(message.size()) + " bytes, custom of " +
                 std::to_string(custom.size()) + ", " + std::to_string(c.output_bits) + " bits");
    // The chunk size is 0 for anything but a tree instance, so this stops on a vector whose name
    // the library does not know or that names a sponge.
    ASSERT_NE(crypthash_tree_chunk_size(id), 0u);
    ASSERT_EQ(c.output_bits % 8, 0);
    const size_t out_bytes = static_cast<size_t>(c.output_bits / 8);
    // The first size is larger than the message and gives one update, or none for an empty
    // message. Pieces of kB - 1 end one byte earlier in each following chunk (8191, 16382 and so
    // on), and 3 * kB hands over whole chunks.
    for (size_t piece : {message.size() + 1, size_t{1000}, kB - 1, 3 * kB}) {
      crypthash_tree_hasher t = started(id, custom);
      for (size_t at = 0; at < message.size(); at += piece) {
        ASSERT_EQ(crypthash_tree_update(&t, message.data() + at, std::min(piece, message.size() - at)), 0);
      }
      Bytes out(out_bytes);
      ASSERT_EQ(crypthash_tree_final(&t, out.data(), out.size()), 0);
      EXPECT_EQ(to_hex(out), c.output) << "in pieces of " << piece;
    }
    if (custom.empty()) {
      Bytes out(out_bytes);
      ASSERT_EQ(crypthash_hash(id, message.data(), 8 * uint64_t{message.size()}, out.data(), 8 * uint64_t{out_bytes}), 0);
      EXPECT_EQ(to_hex(out), c.output) << "one-shot";
    }
    ++count;
  }
  EXPECT_GT(count, 0u) << "no tree in the test vectors";
}

// Supplies the parameter for the TreeKernel tests, one run for each kernel name. Without it they
// would have no kernel to run with.
CRYPTHASH_KERNEL_SUITE(TreeKernel);

// The four-state loop of the chaining values, which only the kernels with a four-state form run,
// over four copies of the portable kernel: groups of four and the chunks left over against the
// model.
template <class K>
struct FourOf {
  static constexpr Instance kInstance = K::kInstance;
  struct Lanes {
    typename K::Lanes s[4];
  };
  // Takes the place of a single input pointer: adding a byte count moves all four pointers
  // together, so the lanes stay at the same offset in their own chunks.
  struct Blocks {
    const unsigned char *at[4];
    Blocks &operator+=(int bytes) {
      for (auto &p : at) p += bytes;
      return *this;
    }
  };
  static void clear(Lanes &x) {
    for (auto &s : x.s) K::clear(s);
  }
  // Lane i reads only from pointer i. The lanes are independent states run one after another, so
  // each must give what the portable kernel gives alone.
  static void absorb_block(Lanes &x, const Blocks &b) {
    for (int i = 0; i < 4; ++i) K::absorb_block(x.s[i], b.at[i]);
  }
  static void permute(Lanes &x) {
    for (auto &s : x.s) K::permute(s);
  }
  static void store_states(unsigned char *const (&states)[4], const Lanes &x) {
    for (int i = 0; i < 4; ++i) K::store_state(states[i], x.s[i]);
  }
};

// Calls the four-state entry directly instead of going through the forced kernel, so the loop is
// tested even on a machine whose kernels have no such form.
template <const Instance &I>
void check_four_state_chunks(std::mt19937_64 &rng) {
  using K = portable::Kernel<I>;
  // Nine chunks make two groups of four and one left over, so in a failure chunks 0 to 7 point to
  // the grouped path and chunk 8 to the remainder.
  const Bytes data = random_bytes(rng, 9 * kB);
  Bytes cvs(9 * 64);
  lib::chunks4_entry<K, FourOf<K>>(data.data(), 9, cvs.data());
  for (size_t i = 0; i < 9; ++i) {
    const Bytes chunk(data.begin() + i * kB, data.begin() + (i + 1) * kB);
    EXPECT_EQ(to_hex(cvs.data() + 64 * i, 64), to_hex(x_of(I, chunk, 0xC0, 3, 64))) << I.name << ", chunk " << i;
  }
}

TEST(Tree, FourStateChunksMatchTheModel) {
  std::mt19937_64 rng(0x7EE3000);
  check_four_state_chunks<instance::xof128>(rng);
  check_four_state_chunks<instance::xof160>(rng);
}

// A saved state whose check is right but whose fields export could not have written: import and
// crypthash_saved_info refuse it.
TEST(Tree, ImportRefusesFieldsExportCannotWrite) {
  crypthash_tree_hasher t = started(CRYPTHASH_TREE160, {'c'});
  // 100 bytes past the first chunk, so the saved state has a chunk in progress besides the final
  // node.
  Bytes message(kB + 100, 0x5A);
  ASSERT_EQ(crypthash_tree_update(&t, message.data(), message.size()), 0);
  unsigned char saved[CRYPTHASH_TREE_EXPORT_SIZE];
  ASSERT_EQ(crypthash_tree_export(&t, saved, sizeof saved), 0);
  // Changes one byte and computes the check anew: the first 32 bytes of a 384-bit digest over
  // everything before the check. Without this, each altered state would be refused for its check,
  // and the tests of the single fields would never be reached.
  const auto resealed = [&](size_t at, unsigned char value) {
    Bytes b(saved, saved + sizeof saved);
    b[at] = value;
    unsigned char digest[48];
    EXPECT_EQ(crypthash_hash(CRYPTHASH_SPONGE384, b.data(), 8 * uint64_t{sizeof saved - 32}, digest, 384), 0);
    memcpy(b.data() + sizeof saved - 32, digest, 32);
    return b;
  };
  {
    // Writing byte 0 back unchanged must give a state that import accepts. If the check were
    // computed wrongly here, every case below would be refused for that reason and prove nothing.
    Bytes same = resealed(0, saved[0]);
    crypthash_tree_hasher u;
    ASSERT_EQ(crypthash_tree_import(&u, same.data(), same.size()), 0) << "the resealing itself";
  }
  const struct {
    const char *what;
    // Offsets into the saved form, repeating the layout constants of tree.cpp, so both must change
    // together. The customization count is the little-endian pair at 40 and 41: 0x10 in the high
    // byte turns its 1 into 4097.
    size_t at;
    unsigned char value;
  } cases[] = {
      {"a phase of the plain hasher", 10, 1},
      {"a node count off by one", 12, static_cast<unsigned char>(saved[12] + 1)},
      {"a chunk count off by one", 14, static_cast<unsigned char>(saved[14] + 1)},
      {"a sponge instance's name", 16 + 4, 0},  // "tree" of "tree160"
      {"bytes taken that disagree with the counts", 32, static_cast<unsigned char>(saved[32] + 1)},
      {"a customization longer than the limit", 41, 0x10},
      {"a byte past the customization", 880 + 5, 1},
      {"a byte past the buffered chunk bytes", 720 + 159, 1},
      {"a nonzero reserved byte", 44, 1},
  };
  for (const auto &c : cases) {
    Bytes b = resealed(c.at, c.value);
    // Starts as a copy of a valid hasher, so the comparison below shows that a refused import
    // leaves its target untouched.
    crypthash_tree_hasher u = t;
    EXPECT_EQ(crypthash_tree_import(&u, b.data(), b.size()), CRYPTHASH_ERROR_STATE) << c.what;
    EXPECT_EQ(crypthash_saved_info(b.data(), b.size(), nullptr, nullptr), CRYPTHASH_ERROR_STATE) << c.what;
    EXPECT_EQ(memcmp(&u, &t, sizeof u), 0) << c.what;
  }
}

TEST(Tree, NamesAndSizes) {
  for (const TreeCase &tc : kTrees) {
    EXPECT_EQ(crypthash_instance_by_name(tc.name), tc.id);
    EXPECT_STREQ(crypthash_instance_name(tc.id), tc.name);
    EXPECT_EQ(crypthash_digest_size(tc.id), 0u) << "extendable output";
    EXPECT_EQ(crypthash_block_size(tc.id), static_cast<size_t>(tc.sponge->rate));
    EXPECT_EQ(crypthash_tree_chunk_size(tc.id), kB);
  }
  // These functions return what was compiled into the library, so comparing them with the macros
  // shows that the header and the library agree.
  EXPECT_EQ(crypthash_tree_hasher_size(), size_t{CRYPTHASH_TREE_HASHER_SIZE});
  EXPECT_EQ(crypthash_tree_custom_max(), size_t{CRYPTHASH_TREE_CUSTOM_MAX});
  EXPECT_EQ(crypthash_tree_export_size(), size_t{CRYPTHASH_TREE_EXPORT_SIZE});
  // A chunk size of 0 is how a caller tells that an instance is not a tree.
  for (const Instance *instance : instance::all) EXPECT_EQ(crypthash_tree_chunk_size(id_of(*instance)), 0u);
  EXPECT_EQ(crypthash_instance_name(static_cast<crypthash_instance>(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT)), nullptr);
}

// The C++ type: the C calls' output, its customization, a digest that leaves it open, one-shot.
TEST(Tree, CppInterface) {
  Bytes message(3 * kB + 5, 0x33);
  crypthash_tree_hasher c = started(CRYPTHASH_TREE128, {'c', 'p', 'p'});
  ASSERT_EQ(crypthash_tree_update(&c, message.data(), message.size()), 0);
  Bytes want(64);
  ASSERT_EQ(crypthash_tree_squeeze(&c, want.data(), want.size()), 0);

  crypthash::Tree128 t("cpp");
  ASSERT_EQ(t.update(message), Error::ok);
  auto d = t.digest();
  ASSERT_TRUE(d);
  EXPECT_EQ(to_hex(d->data(), 64), to_hex(want));
  // Reads the same 64 bytes that digest returned, so taking the digest did not advance the output
  // position.
  auto r = t.read<64>();
  ASSERT_TRUE(r);
  EXPECT_EQ(to_hex(r->data(), 64), to_hex(want));

  auto one = crypthash::hash<crypthash::Tree160, 40>(std::string_view("abc"));
  Bytes c_one(40);
  ASSERT_EQ(crypthash_hash(CRYPTHASH_TREE160, "abc", 24, c_one.data(), 320), 0);
  ASSERT_TRUE(one);
  EXPECT_EQ(to_hex(one->data(), 40), to_hex(c_one));

  // A constructor has no return value for an error, so the customization that is too long is
  // reported by the next call.
  crypthash::Tree160 too_long(Bytes(CRYPTHASH_TREE_CUSTOM_MAX + 1, 'x'));
  EXPECT_EQ(too_long.update("abc"), Error::length);
}

// Every misuse is refused with its error, writes nothing, and leaves the hasher as it was.
TEST(Tree, MisuseIsRefusedWithNothingWritten) {
  Bytes big(3 * kB, 0x44);
  crypthash_tree_hasher fresh = started(CRYPTHASH_TREE128, {});
  // Ten bytes into the second chunk, so the first chunk is complete but the input is not on a
  // chunk boundary.
  crypthash_tree_hasher in_chunk = fresh;
  ASSERT_EQ(crypthash_tree_update(&in_chunk, big.data(), kB + 10), 0);
  crypthash_tree_hasher finished = fresh;
  unsigned char scratch[64];
  ASSERT_EQ(crypthash_tree_final(&finished, scratch, sizeof scratch), 0);
  // Stands for memory that init never touched. Its pattern must fail the hasher's own check value
  // before any other field is used.
  crypthash_tree_hasher garbage;
  memset(&garbage, 0x5C, sizeof garbage);
  using T = crypthash_tree_hasher *;
  using O = unsigned char *;
  const struct {
    const char *what;
    const crypthash_tree_hasher *start;
    int (*call)(T, O);
    // The expected error also fixes the order of the checks. NULL chaining values given to
    // in_chunk break two rules, the pointer and the chunk position, and the pointer is reported.
    int error;
  } cases[] = {
      {"init with a sponge instance", &fresh, [](T t, O) { return crypthash_tree_init(t, CRYPTHASH_XOF128, nullptr, 0); }, CRYPTHASH_ERROR_MODE},
      {"init past the last tree", &fresh, [](T t, O) { return crypthash_tree_init(t, static_cast<crypthash_instance>(CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT), nullptr, 0); }, CRYPTHASH_ERROR_INSTANCE},
      {"init with a NULL custom of nonzero length", &fresh, [](T t, O) { return crypthash_tree_init(t, CRYPTHASH_TREE128, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"init with a custom past the limit", &fresh, [](T t, O) { static const Bytes c(CRYPTHASH_TREE_CUSTOM_MAX + 1); return crypthash_tree_init(t, CRYPTHASH_TREE160, c.data(), c.size()); }, CRYPTHASH_ERROR_LENGTH},
      {"update with NULL data", &fresh, [](T t, O) { return crypthash_tree_update(t, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"update of a hasher never initialised", &garbage, [](T t, O) { return crypthash_tree_update(t, "a", 1); }, CRYPTHASH_ERROR_HASHER},
      {"update after final", &finished, [](T t, O) { return crypthash_tree_update(t, "a", 1); }, CRYPTHASH_ERROR_FINISHED},
      {"squeeze after final", &finished, [](T t, O out) { return crypthash_tree_squeeze(t, out, 8); }, CRYPTHASH_ERROR_FINISHED},
      {"squeeze into NULL", &fresh, [](T t, O) { return crypthash_tree_squeeze(t, nullptr, 8); }, CRYPTHASH_ERROR_NULL},
      {"chaining values within the first chunk", &fresh, [](T t, O) { static const Bytes cv(64); return crypthash_tree_update_cvs(t, cv.data(), 1); }, CRYPTHASH_ERROR_LENGTH},
      {"chaining values inside a chunk", &in_chunk, [](T t, O) { static const Bytes cv(64); return crypthash_tree_update_cvs(t, cv.data(), 1); }, CRYPTHASH_ERROR_LENGTH},
      {"NULL chaining values", &in_chunk, [](T t, O) { return crypthash_tree_update_cvs(t, nullptr, 1); }, CRYPTHASH_ERROR_NULL},
      {"export after final", &finished, [](T t, O out) { return crypthash_tree_export(t, out, CRYPTHASH_TREE_EXPORT_SIZE); }, CRYPTHASH_ERROR_FINISHED},
      {"export into too small a buffer", &fresh, [](T t, O out) { return crypthash_tree_export(t, out, CRYPTHASH_TREE_EXPORT_SIZE - 1); }, CRYPTHASH_ERROR_LENGTH},
      {"input size of a hasher never initialised", &garbage, [](T t, O out) { return crypthash_tree_input_size(t, reinterpret_cast<uint64_t *>(out)); }, CRYPTHASH_ERROR_HASHER},
      {"input size after final", &finished, [](T t, O out) { return crypthash_tree_input_size(t, reinterpret_cast<uint64_t *>(out)); }, CRYPTHASH_ERROR_FINISHED},
      {"input size into NULL", &fresh, [](T t, O) { return crypthash_tree_input_size(t, nullptr); }, CRYPTHASH_ERROR_NULL},
  };
  for (const auto &c : cases) {
    crypthash_tree_hasher t = *c.start;
    // Filled with a pattern so that any written byte shows. It is as large as a saved state, the
    // largest output these calls could produce.
    Bytes out(CRYPTHASH_TREE_EXPORT_SIZE, 0xA5);
    EXPECT_EQ(c.call(&t, out.data()), c.error) << c.what;
    EXPECT_EQ(memcmp(&t, c.start, sizeof t), 0) << c.what << ": the hasher changed";
    EXPECT_EQ(out, Bytes(out.size(), 0xA5)) << c.what << ": output written";
  }

  // The calls without a tree hasher.
  const struct {
    const char *what;
    int (*call)(O);
    // Trees take whole bytes only, so 7 and 8193 bits, neither a multiple of 8, are length errors.
    int error;
  } calls[] = {
      {"one-shot of 7 bits", [](O out) { return crypthash_hash(CRYPTHASH_TREE128, "a", 7, out, 512); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of 8193 bits", [](O out) { static const Bytes m(1025); return crypthash_hash(CRYPTHASH_TREE160, m.data(), 8193, out, 512); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of no output", [](O out) { return crypthash_hash(CRYPTHASH_TREE128, "a", 8, out, 0); }, CRYPTHASH_ERROR_LENGTH},
      {"one-shot of NULL data", [](O out) { return crypthash_hash(CRYPTHASH_TREE128, nullptr, 8, out, 512); }, CRYPTHASH_ERROR_NULL},
      {"chunks of a sponge instance", [](O out) { static const Bytes m(kB); return crypthash_tree_chunks(CRYPTHASH_XOF160, m.data(), 1, out); }, CRYPTHASH_ERROR_MODE},
      {"chunks of no instance", [](O out) { static const Bytes m(kB); return crypthash_tree_chunks(static_cast<crypthash_instance>(-1), m.data(), 1, out); }, CRYPTHASH_ERROR_INSTANCE},
      {"chunks of NULL data", [](O out) { return crypthash_tree_chunks(CRYPTHASH_TREE128, nullptr, 1, out); }, CRYPTHASH_ERROR_NULL},
      {"the plain hasher on a tree", [](O out) { return crypthash_init(reinterpret_cast<crypthash_hasher *>(out), CRYPTHASH_TREE128); }, CRYPTHASH_ERROR_MODE},
      {"HMAC on a tree", [](O out) { return crypthash_hmac(CRYPTHASH_TREE160, "k", 1, "m", 1, out, 64); }, CRYPTHASH_ERROR_MODE},
      {"several messages of a tree", [](O out) {
         // Even a single message is refused, so the error comes from the instance and not from the
         // number of messages.
         const void *data[1] = {"a"};
         const uint64_t bits[1] = {8};
         unsigned char *const outs[1] = {out};
         return crypthash_hash_many(CRYPTHASH_TREE128, 1, data, bits, outs, 512);
       }, CRYPTHASH_ERROR_MODE},
  };
  for (const auto &c : calls) {
    // Large enough for a plain hasher, because one case passes this buffer to crypthash_init as
    // the hasher itself, and that call must not write to it either.
    Bytes out(CRYPTHASH_HASHER_SIZE, 0xA5);
    EXPECT_EQ(c.call(out.data()), c.error) << c.what;
    EXPECT_EQ(out, Bytes(out.size(), 0xA5)) << c.what << ": output written";
  }
}

}  // namespace
}  // namespace crypthash::test
