// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The one rounding of bit lengths to bytes (beside the instances) over the whole range of each type
// that calls it, and the output length of an instance for a hashbitlen: a negative hashbitlen of
// extendable output is no bytes, never a wrapped count in the billions.
#include <limits.h>
#include <stdint.h>

#include <gtest/gtest.h>

#include "../definition/instances.h"

namespace crypthash::test {
namespace {

constexpr uint64_t kTop = uint64_t{1} << 60;  // ceil(INT64_MAX / 8)

TEST(Lengths, BitsToBytesOverEveryRange) {
  struct Int { int bits; uint64_t bytes; };
  for (const Int c : {Int{INT_MIN, 0}, {-15, 0}, {-8, 0}, {-1, 0}, {0, 0}, {1, 1}, {7, 1}, {8, 1},
                      {9, 2}, {INT_MAX, (uint64_t{INT_MAX} + 1) / 8}}) {
    EXPECT_EQ(bytes_of_bits(c.bits), c.bytes) << "int " << c.bits;
  }
  struct Int64 { int64_t bits; uint64_t bytes; };
  for (const Int64 c : {Int64{INT64_MIN, 0}, {-9, 0}, {0, 0}, {17, 3}, {INT64_MAX - 7, kTop - 1},
                        {INT64_MAX - 6, kTop}, {INT64_MAX, kTop}}) {
    EXPECT_EQ(bytes_of_bits(c.bits), c.bytes) << "int64 " << c.bits;
  }
  struct Uint64 { uint64_t bits; uint64_t bytes; };
  for (const Uint64 c : {Uint64{0, 0}, {1, 1}, {8, 1}, {9, 2}, {UINT64_MAX - 7, 2 * kTop - 1},
                         {UINT64_MAX - 6, 2 * kTop}, {UINT64_MAX, 2 * kTop}}) {
    EXPECT_EQ(bytes_of_bits(c.bits), c.bytes) << "uint64 " << c.bits;
  }
  for (int64_t bits = 0; bits < 40; ++bits) {
    EXPECT_EQ(ceil_bytes(bits), static_cast<uint64_t>((bits + 7) / 8)) << bits;
  }
}

// Known values: a fixed-output instance writes its digest whatever it is asked (the refusals are
// CryptHash's), extendable output ceil(hashbitlen / 8) bytes and none for zero or less.
TEST(Lengths, OutputBytesOfAHashbitlen) {
  struct Fixed { const Instance *instance; uint64_t bytes; };
  for (const Fixed c : {Fixed{&instance::sponge384, 48}, {&instance::sponge512, 64},
                        {&instance::fsponge768, 96}, {&instance::fsponge1024, 128}}) {
    for (int hashbitlen : {INT_MIN, -1, 0, 1, 384, 1024, INT_MAX}) {
      EXPECT_EQ(c.instance->output_bytes(hashbitlen), c.bytes) << c.instance->name << ", " << hashbitlen;
    }
  }
  struct Extendable { int hashbitlen; uint64_t bytes; };
  for (const Instance *xof : {&instance::xof128, &instance::xof160}) {
    for (const Extendable c : {Extendable{INT_MIN, 0}, {-8, 0}, {-1, 0}, {0, 0}, {1, 1}, {8, 1}, {9, 2},
                               {1023, 128}, {1025, 129}, {INT_MAX, 268435456}}) {
      EXPECT_EQ(xof->output_bytes(c.hashbitlen), c.bytes) << xof->name << ", " << c.hashbitlen;
    }
  }
}

}  // namespace
}  // namespace crypthash::test
