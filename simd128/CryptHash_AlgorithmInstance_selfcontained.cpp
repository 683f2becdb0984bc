// Self-contained form: CryptHash is the whole library. It needs no other shared library and calls
// no function; the streaming driver, both round loops and the tail copy are expanded inside it.
// The sixteen lanes live in 128-bit vector registers and the rounds run four per pass, so every
// rotation amount is an immediate. Built once per fixed-output instance (CRYPTHASH_INSTANCE),
// without a runtime library: nothing here may turn into a call to memcpy or memset.
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include "../common/constants.h"
#include "../common/export.h"
#include "../common/instances.h"
#include "../common/padding.h"
#include "round128.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.fixed_output(), "this form serves the fixed-output instances");

constexpr bool kFeedForward = kInstance.mode == Mode::feed_forward;
constexpr int RATE = kInstance.rate;
constexpr int DIGEST = kInstance.digest;
constexpr int ROUNDS = kInstance.rounds;
static_assert(ROUNDS % 4 == 0, "the rounds run in passes of four");
static_assert(RATE % 8 == 0 && RATE >= 32, "the rate is whole 8-byte words, at least 32 bytes");
static_assert(kInstance.digest_offset() % 16 == 0 && DIGEST % 16 == 0, "the digest is whole lanes");

// The round constants as 16-byte entries, XORed whole into lane 15.
constexpr RoundConstants128 RCON128 = round_constants128();

// A 16-byte lane value as a read-only table.
struct alignas(16) LaneBytes {
  uint8_t byte[16];
};

// The lane that the rate splits: the capacity mask keeps its capacity bytes, and the last-block
// marker adds 0x80 to its first capacity byte, state byte RATE.
constexpr LaneBytes capacity_mask() {
  LaneBytes mask{};
  for (int b = RATE % 16; b < 16; ++b) mask.byte[b] = 0xFF;
  return mask;
}
constexpr LaneBytes last_block_marker() {
  LaneBytes marker{};
  marker.byte[RATE % 16] = 0x80;
  return marker;
}
constexpr LaneBytes CAPACITY_MASK = capacity_mask();
constexpr LaneBytes LAST_BLOCK_MARKER = last_block_marker();
static_assert(!kFeedForward || RATE % 16 != 0, "the feed-forward rates split a lane");

// The rounds of one permutation: a pointer walks through RCON128 four entries per pass.
CRYPTHASH_ALWAYS_INLINE void permute(Vec (&x)[16]) {
  const uint8_t(*constants)[16] = RCON128.entry;
  const uint8_t(*const end)[16] = RCON128.entry + ROUNDS;
  do {
    four_rounds<ByteRotations::yes>(x, constants);
    constants += 4;
  } while (constants != end);
}

// One block's permutation in the instance's mode: the feed-forward builds save the capacity
// before it and XOR it back after it.
CRYPTHASH_ALWAYS_INLINE void permute_block(Vec (&x)[16]) {
  if constexpr (kFeedForward) {
    Capacity<RATE> capacity;
    capacity.save(x, load(CAPACITY_MASK.byte));
    permute(x);
    capacity.feed_forward(x);
  } else {
    permute(x);
  }
}

// Clears the final-block buffer with 32-byte stores; where RATE is not a multiple of 32 the last
// store overlaps the one before it and ends at the end of the buffer.
CRYPTHASH_ALWAYS_INLINE void clear(unsigned char (&buffer)[RATE]) {
  const __m256i zeros = _mm256_setzero_si256();
  CRYPTHASH_UNROLLED
  for (int k = 0; k < RATE / 32; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(buffer + 32 * k), zeros);
  }
  if constexpr (RATE % 32 != 0) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(buffer + RATE - 32), zeros);
  }
}

// Unaligned accesses that may alias anything.
typedef uint64_t Word64 __attribute__((aligned(1), may_alias));
typedef uint32_t Word32 __attribute__((aligned(1), may_alias));
typedef uint16_t Word16 __attribute__((aligned(1), may_alias));

// Copies n bytes (n < RATE): 8-byte words while at least 8 remain, then one 4-, 2- and 1-byte
// move as the rest needs.
CRYPTHASH_ALWAYS_INLINE void copy_tail(unsigned char *to, const unsigned char *from, size_t n) {
  for (; n >= 8; n -= 8, to += 8, from += 8) {
    *reinterpret_cast<Word64 *>(to) = *reinterpret_cast<const Word64 *>(from);
  }
  if (n & 4) {
    *reinterpret_cast<Word32 *>(to) = *reinterpret_cast<const Word32 *>(from);
    to += 4;
    from += 4;
  }
  if (n & 2) {
    *reinterpret_cast<Word16 *>(to) = *reinterpret_cast<const Word16 *>(from);
    to += 2;
    from += 2;
  }
  if (n & 1) *to = *from;
}

}  // namespace

// Accepts exactly the digest length in bits; every refusal is silent and writes nothing.
CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  if (hashbitlen != 8 * DIGEST) return 1;
  if (hashval == nullptr) return 1;
  if (data == nullptr && databitlen != 0) return 1;

  const uint64_t block_bits = 8 * static_cast<uint64_t>(RATE);
  const uint64_t nblocks = databitlen / block_bits;
  const uint64_t rem = databitlen % block_bits;

  Vec x[16];
  CRYPTHASH_UNROLLED
  for (Vec &lane : x) lane = zero();

  // Full blocks, straight from the caller's buffer.
  const unsigned char *block = data;
  for (uint64_t i = 0; i < nblocks; ++i, block += RATE) {
    absorb_block<RATE>(x, block);
    permute_block(x);
  }

  // The final block: the rem div 8 whole bytes left, the pad byte, zeros. rem < 8 x RATE, so the
  // pad byte always fits; a NULL data only gets here with nothing to read.
  alignas(32) unsigned char last[RATE];
  clear(last);
  const size_t whole = static_cast<size_t>(rem / 8);
  copy_tail(last, block, whole);
  last[whole] = pad_byte(block + whole, rem);
  absorb_block<RATE>(x, last);
  if constexpr (kFeedForward) mark_last_block<RATE>(x, load(LAST_BLOCK_MARKER.byte));
  permute_block(x);

  constexpr int first = kInstance.digest_offset() / 16;
  CRYPTHASH_UNROLLED
  for (int k = first; k < first + DIGEST / 16; ++k) store(hashval + 16 * (k - first), x[reg(k)]);
  return 0;
}
