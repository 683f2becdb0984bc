// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The C++ interface (include/crypthash.hpp) on every kernel: the known answers through the value
// types, every way of handing over bytes, clones, readers, hex, one-shot calls and the errors.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "../../include/crypthash.hpp"
#include "libcrypthash_support.h"

namespace crypthash::test {
namespace {

// The public sizes agree with the instance table.
template <class H>
constexpr bool sizes_match(const Instance &i) {
  return H::kBlockSize == size_t(i.rate) && H::kDigestSize == size_t(i.digest) &&
         H::kExtendable == !i.fixed_output() && std::tuple_size_v<typename H::Digest> == H::kDigestSize;
}
#define CRYPTHASH_SIZES_MATCH_(name, ENUM, Type, mode, rate, digest, rounds) \
  static_assert(sizes_match<Type>(instance::name));
CRYPTHASH_INSTANCE_LIST(CRYPTHASH_SIZES_MATCH_)
#undef CRYPTHASH_SIZES_MATCH_
static_assert(std::is_same_v<Fsponge1024::Digest, std::array<unsigned char, 128>>);

// Calls f with a value of the hasher type of the instance.
template <class F>
void with_hasher(const Instance &instance, F f) {
  switch (id_of(instance)) {
#define CRYPTHASH_WITH_HASHER_(name, ENUM, Type, mode, rate, digest, rounds) \
  case CRYPTHASH_##ENUM: return f(Type());
    CRYPTHASH_INSTANCE_LIST(CRYPTHASH_WITH_HASHER_)
#undef CRYPTHASH_WITH_HASHER_
    default: break;  // a tree instance has a type of its own
  }
  ADD_FAILURE() << "no hasher type for " << instance.name;
}

// The output of a hasher: its digest, or the first n bytes of its stream through a reader.
template <class H>
Bytes output_of(const H &h, size_t n) {
  if constexpr (H::kExtendable) {
    typename H::Reader reader = h.reader();
    Bytes out(n);
    EXPECT_EQ(reader.read(out.data(), n), Error::ok);
    return out;
  } else {
    const Result<typename H::Digest> d = h.digest();
    EXPECT_TRUE(d.ok()) << message(d.error());
    return Bytes(d->begin(), d->end());
  }
}

class LibcrypthashCpp : public KernelTest {};

TEST_P(LibcrypthashCpp, KnownAnswers) {
  for (const KnownDigest &c : known_digests()) {
    with_hasher(*c.instance, [&](auto h) {
      SCOPED_TRACE(std::string(c.instance->name) + ", databitlen " + std::to_string(c.databitlen));
      ASSERT_EQ(h.update_bits(c.message.data(), c.databitlen), Error::ok);
      Bytes out = output_of(h, output_bytes(*c.instance, c.hashbitlen));
      if (!c.instance->fixed_output() && c.hashbitlen % 8 != 0) {
        out.back() &= static_cast<uint8_t>(0xFF00 >> (c.hashbitlen % 8));
      }
      EXPECT_EQ(to_hex(out.data() + c.at, c.hex.size() / 2), c.hex);
    });
  }
}

// A pointer and size, a string_view, a string, a vector, an array and a byte array all hand over
// the same bytes; a string literal without its NUL. The one-shot calls agree.
TEST_P(LibcrypthashCpp, EveryWayOfHandingOverBytes) {
  const std::string text(300, 'x');
  const std::vector<uint8_t> vec(text.begin(), text.end());
  std::array<char, 300> arr;
  std::copy(text.begin(), text.end(), arr.begin());
  unsigned char raw[300];
  std::copy(text.begin(), text.end(), raw);
  for (const Instance *instance : instance::all) {
    with_hasher(*instance, [&](auto h) {
      using H = decltype(h);
      const Bytes want = reference_output(*instance, vec.data(), 8 * vec.size(), 100);
      const Bytes abc_want = reference_output(*instance, reinterpret_cast<const uint8_t *>("abc"), 24, 100);
      H a, b, c, d, e, f, g;
      EXPECT_EQ(a.update(text.data(), text.size()), Error::ok);
      EXPECT_EQ(b.update(std::string_view(text)), Error::ok);
      EXPECT_EQ(c.update(text), Error::ok);
      EXPECT_EQ(d.update(vec), Error::ok);
      EXPECT_EQ(e.update(arr), Error::ok);
      EXPECT_EQ(f.update(raw), Error::ok);
      EXPECT_EQ(g.update("abc"), Error::ok);
      for (const H *x : {&a, &b, &c, &d, &e, &f}) EXPECT_EQ(to_hex(output_of(*x, 100)), to_hex(want)) << instance->name;
      EXPECT_EQ(to_hex(output_of(g, 100)), to_hex(abc_want)) << instance->name << ": the literal";
      if constexpr (H::kExtendable) {
        const auto one = crypthash::hash<H, 100>(vec);
        ASSERT_TRUE(one.ok());
        EXPECT_EQ(crypthash::to_hex(*one), to_hex(want));
      } else {
        const auto one = crypthash::hash<H>(text);
        ASSERT_TRUE(one.ok());
        EXPECT_EQ(crypthash::to_hex(*one), to_hex(want));
      }
    });
  }
}

// A copy clones the hash in progress; digest() and reader() leave the hasher open; a reader reads
// one stream in any chunks; final() ends the hash and a second one is an error.
TEST_P(LibcrypthashCpp, ValuesClonesAndReaders) {
  const Bytes m = random_bytes(700, 5);
  for (const Instance *instance : instance::all) {
    with_hasher(*instance, [&](auto h) {
      using H = decltype(h);
      ASSERT_EQ(h.update(m.data(), 333), Error::ok);
      const H copy = h;
      ASSERT_EQ(h.update(m.data() + 333, m.size() - 333), Error::ok);
      EXPECT_EQ(to_hex(output_of(copy, 300)), to_hex(reference_output(*instance, m.data(), 8 * 333, 300)))
          << instance->name << ": the copy";
      EXPECT_EQ(to_hex(output_of(h, 300)), to_hex(reference_output(*instance, m.data(), 8 * m.size(), 300)))
          << instance->name << ": the original";
      if constexpr (H::kExtendable) {
        typename H::Reader r = h.reader();
        Bytes got(300);
        ASSERT_EQ(r.read(got.data(), 1), Error::ok);
        const auto next = r.template read<200>();
        ASSERT_TRUE(next.ok());
        std::copy(next->begin(), next->end(), got.begin() + 1);
        ASSERT_EQ(r.read(got.data() + 201, 99), Error::ok);
        EXPECT_EQ(to_hex(got), to_hex(output_of(h, 300))) << instance->name;
        EXPECT_EQ(h.squeeze(got.data(), 5), Error::ok);
        EXPECT_EQ(h.update(m.data(), 1), Error::finished);
      } else {
        const Bytes open = output_of(h, 0);  // digest() twice: the hasher stayed open
        const auto d = h.final();
        ASSERT_TRUE(d.ok());
        EXPECT_EQ(crypthash::to_hex(*d), to_hex(open)) << instance->name;
        EXPECT_EQ(h.final().error(), Error::finished);
        EXPECT_FALSE(h.final());
        h.reset();
        EXPECT_EQ(h.update_bits(m.data(), 5), Error::ok);
        EXPECT_EQ(h.update(m.data(), 1), Error::partial);
        EXPECT_TRUE(h.final().ok());
      }
    });
  }
}

CRYPTHASH_KERNEL_SUITE(LibcrypthashCpp);

// Which bytes each kind of char argument hands over (the rule in crypthash.hpp): a char array all
// its bytes but a final NUL, never past its end nor only up to an inner NUL; a char pointer up to
// its NUL; a string its size.
TEST(LibcrypthashCppChars, EachKindHandsOverItsBytes) {
  char bin[4] = {'a', 0, 'b', 'c'};
  char full[3] = {'x', 'y', 'z'};  // alone on the stack: AddressSanitizer sees a read past it
  struct {
    char full[3];
    char after[3];
  } guarded = {{'x', 'y', 'z'}, {'!', '!', 0}};  // a read past full finds "!!"
  char text[] = "abc";
  const char cbin[5] = {'a', 0, 'b', 'c', 0};
  const char *p = "a\0b";
  char *q = text;
  const std::string with_nul("a\0b", 3);
  const auto check = [](const char *what, const auto &x, std::string_view want) {
    SCOPED_TRACE(what);
    const auto expected = crypthash::hash<Sponge512>(crypthash::Bytes(want.data(), want.size()));
    ASSERT_TRUE(expected.ok());
    Sponge512 h;
    ASSERT_EQ(h.update(x), Error::ok);
    const auto streamed = h.final();
    ASSERT_TRUE(streamed.ok());
    EXPECT_EQ(crypthash::to_hex(*streamed), crypthash::to_hex(*expected));
    const auto one_shot = crypthash::hash<Sponge512>(x);
    ASSERT_TRUE(one_shot.ok());
    EXPECT_EQ(crypthash::to_hex(*one_shot), crypthash::to_hex(*expected));
    const auto xof = crypthash::hash<Xof128, 40>(x);
    const auto xof_expected = crypthash::hash<Xof128, 40>(crypthash::Bytes(want.data(), want.size()));
    ASSERT_TRUE(xof.ok());
    EXPECT_EQ(crypthash::to_hex(*xof), crypthash::to_hex(*xof_expected));
  };
  check("char array with an inner NUL", bin, std::string_view("a\0bc", 4));
  check("char array without a NUL", full, "xyz");
  check("char array without a NUL, bytes after it", guarded.full, "xyz");
  check("char array from a literal", text, "abc");
  check("const char array, inner and final NUL", cbin, std::string_view("a\0bc", 4));
  check("literal", "abc", "abc");
  check("literal with an inner NUL", "a\0b", std::string_view("a\0b", 3));
  check("empty literal", "", "");
  check("const char *", p, "a");
  check("char *", q, "abc");
  check("std::string with a NUL", with_nul, std::string_view("a\0b", 3));
  check("std::string_view with a NUL", std::string_view(with_nul), std::string_view("a\0b", 3));
}

// A NULL C string is refused as the C interface refuses NULL with a length: Error::null, after
// the checks of the hasher, and the hasher stays as it was.
TEST(LibcrypthashCppChars, NullCStringIsRefused) {
  const char *null = nullptr;
  char *mutable_null = nullptr;
  const auto empty = crypthash::hash<Sponge384>("");
  ASSERT_TRUE(empty.ok());
  Sponge384 h;
  EXPECT_EQ(h.update(null), Error::null);
  EXPECT_EQ(h.update(mutable_null), Error::null);
  EXPECT_EQ(h.update(nullptr), Error::null);
  EXPECT_EQ(crypthash::hash<Sponge384>(null).error(), Error::null);
  EXPECT_EQ(crypthash::hash<Sponge384>(nullptr).error(), Error::null);
  EXPECT_EQ((crypthash::hash<Xof160, 16>(null).error()), Error::null);
  EXPECT_EQ(crypthash::Bytes(null).size(), 0u);
  const auto d = h.final();
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(crypthash::to_hex(*d), crypthash::to_hex(*empty));
  EXPECT_EQ(h.update(null), Error::finished);
}

TEST(LibcrypthashCppHex, LowercasePairsPerByte) {
  const std::array<unsigned char, 4> bytes = {0x00, 0x9f, 0xA0, 0xff};
  EXPECT_EQ(crypthash::to_hex(bytes), "009fa0ff");
  EXPECT_EQ(crypthash::to_hex(bytes.data(), 0), "");
  EXPECT_STREQ(crypthash::message(Error::partial), crypthash_strerror(CRYPTHASH_ERROR_PARTIAL));
}

}  // namespace
}  // namespace crypthash::test
