// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash.hpp: C++17 interface over libcrypthash (libcrypthash.h). No exceptions: every
// operation that can fail returns an Error or a Result.
//
//   crypthash::Fsponge768 h;
//   h.update("ab");
//   h.update(std::vector<uint8_t>{'c'});
//   crypthash::Result<crypthash::Fsponge768::Digest> d = h.final();
//   if (d) puts(crypthash::to_hex(*d).c_str());
//
//   auto digest = crypthash::hash<crypthash::Sponge512>("abc");        // Result<std::array<..., 64>>
//   auto stream = crypthash::hash<crypthash::Xof128, 32>("abc");       // the first 32 output bytes
//   crypthash::Xof160::Reader r = crypthash::Xof160().reader();        // output in any chunks
//   crypthash::HmacSponge512 m(key);                                   // HMAC: update, final,
//                                                                      // verify, reset
//   auto mac = crypthash::hmac<crypthash::Sponge512>(key, "abc");      // one-shot
//
// A Hasher (and an Hmac) is a value: copying it clones the hash in progress.
#ifndef CRYPTHASH_HPP
#define CRYPTHASH_HPP

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "libcrypthash.h"

namespace crypthash {

enum class Error : int {
  ok = CRYPTHASH_OK,
  null = CRYPTHASH_ERROR_NULL,
  instance = CRYPTHASH_ERROR_INSTANCE,
  hasher = CRYPTHASH_ERROR_HASHER,
  finished = CRYPTHASH_ERROR_FINISHED,
  partial = CRYPTHASH_ERROR_PARTIAL,
  length = CRYPTHASH_ERROR_LENGTH,
  mode = CRYPTHASH_ERROR_MODE,
  kernel = CRYPTHASH_ERROR_KERNEL,
  unsupported = CRYPTHASH_ERROR_UNSUPPORTED,
  state = CRYPTHASH_ERROR_STATE,
  mismatch = CRYPTHASH_ERROR_MISMATCH,
};

inline const char *message(Error e) noexcept { return crypthash_strerror(static_cast<int>(e)); }

// A value, or the error that kept it from being made (the value is then all zero).
template <class T>
class Result {
 public:
  Result(const T &value) noexcept : value_(value), error_(Error::ok) {}
  Result(Error error) noexcept : value_(), error_(error) {}
  bool ok() const noexcept { return error_ == Error::ok; }
  explicit operator bool() const noexcept { return ok(); }
  Error error() const noexcept { return error_; }
  const T &value() const noexcept { return value_; }
  const T &operator*() const noexcept { return value_; }
  const T *operator->() const noexcept { return &value_; }

 private:
  T value_;
  Error error_;
};

// ---- Bytes --------------------------------------------------------------------------------------

namespace detail {
template <class T>
inline constexpr bool is_byte =
    sizeof(T) == 1 && std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>;

// A contiguous range of bytes: std::data and std::size give a pointer to one-byte elements.
// Arrays of char have a rule of their own (Bytes).
template <class R, class = void>
struct is_byte_range : std::false_type {};
template <class R>
struct is_byte_range<R, std::void_t<decltype(std::data(std::declval<const R &>())),
                                    decltype(std::size(std::declval<const R &>()))>>
    : std::bool_constant<
          is_byte<std::remove_cv_t<std::remove_pointer_t<decltype(std::data(std::declval<const R &>()))>>> &&
          !(std::is_array_v<R> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<R>>, char>)> {};

template <class P>
inline constexpr bool is_c_string = std::is_same_v<P, const char *> || std::is_same_v<P, char *>;
}  // namespace detail

// Where a message is: a pointer and a byte count. What each kind of argument hands over:
//   pointer and size                       those bytes
//   std::string, std::string_view          their size() bytes, NUL bytes included
//   char array: a string literal,          all N bytes, less the last one if it is NUL: "abc" is
//     const char[N] or char[N]             3 bytes, "a\0b" 3, char[3]{'x','y','z'} 3; nothing
//                                          past the array is read, an inner NUL ends nothing
//   const char * or char *                 a C string: the bytes before its first NUL. A NULL
//                                          pointer (or nullptr) is refused with Error::null, as
//                                          the C interface refuses NULL with a length
//   any other contiguous range of          all its bytes (std::vector<uint8_t>, unsigned char[N],
//     one-byte elements                    std::array<char, N>, std::byte[N], ...)
// So binary data whose last byte may be 0 goes as pointer and size or a range of the last kind,
// not as a char array.
class Bytes {
 public:
  Bytes(const void *data, size_t size) noexcept : data_(data), size_(size) {}
  Bytes(std::string_view s) noexcept : data_(s.data()), size_(s.size()) {}
  template <size_t N>
  Bytes(const char (&s)[N]) noexcept : data_(s), size_(s[N - 1] == '\0' ? N - 1 : N) {}
  // A template, so that an array takes the overload above instead of decaying to a pointer.
  template <class P, std::enable_if_t<detail::is_c_string<P>, int> = 0>
  Bytes(const P &s) noexcept
      : data_(s), size_(s != nullptr ? std::string_view(s).size() : 0), null_(s == nullptr) {}
  Bytes(std::nullptr_t) noexcept : data_(nullptr), size_(0), null_(true) {}
  template <class R, std::enable_if_t<detail::is_byte_range<R>::value, int> = 0>
  Bytes(const R &range) noexcept : data_(std::data(range)), size_(std::size(range)) {}
  const void *data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  // A NULL C string (data() is NULL, size() 0): every call refuses it.
  bool null() const noexcept { return null_; }

 private:
  const void *data_;
  size_t size_;
  bool null_ = false;
};

namespace detail {
// The length to hand the C interface with message.data(): a NULL C string goes as NULL with one
// byte, which the C calls refuse with CRYPTHASH_ERROR_NULL after their other checks.
inline size_t c_length(const Bytes &message) noexcept { return message.null() ? 1 : message.size(); }
}  // namespace detail

// ---- Instances ----------------------------------------------------------------------------------

namespace detail {
constexpr bool same_name(const char *a, const char *b) noexcept {
  return *a == *b && (*a == 0 || same_name(a + 1, b + 1));
}
// The sponge instance of that name, for the tree list, which names the sponge of each tree.
constexpr crypthash_instance instance_named(const char *name) noexcept {
#define CRYPTHASH_HPP_NAMED_(iname, ENUM, Type, mode, rate, digest, rounds) \
  if (same_name(#iname, name)) return CRYPTHASH_##ENUM;
  CRYPTHASH_INSTANCE_LIST(CRYPTHASH_HPP_NAMED_)
#undef CRYPTHASH_HPP_NAMED_
  return static_cast<crypthash_instance>(-1);
}
}  // namespace detail

// The rate in bytes, from the instance list (crypthash_instances.h); a tree's is its sponge's.
constexpr size_t block_size(crypthash_instance i) noexcept {
  switch (i) {
#define CRYPTHASH_HPP_RATE_(name, ENUM, Type, mode, rate, digest, rounds) \
  case CRYPTHASH_##ENUM: return rate;
    CRYPTHASH_INSTANCE_LIST(CRYPTHASH_HPP_RATE_)
#undef CRYPTHASH_HPP_RATE_
#define CRYPTHASH_HPP_TREE_RATE_(name, ENUM, Type, sponge) \
  case CRYPTHASH_##ENUM: return block_size(detail::instance_named(#sponge));
    CRYPTHASH_TREE_LIST(CRYPTHASH_HPP_TREE_RATE_)
#undef CRYPTHASH_HPP_TREE_RATE_
  }
  return 0;
}

// 0 for the extendable-output instances.
constexpr size_t digest_size(crypthash_instance i) noexcept {
  switch (i) {
#define CRYPTHASH_HPP_DIGEST_(name, ENUM, Type, mode, rate, digest, rounds) \
  case CRYPTHASH_##ENUM: return digest;
    CRYPTHASH_INSTANCE_LIST(CRYPTHASH_HPP_DIGEST_)
#undef CRYPTHASH_HPP_DIGEST_
    default: break;  // the tree instances: extendable output
  }
  return 0;
}

// ---- Hashers ------------------------------------------------------------------------------------

template <crypthash_instance I>
class Hasher {
 public:
  static constexpr crypthash_instance kInstance = I;
  static constexpr size_t kBlockSize = block_size(I);
  static constexpr size_t kDigestSize = digest_size(I);
  static constexpr bool kExtendable = kDigestSize == 0;
  using Digest = std::array<unsigned char, kDigestSize>;

  // Output of an extendable-output hash, read in chunks of any size: one byte stream.
  class Reader {
   public:
    Error read(void *out, size_t bytes) noexcept {
      return static_cast<Error>(crypthash_squeeze(&h_, static_cast<unsigned char *>(out), bytes));
    }
    template <size_t N>
    Result<std::array<unsigned char, N>> read() noexcept {
      std::array<unsigned char, N> out{};
      if (Error e = read(out.data(), N); e != Error::ok) return e;
      return out;
    }

   private:
    friend class Hasher;
    explicit Reader(const crypthash_hasher &h) noexcept : h_(h) {}
    crypthash_hasher h_;
  };

  Hasher() noexcept { crypthash_init(&h_, I); }

  Error update(Bytes message) noexcept {
    return static_cast<Error>(crypthash_update(&h_, message.data(), detail::c_length(message)));
  }
  Error update(const void *data, size_t bytes) noexcept { return update(Bytes(data, bytes)); }
  // The last update may end inside a byte: its bits from the most significant down.
  Error update_bits(const void *data, uint64_t bits) noexcept {
    return static_cast<Error>(crypthash_update_bits(&h_, data, bits));
  }
  void reset() noexcept { crypthash_init(&h_, I); }

  // Fixed output: the digest, after which only reset() may follow.
  Result<Digest> final() noexcept {
    static_assert(!kExtendable, "an extendable-output instance has reader() and squeeze()");
    Digest d{};
    if (Error e = static_cast<Error>(crypthash_final(&h_, d.data(), d.size())); e != Error::ok) return e;
    return d;
  }
  // Fixed output: the digest of the message so far, leaving this hasher open for more.
  Result<Digest> digest() const noexcept { return Hasher(*this).final(); }

  // Extendable output: the next bytes of the output stream (the first call ends the message).
  Error squeeze(void *out, size_t bytes) noexcept {
    static_assert(kExtendable, "a fixed-output instance has final() and digest()");
    return static_cast<Error>(crypthash_squeeze(&h_, static_cast<unsigned char *>(out), bytes));
  }
  // Extendable output: a reader of the output of the message so far; this hasher stays open.
  Reader reader() const noexcept {
    static_assert(kExtendable, "a fixed-output instance has final() and digest()");
    return Reader(h_);
  }

  const crypthash_hasher &c_hasher() const noexcept { return h_; }

 private:
  crypthash_hasher h_;
};

// One type per instance, named in the instance list: Sponge384, ..., Xof160.
#define CRYPTHASH_HPP_TYPE_(name, ENUM, Type, mode, rate, digest, rounds) \
  using Type = Hasher<CRYPTHASH_##ENUM>;
CRYPTHASH_INSTANCE_LIST(CRYPTHASH_HPP_TYPE_)
#undef CRYPTHASH_HPP_TYPE_

// ---- Tree instances -----------------------------------------------------------------------------

// A hash of a tree instance (Tree128, Tree160): extendable output, with an optional customization
// string given at construction (an error there is returned by every later call). A value: copying
// it clones the hash in progress.
//
//   crypthash::Tree128 t("my use");
//   t.update(data);
//   auto out = t.read<64>();          // Result<std::array<unsigned char, 64>>, the input ended
template <crypthash_instance I>
class Tree {
 public:
  static constexpr crypthash_instance kInstance = I;
  static constexpr size_t kBlockSize = block_size(I);
  static constexpr size_t kChunkSize = CRYPTHASH_TREE_CHUNK;
  static constexpr size_t kCvSize = CRYPTHASH_TREE_CV_SIZE;
  static constexpr bool kExtendable = true;

  explicit Tree(Bytes custom = Bytes(nullptr, 0)) noexcept
      : init_(static_cast<Error>(crypthash_tree_init(&t_, I, custom.data(), detail::c_length(custom)))) {}

  Error update(Bytes message) noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_tree_update(&t_, message.data(), detail::c_length(message)));
  }
  Error update(const void *data, size_t bytes) noexcept { return update(Bytes(data, bytes)); }
  // The chaining values of the next `count` whole chunks (chunks() below), in order.
  Error update_cvs(const unsigned char *cvs, size_t count) noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_tree_update_cvs(&t_, cvs, count));
  }
  // The next bytes of the output stream (the first call ends the input).
  Error squeeze(void *out, size_t bytes) noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_tree_squeeze(&t_, static_cast<unsigned char *>(out), bytes));
  }
  template <size_t N>
  Result<std::array<unsigned char, N>> read() noexcept {
    std::array<unsigned char, N> out{};
    if (Error e = squeeze(out.data(), N); e != Error::ok) return e;
    return out;
  }
  // The first N output bytes of the input so far, leaving this hash open for more.
  template <size_t N = 64>
  Result<std::array<unsigned char, N>> digest() const noexcept { return Tree(*this).template read<N>(); }

  // `count` whole chunks at data into their chaining values at cvs, on any thread.
  static Error chunks(const void *data, size_t count, unsigned char *cvs) noexcept {
    return static_cast<Error>(crypthash_tree_chunks(I, data, count, cvs));
  }

  const crypthash_tree_hasher &c_hasher() const noexcept { return t_; }

 private:
  crypthash_tree_hasher t_;
  Error init_;
};

#define CRYPTHASH_HPP_TREE_TYPE_(name, ENUM, Type, sponge) using Type = Tree<CRYPTHASH_##ENUM>;
CRYPTHASH_TREE_LIST(CRYPTHASH_HPP_TREE_TYPE_)
#undef CRYPTHASH_HPP_TREE_TYPE_

// ---- One-shot -----------------------------------------------------------------------------------

// Fixed output: hash<Sponge512>(message).
template <class H>
Result<typename H::Digest> hash(Bytes message) noexcept {
  static_assert(!H::kExtendable, "give the output length: hash<H, N>(message)");
  typename H::Digest d{};
  const uint64_t bits = 8 * static_cast<uint64_t>(detail::c_length(message));
  const int e = crypthash_hash(H::kInstance, message.data(), bits, d.data(), 8 * uint64_t{H::kDigestSize});
  if (e != CRYPTHASH_OK) return static_cast<Error>(e);
  return d;
}

// Extendable output: the first N bytes, hash<Xof128, N>(message).
template <class H, size_t N>
Result<std::array<unsigned char, N>> hash(Bytes message) noexcept {
  static_assert(H::kExtendable, "a fixed-output instance: hash<H>(message)");
  static_assert(N > 0, "at least one output byte");
  std::array<unsigned char, N> out{};
  const uint64_t bits = 8 * static_cast<uint64_t>(detail::c_length(message));
  const int e = crypthash_hash(H::kInstance, message.data(), bits, out.data(), 8 * static_cast<uint64_t>(N));
  if (e != CRYPTHASH_OK) return static_cast<Error>(e);
  return out;
}

// ---- HMAC ---------------------------------------------------------------------------------------

// HMAC over a fixed-output instance (the definition is in libcrypthash.h). The key is taken at
// construction; a NULL C string as key makes every later call return Error::null. The keyed
// hashes stay until wipe() or destruction, so that reset() can start another message.
template <crypthash_instance I>
class Hmac {
 public:
  static constexpr crypthash_instance kInstance = I;
  static constexpr size_t kBlockSize = block_size(I);
  static constexpr size_t kDigestSize = digest_size(I);
  static_assert(kDigestSize != 0, "HMAC takes a fixed-output instance");
  using Digest = std::array<unsigned char, kDigestSize>;

  explicit Hmac(Bytes key) noexcept
      : init_(static_cast<Error>(crypthash_hmac_init(&m_, I, key.data(), detail::c_length(key)))) {}
  Hmac(const void *key, size_t bytes) noexcept : Hmac(Bytes(key, bytes)) {}
  Hmac(const Hmac &) noexcept = default;
  Hmac &operator=(const Hmac &) noexcept = default;
  ~Hmac() { crypthash_hmac_wipe(&m_); }

  Error update(Bytes message) noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_hmac_update(&m_, message.data(), detail::c_length(message)));
  }
  Error update(const void *data, size_t bytes) noexcept { return update(Bytes(data, bytes)); }

  // The MAC, which ends the message: update, final and verify return Error::finished until
  // reset().
  Result<Digest> final() noexcept {
    if (init_ != Error::ok) return init_;
    Digest d{};
    if (Error e = static_cast<Error>(crypthash_hmac_final(&m_, d.data(), d.size())); e != Error::ok) return e;
    return d;
  }
  // Ends the message as final() does and compares its MAC with `expected` in constant time:
  // Error::ok when equal, Error::mismatch when not, Error::length for another length.
  Error verify(const void *expected, size_t bytes) noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_hmac_verify(&m_, static_cast<const unsigned char *>(expected), bytes));
  }
  Error verify(const Digest &expected) noexcept { return verify(expected.data(), expected.size()); }
  // The MAC of the message so far, leaving this one open for more.
  Result<Digest> digest() const noexcept { return Hmac(*this).final(); }
  // Starts a new message under the same key.
  Error reset() noexcept {
    if (init_ != Error::ok) return init_;
    return static_cast<Error>(crypthash_hmac_reset(&m_));
  }
  // Forgets the key; every later call returns Error::finished.
  void wipe() noexcept { crypthash_hmac_wipe(&m_); }

 private:
  crypthash_hmac_hasher m_{};  // zero until init
  Error init_;
};

// HmacSponge384, ...: one alias per fixed-output instance of the list.
#define CRYPTHASH_HPP_HMAC_plain(ENUM, Type) using Hmac##Type = Hmac<CRYPTHASH_##ENUM>;
#define CRYPTHASH_HPP_HMAC_feed_forward(ENUM, Type) using Hmac##Type = Hmac<CRYPTHASH_##ENUM>;
#define CRYPTHASH_HPP_HMAC_extendable(ENUM, Type)
#define CRYPTHASH_HPP_HMAC_(name, ENUM, Type, mode, rate, digest, rounds) CRYPTHASH_HPP_HMAC_##mode(ENUM, Type)
CRYPTHASH_INSTANCE_LIST(CRYPTHASH_HPP_HMAC_)
#undef CRYPTHASH_HPP_HMAC_
#undef CRYPTHASH_HPP_HMAC_plain
#undef CRYPTHASH_HPP_HMAC_feed_forward
#undef CRYPTHASH_HPP_HMAC_extendable

// One-shot: hmac<Sponge512>(key, message).
template <class H>
Result<typename H::Digest> hmac(Bytes key, Bytes message) noexcept {
  static_assert(!H::kExtendable, "HMAC takes a fixed-output instance");
  typename H::Digest d{};
  const int e = crypthash_hmac(H::kInstance, key.data(), detail::c_length(key), message.data(),
                               detail::c_length(message), d.data(), d.size());
  if (e != CRYPTHASH_OK) return static_cast<Error>(e);
  return d;
}

// ---- Hex ----------------------------------------------------------------------------------------

inline std::string to_hex(const void *data, size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const unsigned char *p = static_cast<const unsigned char *>(data);
  std::string s(2 * bytes, '0');
  for (size_t i = 0; i < bytes; ++i) {
    s[2 * i] = kDigits[p[i] >> 4];
    s[2 * i + 1] = kDigits[p[i] & 15];
  }
  return s;
}

template <size_t N>
std::string to_hex(const std::array<unsigned char, N> &bytes) {
  return to_hex(bytes.data(), N);
}

}  // namespace crypthash

#endif  // CRYPTHASH_HPP
