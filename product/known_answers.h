// Known answers, as data: the digests every library of an instance must give, and the states
// the permutation must reach. The tests (tests/known_answers.cpp) and the tool's --selftest run
// them; a new answer is one line here.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <iterator>

#include "../spec/instances.h"

namespace crypthash::known_answers {

// The message of a case is ceil(databitlen / 8) bytes of one pattern.
enum class Message {
  // With a databitlen above 0 this is a real message of zero bits, whose digest differs from the
  // empty one: the fsponge768 table lists both 0 and 1216 zero bits, with different answers.
  zeros,    // all zero (with databitlen 0: the empty message)
  ones,     // all 0xFF
  abc,      // "abc"
  top_bit,  // 0x80, then zeros
  counter,  // byte i = i mod 256
};

// Computes a byte from its index, so a test can build a message of whatever length a case names
// without storing it. It is constexpr and takes no length: the caller decides how many bytes to
// ask for.
constexpr uint8_t message_byte(Message message, size_t i) {
  switch (message) {
    case Message::zeros: return 0;
    case Message::ones: return 0xFF;
    // The index wraps at 3, so a message longer than 3 bytes repeats the text, and the terminating
    // NUL of the literal is never part of it.
    case Message::abc: return static_cast<uint8_t>("abc"[i % 3]);
    case Message::top_bit: return i == 0 ? 0x80 : 0;
    // The cast keeps the low 8 bits: index 255 gives 0xFF and index 256 starts again at 0.
    case Message::counter: return static_cast<uint8_t>(i);
  }
  // Reached only by a value outside the enumeration, since each enumerator returns above. Without
  // a default label the compiler can still warn when a new pattern has no case.
  return 0;
}

// `hex` is expected at byte `at` of the hashbitlen-bit output (counted from its end when
// negative).
struct Digest {
  // A pointer to the instance object itself, so a runner can match a case to a library of the
  // product table by comparing addresses.
  const Instance *instance;
  Message message;
  // When this is not a multiple of 8, the bits that count are the high ones of the last byte. The
  // cases ones and top_bit with 1 bit rely on it: 0xFF and 0x80 share their top bit, so both list
  // the same digest.
  uint64_t databitlen;
  // The output length asked for, which may end inside a byte. For xof128 over "abc" the output
  // starts f3 aa; 9 bits give f3 80, the second byte keeping its top bit and having zeros below
  // it.
  int hashbitlen;
  // A negative offset counts from the end of the output rounded up to whole bytes. With 1024 bits
  // (128 bytes), -16 is byte 112; with 1028 bits (129 bytes), -17 is byte 112 as well, so both
  // cases compare the same 16 bytes and the second adds the partial byte c0.
  long at;
  // Two digits a byte, and possibly fewer bytes than the output has: the comparison covers the
  // length of this string, so 16 digits check 8 bytes.
  const char *hex;
};

// Neighbouring lengths such as 1279, 1280 and 1281 bits have unrelated answers, so a slip of one
// bit in the length handling shows. The short messages do not tell the non-feed-forward instances
// apart: sponge384, sponge512, xof128 and xof160 share their leading bytes at 0 and 24 bits. The
// 1600-bit cases do separate the two sponges, b77b against af3d. A new case needs a databitlen
// that its pattern can fill and an offset inside the output.
inline constexpr Digest kDigests[] = {
    {&instance::sponge384, Message::zeros, 0, 384, 0,
     "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"
     "9d9320b879ca961c661ab00662c881fe"},
    {&instance::sponge384, Message::abc, 24, 384, 0,
     "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"
     "a81e938795a675a409083fce63f2eb1f"},
    {&instance::sponge384, Message::ones, 1, 384, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&instance::sponge384, Message::top_bit, 1, 384, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&instance::sponge384, Message::counter, 1279, 384, 0, "df47952ae34e035f"},
    {&instance::sponge384, Message::counter, 1280, 384, 0, "79d63e1c87e82649"},
    {&instance::sponge384, Message::counter, 1281, 384, 0, "f9880ce3084bfd47"},
    {&instance::sponge384, Message::counter, 1597, 384, 0,
     "bee25328ee38beb63ef6781ecc98f967f29acba309b659ac109e99424cceca94"
     "9851ba9d6f66129f2971a68185d1c398"},
    {&instance::sponge384, Message::counter, 1600, 384, 0, "b77b777b94ce8efb75a82e748d6aad20"},
    {&instance::sponge384, Message::counter, 2560, 384, 0, "30389f5d9af95e6f"},

    {&instance::sponge512, Message::zeros, 0, 512, 0,
     "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"
     "9d9320b879ca961c661ab00662c881fe25d6b5b0cdc1546f312d94c4582299c1"},
    {&instance::sponge512, Message::abc, 24, 512, 0,
     "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"
     "a81e938795a675a409083fce63f2eb1f69444aab68ec23d14f909ef4ce1b9b63"},
    {&instance::sponge512, Message::ones, 1, 512, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&instance::sponge512, Message::top_bit, 1, 512, 0, "ea5d16acff4598997d3a7182c4ab395f"},
    {&instance::sponge512, Message::counter, 1023, 512, 0, "7967d7ec170aca5b"},
    {&instance::sponge512, Message::counter, 1024, 512, 0, "dfa805af89ac92fd"},
    {&instance::sponge512, Message::counter, 1025, 512, 0, "264f9950fa816e46"},
    {&instance::sponge512, Message::counter, 1597, 512, 0,
     "c26a10939999e046f30f19c49349ece35957590f2d8f7f20788cb830cafc0072"
     "db2990e42cec4f9d5fdf14521e5b7a030503da199014d3fc372c62748b9d6ee9"},
    {&instance::sponge512, Message::counter, 1600, 512, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},
    {&instance::sponge512, Message::counter, 2048, 512, 0, "bdc87ab6d7b3a937"},

    {&instance::fsponge768, Message::zeros, 0, 768, 0,
     "81d680f5a57317f65ea5e9f9048a4e8087c43d240be928a4f9bc823793b02f48"
     "75407241a5fb0ac7b87780f5d691fcb5350233d28737df24da9e3284f6e7a725"
     "a396392453b226fc7350da90fc4fac93b180f835c4f68b7e362224f65a213279"},
    {&instance::fsponge768, Message::zeros, 1216, 768, 0, "119f8f61085c5c23920b5164b4d52c80"},
    {&instance::fsponge768, Message::abc, 24, 768, 0,
     "c9439906eed996930e373ae2f347ef1dd7d7aa47b58c5489eec79db6153f2902"
     "b1a8531fc095e25b9faa6f181079f88dcce01064eda1de4fb47ccf0edd4d9deb"
     "e5121ea8777c84b02a4bd45a72dc094742056c55212af26af5f4037ace0f728c"},
    {&instance::fsponge768, Message::ones, 1, 768, 0, "7568236490dcaf65ad4324db507d0355"},
    {&instance::fsponge768, Message::top_bit, 1, 768, 0, "7568236490dcaf65ad4324db507d0355"},
    {&instance::fsponge768, Message::counter, 1216, 768, 0, "fc4ffe1d4bf7e4a0"},
    {&instance::fsponge768, Message::counter, 1597, 768, 0,
     "127eb26c5d933b9d8110d72017c32f7d3bcee8e2ea0c033be175c47d1a482ad7"
     "0f0cadf755d9e909cf9679cac13691cda12932f82be93d898e752431e86e25ef"
     "84b69bfc25390ea2410e0c308168c89f43ae50b66556ce034f09eae1516217a0"},
    {&instance::fsponge768, Message::counter, 1600, 768, 0, "6b0db1cec49c0675358968834d1b8403"},

    {&instance::fsponge1024, Message::zeros, 0, 1024, 0,
     "31289a38e3b00641eb338f3230d5d23b6bf28f10417369c2b4de5614e5aba88b"
     "b3f20d4a49861d246fdf2d593a9ef363c29661fffaa0f4d38a61e04fc190ca85"
     "ae4cdc7630fa4a912f3261fb2e3e0b394984bf81f0bbc0eeea95bc1c32e30a09"
     "a6244face2cac860f4bdcc08bb180947ec5834f5eff3ca0d58739f6b47c70d40"},
    {&instance::fsponge1024, Message::zeros, 960, 1024, 0, "3d957ec4f77140d7e6418632ba47a4ab"},
    {&instance::fsponge1024, Message::abc, 24, 1024, 0,
     "babba4881f04c576bfaee889a42f95881d32a4bd14b75945da02711ca67589e9"
     "73acc44871685306cc86427dc620590b2b09c2786f9b32c9ff3bf733f7f2ffcf"
     "85fe25ec699653503bf5cc28672083831311c2be239e80b0e410c223f0e3b660"
     "d1f4cd382a397f54573d385dfa11b6a0e58beb660b6cc48b2c0db50743731986"},
    {&instance::fsponge1024, Message::ones, 1, 1024, 0, "a0c41c7dfae31354f75a09e69e55ece6"},
    {&instance::fsponge1024, Message::top_bit, 1, 1024, 0, "a0c41c7dfae31354f75a09e69e55ece6"},
    {&instance::fsponge1024, Message::counter, 960, 1024, 0, "9ab01f86e9c7d8e9"},
    {&instance::fsponge1024, Message::counter, 1597, 1024, 0,
     "7d6d256f2a25cf31f18ec5e6cbfe835cdd3bb1b3f3c616194b74a5e7a89c3af6"
     "4413f380b8ad456da1515fc7c65cfaf6f292358358fa432234c86b2eeef83ab3"
     "621bd37500b506ee5778a7ff64030a52e14d087abc2adc130562feed91db7512"
     "e762b078faa3fc0ea9d5ad4e120e61e5af7962d6584eebfaf8fca5b4fd4079da"},
    {&instance::fsponge1024, Message::counter, 1600, 1024, 0, "b44fd21ce28efba3fadbb356cf8a7517"},

    {&instance::xof128, Message::zeros, 0, 256, 0,
     "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&instance::xof128, Message::abc, 24, 1, 0, "80"},
    {&instance::xof128, Message::abc, 24, 9, 0, "f380"},
    {&instance::xof128, Message::abc, 24, 256, 0,
     "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&instance::xof128, Message::abc, 24, 1024, -16, "651a8294525c1fcb4d140e8b877af0c7"},
    {&instance::xof128, Message::abc, 24, 1028, -17, "651a8294525c1fcb4d140e8b877af0c7c0"},
    {&instance::xof128, Message::abc, 24, 3072, 128, "c19354b30f05829fca61f5e7447b68f7"},
    {&instance::xof128, Message::abc, 24, 3072, 256, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&instance::xof128, Message::counter, 1600, 256, 0, "af3d22e7a3f4c69dd7c89f31013bcf29"},

    {&instance::xof160, Message::zeros, 0, 256, 0,
     "382f6b93d7b36ed0075676be195be0aaa3c4faba236b9887d15f06930e526b2f"},
    {&instance::xof160, Message::abc, 24, 1, 0, "80"},
    {&instance::xof160, Message::abc, 24, 9, 0, "f380"},
    {&instance::xof160, Message::abc, 24, 256, 0,
     "f3aa50e4542947c662f18092b6b4079e489192491a8f13b49ebd108352e49d1d"},
    {&instance::xof160, Message::abc, 24, 1280, -16, "757d5c2c9f6ec5dbd9825fcb0054ec11"},
    {&instance::xof160, Message::abc, 24, 1284, -17, "757d5c2c9f6ec5dbd9825fcb0054ec11c0"},
    {&instance::xof160, Message::abc, 24, 3840, 160, "c19354b30f05829fca61f5e7447b68f7"},
    {&instance::xof160, Message::abc, 24, 3840, 320, "1f0c276bbf73ffeaf794abd9aaa26803"},
    {&instance::xof160, Message::counter, 1600, 256, 0, "b77b777b94ce8efb75a82e748d6aad20"},
};

// Permutation cases: a start state and a round count, and either the whole state afterwards
// (the listed bytes, all others zero) or its lanes 0 and 15.
enum class Start {
  zero,       // all zero
  byte0_one,  // byte 0 is 1, the rest zero
  counter,    // byte i = i
};

// One entry of a sparse state: the byte offset and the value expected there.
struct StateByte {
  int index;
  uint8_t value;
};

// A case has one of two forms, told apart by lane0: null means compare the whole state with the
// sparse list, otherwise compare the two lanes and ignore the list. Both lane strings are set
// together in the table, or neither is.
struct Permutation {
  Start start;
  int rounds;
  const StateByte *nonzero;  // the whole state, when lane0 is null
  // The pointer carries no length, so the count travels with it; it is 0 in the cases that give
  // lanes.
  size_t nonzero_count;
  // 32 hex digits, which is 16 bytes of the state.
  const char *lane0;
  const char *lane15;
};

// The sparse lists are named arrays at namespace scope because the table below keeps pointers to
// them, and a constexpr pointer needs an object with static storage.
inline constexpr StateByte kZeroOneRound[] = {{240, 0x24}};
// A second round takes the state from one nonzero byte to sixteen. That is still few enough to
// list in full, so a mismatch points at the byte that went wrong.
inline constexpr StateByte kZeroTwoRounds[] = {
    {0, 0x24},   {30, 0x20},  {31, 0x01},  {52, 0x80},  {53, 0x04},  {94, 0x20},
    {95, 0x01},  {103, 0x40}, {104, 0x02}, {116, 0x80}, {117, 0x04}, {158, 0x20},
    {159, 0x01}, {167, 0x40}, {168, 0x02}, {240, 0x3F}};
// Byte 240 holds 0x24 here as it does after one round from the zero state; the other five entries
// are what the single 1 in byte 0 adds.
inline constexpr StateByte kByte0OneRound[] = {{94, 0x04},  {109, 0x10}, {125, 0x04},
                                               {192, 0x01}, {240, 0x24}, {253, 0x04}};

// The one- and two-round cases pin down single steps, while the 20- and 24-round cases check long
// runs by two lanes. Take a list's count from std::size, as here, so that it follows the array
// when entries are added.
inline constexpr Permutation kPermutations[] = {
    {Start::zero, 1, kZeroOneRound, std::size(kZeroOneRound), nullptr, nullptr},
    {Start::zero, 2, kZeroTwoRounds, std::size(kZeroTwoRounds), nullptr, nullptr},
    {Start::byte0_one, 1, kByte0OneRound, std::size(kByte0OneRound), nullptr, nullptr},
    {Start::zero, 20, nullptr, 0,
     "c842c2943c0e6397b1fbb84e280375c8", "232538a08f9c7a7bbb5075c7e6efab9b"},
    {Start::zero, 24, nullptr, 0,
     "1ef2f582c3f7ffe82fe90ebaa230de41", "be22da81a0b8a8d86f9ba6321a7cb48f"},
    {Start::counter, 20, nullptr, 0,
     "4f0d9635632e65216f831d14dc843747", "b02ce6cab24b603225b0914ccdcf74a9"},
};

}  // namespace crypthash::known_answers
