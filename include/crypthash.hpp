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
//
// A Hasher is a value: copying it clones the hash in progress.
#ifndef CRYPTHASH_HPP
#define CRYPTHASH_HPP

#include <stddef.h>
#include <stdint.h>

#include <array>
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

// A contiguous range of bytes: std::data and std::size give a pointer to one-byte elements. Arrays
// of char are taken as strings instead (without their terminating NUL).
template <class R, class = void>
struct is_byte_range : std::false_type {};
template <class R>
struct is_byte_range<R, std::void_t<decltype(std::data(std::declval<const R &>())),
                                    decltype(std::size(std::declval<const R &>()))>>
    : std::bool_constant<
          is_byte<std::remove_cv_t<std::remove_pointer_t<decltype(std::data(std::declval<const R &>()))>>> &&
          !(std::is_array_v<R> && std::is_same_v<std::remove_cv_t<std::remove_extent_t<R>>, char>)> {};
}  // namespace detail

// Where a message is: a pointer and a byte count, from a string or any contiguous byte range.
class Bytes {
 public:
  Bytes(const void *data, size_t size) noexcept : data_(data), size_(size) {}
  Bytes(std::string_view s) noexcept : data_(s.data()), size_(s.size()) {}
  Bytes(const char *s) noexcept : Bytes(std::string_view(s)) {}
  template <class R, std::enable_if_t<detail::is_byte_range<R>::value, int> = 0>
  Bytes(const R &range) noexcept : data_(std::data(range)), size_(std::size(range)) {}
  const void *data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }

 private:
  const void *data_;
  size_t size_;
};

// ---- Instances ----------------------------------------------------------------------------------

constexpr size_t block_size(crypthash_instance i) noexcept {
  switch (i) {
    case CRYPTHASH_SPONGE384: return 160;
    case CRYPTHASH_SPONGE512: return 128;
    case CRYPTHASH_FSPONGE768: return 152;
    case CRYPTHASH_FSPONGE1024: return 120;
    case CRYPTHASH_XOF128: return 128;
    case CRYPTHASH_XOF160: return 160;
  }
  return 0;
}

// 0 for the extendable-output instances.
constexpr size_t digest_size(crypthash_instance i) noexcept {
  switch (i) {
    case CRYPTHASH_SPONGE384: return 48;
    case CRYPTHASH_SPONGE512: return 64;
    case CRYPTHASH_FSPONGE768: return 96;
    case CRYPTHASH_FSPONGE1024: return 128;
    case CRYPTHASH_XOF128:
    case CRYPTHASH_XOF160: return 0;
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
    return static_cast<Error>(crypthash_update(&h_, message.data(), message.size()));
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

using Sponge384 = Hasher<CRYPTHASH_SPONGE384>;
using Sponge512 = Hasher<CRYPTHASH_SPONGE512>;
using Fsponge768 = Hasher<CRYPTHASH_FSPONGE768>;
using Fsponge1024 = Hasher<CRYPTHASH_FSPONGE1024>;
using Xof128 = Hasher<CRYPTHASH_XOF128>;
using Xof160 = Hasher<CRYPTHASH_XOF160>;

// ---- One-shot -----------------------------------------------------------------------------------

// Fixed output: hash<Sponge512>(message).
template <class H>
Result<typename H::Digest> hash(Bytes message) noexcept {
  static_assert(!H::kExtendable, "give the output length: hash<H, N>(message)");
  typename H::Digest d{};
  const int e = crypthash_hash(H::kInstance, message.data(), 8 * static_cast<uint64_t>(message.size()),
                               d.data(), 8 * static_cast<uint64_t>(d.size()));
  if (e != CRYPTHASH_OK) return static_cast<Error>(e);
  return d;
}

// Extendable output: the first N bytes, hash<Xof128, N>(message).
template <class H, size_t N>
Result<std::array<unsigned char, N>> hash(Bytes message) noexcept {
  static_assert(H::kExtendable, "a fixed-output instance: hash<H>(message)");
  static_assert(N > 0, "at least one output byte");
  std::array<unsigned char, N> out{};
  const int e = crypthash_hash(H::kInstance, message.data(), 8 * static_cast<uint64_t>(message.size()),
                               out.data(), 8 * static_cast<uint64_t>(N));
  if (e != CRYPTHASH_OK) return static_cast<Error>(e);
  return out;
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
