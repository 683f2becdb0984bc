// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The register-resident code and the speed test, called directly in a test build of
// speedtest_fsponge768, and every speed-test program of the build run as a user runs them.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>

#include <regex>
#include <sstream>

#include "../bench/speedTest.h"
#include "../definition/constants.h"
#include "harness.h"

#ifndef CRYPTHASH_PROGRAM_DIR
#error "CRYPTHASH_PROGRAM_DIR must name the directory of the built programs"
#endif

// Test builds only: the rotation routine on a bank of sixteen lanes given in register order.
extern "C" void crypthash_test_shiftrows_regs128(unsigned char *regs, uint32_t type);

namespace crypthash::product {
// Failure messages show a program by its name rather than its address.
void PrintTo(const Program *program, std::ostream *os) { *os << program->name; }
}  // namespace crypthash::product

namespace crypthash::test {
namespace {

using u128 = unsigned __int128;

u128 lane_at(const Bytes &bank, int reg) {
  u128 v = 0;
  for (int m = 15; m >= 0; --m) v = v << 8 | bank[16 * reg + m];
  return v;
}

u128 rotate_right(u128 v, int n) { return n == 0 ? v : v >> n | v << (128 - n); }

// Each type rotates columns 1 to 3 right by its row of amounts (types above 2 take row 3) and
// leaves column 0 alone.
TEST(ShiftrowsRegs128, RotatesColumnsOneToThreeByTheRowOfItsType) {
  const Bytes start = random_bytes(256, 11);
  Bytes row3;
  for (uint32_t type : {0u, 1u, 2u, 3u, 4u, 7u, 0xFFFFFFFFu}) {
    Bytes bank = start;
    crypthash_test_shiftrows_regs128(bank.data(), type);
    const int row = type < 3 ? static_cast<int>(type) : 3;
    for (int reg = 0; reg < 16; ++reg) {
      const int column = reg / 4;
      EXPECT_TRUE(lane_at(bank, reg) == rotate_right(lane_at(start, reg), kRotation[row][column]))
          << "type " << type << ", register " << reg;
    }
    EXPECT_EQ(Bytes(bank.begin(), bank.begin() + 64), Bytes(start.begin(), start.begin() + 64))
        << "type " << type << " changed column 0";
    if (type == 3) row3 = bank;
    if (type > 3) {
      EXPECT_EQ(bank, row3) << "type " << type << " differs from type 3";
    }
  }
}

struct Outcome {
  int status;
  std::string printed;
};

Outcome speed_test(int hashbitlen) {
  Outcome o{};
  o.printed = capture_stdout([&] { o.status = speedTest(hashbitlen); });
  return o;
}

const char kBanner[] = "==== CryptHash Speed Test ====\n";

// A digest longer than the 128-byte buffer: both runs refuse before allocating anything.
TEST(SpeedTest, DigestBufferTooSmall) {
  const Outcome o = speed_test(1025);
  EXPECT_EQ(o.printed, std::string(kBanner) +
                           "Digest length  : 1025 bits\n\n"
                           "digest buffer too small: need 129 bytes\n"
                           "digest buffer too small: need 129 bytes\n");
  EXPECT_EQ(o.status, 1);
}

// A length CryptHash refuses: each run prints the driver's line and the failure, no report, and
// the second run follows the failed first.
TEST(SpeedTest, RefusedDigestLength) {
  const Outcome o = speed_test(512);
  EXPECT_EQ(o.printed, std::string(kBanner) +
                           "Digest length  : 512 bits\n\n"
                           "Invalid rate or hash length\nCryptHash failed, ret = 1\n"
                           "Invalid rate or hash length\nCryptHash failed, ret = 1\n");
  EXPECT_EQ(o.status, 1);
}

// The checksums of the two runs (sum of all digest bytes mod 256) by instance: they depend on
// the digests only, so every program of an instance prints the same.
struct Checksums {
  const Instance *instance;
  const char *run1, *run2;
};
constexpr Checksums kChecksums[] = {{&instance::fsponge768, "00", "84"},
                                    {&instance::fsponge1024, "40", "5a"}};

const Checksums *checksums_of(const Instance &instance) {
  for (const Checksums &c : kChecksums) {
    if (c.instance == &instance) return &c;
  }
  return nullptr;
}

using Program = const product::Program *;

class SpeedTestProgram : public ::testing::TestWithParam<Program> {};

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The whole report: 17 lines in order, the checksums of the instance, exit status 0.
TEST_P(SpeedTestProgram, PrintsTheReportAndSucceeds) {
  const product::Program &p = *GetParam();
  const Checksums *checksums = checksums_of(*p.instance);
  ASSERT_NE(checksums, nullptr) << "no checksums of " << p.instance->name << " in the test";
  if (!cpu_supports(p.level)) {
    GTEST_SKIP() << p.name << " needs " << level_title(p.level) << ", which this processor lacks";
  }
  const std::string path = std::string(CRYPTHASH_PROGRAM_DIR) + "/" + p.name;
  FILE *pipe = popen(("'" + path + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string bits = std::to_string(8 * p.instance->digest);
  const std::string elapsed = R"(Elapsed time   : \d+\.\d{6} s)";
  const std::string speed = R"(Average speed  : \d+\.\d{2} MB/s)";
  const std::vector<std::string> want = {
      R"(==== CryptHash Speed Test ====)", "Digest length  : " + bits + " bits", "",
      "Message length : 1000 bytes", "Repeat         : 1000000", R"(Total data     : 1000\.00 MB)",
      elapsed, speed, std::string("Checksum       : ") + checksums->run1, "",
      "Message length : 100000000 bytes", "Repeat         : 10", R"(Total data     : 1000\.00 MB)",
      elapsed, speed, std::string("Checksum       : ") + checksums->run2, ""};
  ASSERT_EQ(text.back(), '\n') << text;
  const std::vector<std::string> got = lines_of(text);
  ASSERT_EQ(got.size(), want.size()) << text;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(std::regex_match(got[i], std::regex(want[i])))
        << "line " << i + 1 << ": \"" << got[i] << "\"";
  }
}

std::vector<Program> programs() {
  std::vector<Program> list;
  for (const product::Program &p : product::programs) list.push_back(&p);
  return list;
}

INSTANTIATE_TEST_SUITE_P(Programs, SpeedTestProgram, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<Program> &info) {
                           return std::string(info.param->name);
                         });

}  // namespace
}  // namespace crypthash::test
