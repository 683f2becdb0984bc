// Optimized builds of the fixed-output instances on the register-resident round steps. The
// sixteen lanes stay in 128-bit vector values from the first block to the last; full blocks are
// XORed in straight from the caller's buffer and only the final partial block is copied, into a
// stack buffer. The rounds are expanded inline twice into the driver, in the loop over full
// blocks and in the final block, and each round branches on its index mod 4 into one of four
// straight rotation paths with the amounts as instruction constants. Nothing is allocated and
// puts is the only runtime routine called. Built once per fixed-output instance
// (CRYPTHASH_INSTANCE) for AVX; the driver is hash_sponge for the plain sponge and hash_Fsponge
// for the feed-forward sponge (CRYPTHASH_DRIVER).
#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "../common/constants.h"
#include "../common/export.h"
#include "../common/instances.h"
#include "../common/sponge.h"
#include "../simd128/round128.h"

using namespace crypthash;
using namespace crypthash::simd128;

namespace {

static_assert(kInstance.fixed_output(), "the optimized form serves the fixed-output instances");

constexpr int RATE = kInstance.rate;
constexpr int DIGEST = kInstance.digest;
constexpr uint64_t ROUNDS = kInstance.rounds;
constexpr bool kFeedForward = kInstance.mode == Mode::feed_forward;
static_assert(RATE % 8 == 0 && RATE < 256, "the rate is whole 8-byte words inside the state");
static_assert(kInstance.digest_offset() % 16 == 0 && DIGEST % 16 == 0, "the digest is whole lanes");

#define CRYPTHASH_STR2(x) #x
#define CRYPTHASH_STR(x) CRYPTHASH_STR2(x)
constexpr bool same_name(const char *a, const char *b) {
  return *a == *b && (*a == 0 || same_name(a + 1, b + 1));
}
static_assert(same_name(CRYPTHASH_STR(CRYPTHASH_DRIVER), kFeedForward ? "hash_Fsponge" : "hash_sponge"),
              "the exported driver does not match the instance's mode");

constexpr auto RCON = round_constants<uint8_t>();

// Round t: S-box and linear layer, the rotation of row t mod 4 in one of four straight paths,
// then the round constant into lane 15.
CRYPTHASH_ALWAYS_INLINE void round(Vec (&x)[16], uint64_t t) {
  sbox_layer(x);
  linear_layer(x);
  switch (t % 4) {
    case 0: rotate_columns<0>(x); break;
    case 1: rotate_columns<1>(x); break;
    case 2: rotate_columns<2>(x); break;
    default: rotate_columns<3>(x); break;
  }
  x[15] = add_round_constant(x[15], RCON[static_cast<int>(t)]);
}

// Rounds 0 to rounds - 1; the caller keeps rounds within the 24 constants.
CRYPTHASH_ALWAYS_INLINE void run_rounds(Vec (&x)[16], uint64_t rounds) {
  for (uint64_t t = 0; t < rounds; ++t) round(x, t);
}

// The permutation of one block: the instance's rounds, with the capacity saved before and XORed
// back after them in the feed-forward sponge.
CRYPTHASH_ALWAYS_INLINE void permute_block(Vec (&x)[16]) {
  if constexpr (kFeedForward) {
    Capacity<RATE> capacity;
    capacity.save(x);
    run_rounds(x, ROUNDS);
    capacity.feed_forward(x);
  } else {
    run_rounds(x, ROUNDS);
  }
}

// Zeroes the final-block buffer: 32-byte stores, then a 16-byte and an 8-byte one for the rest.
CRYPTHASH_ALWAYS_INLINE void clear(unsigned char (&buffer)[RATE]) {
  CRYPTHASH_UNROLLED
  for (int k = 0; k < RATE / 32; ++k) {
    _mm256_store_si256(reinterpret_cast<__m256i *>(buffer + 32 * k), _mm256_setzero_si256());
  }
  if constexpr (RATE % 32 >= 16) store(buffer + RATE / 32 * 32, zero());
  if constexpr (RATE % 16 != 0) _mm_storel_epi64(reinterpret_cast<Vec *>(buffer + RATE - 8), zero());
}

// N bytes from src to dst: 16-byte moves, an 8-byte move, single bytes.
template <int N>
CRYPTHASH_ALWAYS_INLINE void move_bytes(unsigned char *dst, const unsigned char *src) {
  if constexpr (N >= 16) {
    CRYPTHASH_UNROLLED
    for (int k = 0; k < N / 16; ++k) store(dst + 16 * k, load(src + 16 * k));
  } else if constexpr (N == 8) {
    _mm_storel_epi64(reinterpret_cast<Vec *>(dst), load_low(src));
  } else {
    CRYPTHASH_UNROLLED
    for (int k = 0; k < N; ++k) dst[k] = src[k];
  }
}

// The largest power of two not above n.
constexpr int top_bit(int n) { return n < 2 ? n : 2 * top_bit(n / 2); }

// Copies the n < RATE whole bytes of the final block, reading exactly n bytes. The copy goes by
// the binary digits of n, from Chunk down, each a fixed-size move, so it is straight code and
// never a call of the runtime's memcpy.
template <int Chunk = top_bit(RATE - 1)>
CRYPTHASH_ALWAYS_INLINE void copy_tail(unsigned char *dst, const unsigned char *src, size_t n) {
  if constexpr (Chunk > 0) {
    if (n & Chunk) {
      move_bytes<Chunk>(dst, src);
      dst += Chunk;
      src += Chunk;
    }
    copy_tail<Chunk / 2>(dst, src, n);
  }
}

// Stores the digest lanes, two to a 32-byte store, into hashval; nothing else is written.
CRYPTHASH_ALWAYS_INLINE void store_digest(unsigned char *hashval, const Vec (&x)[16]) {
  constexpr int first = kInstance.digest_offset() / 16, lanes = DIGEST / 16;
  CRYPTHASH_UNROLLED
  for (int k = 0; k + 1 < lanes; k += 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(hashval + 16 * k),
                        _mm256_set_m128i(x[reg(first + k + 1)], x[reg(first + k)]));
  }
  if constexpr (lanes % 2 != 0) store(hashval + 16 * (lanes - 1), x[reg(first + lanes - 1)]);
}

constexpr const char kRefusal[] = "Invalid rate or hash length";

}  // namespace

CRYPTHASH_EXPORT void permutation(unsigned char *state, uint32_t rounds);
CRYPTHASH_EXPORT int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data,
                                      uint64_t databitlen, int hashbitlen, unsigned char *hashval);

// Counts above the 24 constants leave the state as it was.
void permutation(unsigned char *state, uint32_t rounds) {
  Vec x[16];
  load_state(x, state);
  run_rounds(x, rounds <= kMaxRounds ? rounds : 0);
  store_state(state, x);
}

int CRYPTHASH_DRIVER(int hashlen, int rate, const unsigned char *data, uint64_t databitlen,
                     int /*hashbitlen*/, unsigned char *hashval) {
  if (rate != RATE || hashlen != DIGEST) {
    puts(kRefusal);
    return 1;
  }
  if (hashval == nullptr || (data == nullptr && databitlen != 0)) return 1;

  const uint64_t block_bits = 8 * static_cast<uint64_t>(RATE);
  const uint64_t nblocks = databitlen / block_bits;
  const uint64_t rem = databitlen - nblocks * block_bits;

  Vec x[16];
  CRYPTHASH_UNROLLED
  for (Vec &lane : x) lane = zero();

  // Full blocks, straight from the caller's buffer.
  const unsigned char *block = data;
  for (uint64_t i = 0; i < nblocks; ++i, block += RATE) {
    absorb_block<RATE>(x, block);
    permute_block(x);
  }

  // The final block: the rem div 8 whole bytes left, the pad byte, zeros. It always has room for
  // the pad byte since rem < 8 x RATE. `block` is data + nblocks x RATE, or NULL for the empty
  // message given as NULL: no address is formed from it unless a byte is to be read there.
  alignas(32) unsigned char last[RATE];
  clear(last);
  const size_t whole = static_cast<size_t>(rem / 8);
  if (whole > 0) copy_tail(last, block, whole);
  last[whole] = pad_byte(rem % 8 != 0 ? block + whole : nullptr, rem);
  absorb_block<RATE>(x, last);
  if constexpr (kFeedForward) mark_last_block<RATE>(x);
  permute_block(x);

  store_digest(hashval, x);
  return 0;
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  return CRYPTHASH_DRIVER(hashbitlen / 8, RATE, data, databitlen, hashbitlen, hashval);
}
