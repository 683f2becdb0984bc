// The tool's decisions that no machine shows on its own: the processor level from CPUID and
// XCR0 words, the choice of library, and the digest-line formats.
#include <gtest/gtest.h>

#include "../../common/cpu_level.h"
#include "../digest_lines.h"
#include "../library_table.h"

namespace crypthash::tool {
namespace {

using namespace crypthash::cpu;

// CPUID.1:EDX SSE2, CPUID.1:ECX OSXSAVE and AVX, CPUID.(7,0):EBX AVX2, AVX512F and AVX512VL,
// CPUID.(7,0):ECX AVX512_VBMI2; XCR0 with XMM and YMM, and with the opmask and ZMM state too.
constexpr uint32_t kSse2 = 1u << 26, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr uint32_t kAvx2 = 1u << 5, kAvx512f = 1u << 16, kAvx512vl = 1u << 31;
constexpr uint32_t kVbmi2 = 1u << 6, kAvx512bw = 1u << 30, kAvx512dq = 1u << 17;
constexpr uint64_t kYmm = 0x7, kZmm = 0xE7;

TEST(CpuLevel, NeedsTheInstructionsAndTheSavedState) {
  struct Case {
    const char *what;
    CpuidWords cpu;  // max leaf, leaf 1 ECX and EDX, leaf 7 EBX and ECX, XCR0
    std::optional<Level> want;
  };
  const uint32_t avx_ecx = kOsxsave | kAvx;
  const uint32_t avx512 = kAvx2 | kAvx512f | kAvx512vl;
  const Case cases[] = {
      {"no SSE2", {7, 0, 0, 0, 0, 0}, std::nullopt},
      {"SSE2 only", {7, 0, kSse2, 0, 0, 0}, Level::sse2},
      {"AVX but the OS has not enabled XSAVE", {7, kAvx, kSse2, kAvx2, 0, 0}, Level::sse2},
      {"XCR0 read without OSXSAVE is ignored", {7, kAvx, kSse2, kAvx2, 0, kYmm}, Level::sse2},
      {"AVX, YMM state not saved", {7, avx_ecx, kSse2, kAvx2, 0, 0x3}, Level::sse2},
      {"AVX with YMM state", {7, avx_ecx, kSse2, 0, 0, kYmm}, Level::avx},
      {"AVX2 bit beyond the highest leaf", {6, avx_ecx, kSse2, kAvx2, 0, kYmm}, Level::avx},
      {"AVX2", {7, avx_ecx, kSse2, kAvx2, 0, kYmm}, Level::avx2},
      {"AVX-512 without ZMM state", {7, avx_ecx, kSse2, avx512, 0, kYmm}, Level::avx2},
      {"AVX-512 with opmask but no upper ZMM", {7, avx_ecx, kSse2, avx512, 0, 0x27}, Level::avx2},
      {"AVX512F without VL", {7, avx_ecx, kSse2, kAvx2 | kAvx512f, 0, kZmm}, Level::avx2},
      {"AVX-512VL with ZMM state", {7, avx_ecx, kSse2, avx512, 0, kZmm}, Level::avx512},
      {"AVX-512VL without AVX2 is not a level", {7, avx_ecx, kSse2, kAvx512f | kAvx512vl, 0, kZmm},
       Level::avx},
      {"VBMI2 without AVX-512BW/DQ", {7, avx_ecx, kSse2, avx512, kVbmi2, kZmm}, Level::avx512},
      {"AVX-512BW/DQ/VBMI2", {7, avx_ecx, kSse2, avx512 | kAvx512bw | kAvx512dq, kVbmi2, kZmm},
       Level::vbmi2},
  };
  for (const Case &c : cases) EXPECT_EQ(highest_level(c.cpu), c.want) << c.what;
}

// The parsed features other code reads (the AVX-512 extensions, the saved state), and what a
// level lacks on a machine that stops below it.
TEST(CpuLevel, FeaturesAndWhatALevelLacks) {
  const FeatureSet all = features(
      {7, kOsxsave | kAvx, kSse2, kAvx2 | kAvx512f | kAvx512vl | kAvx512bw | kAvx512dq, kVbmi2, kZmm});
  for (Feature f : kFeatures) EXPECT_TRUE(all.has(f)) << feature_name(f);
  EXPECT_FALSE(features({6, kOsxsave | kAvx, kSse2, 0, kVbmi2, kZmm}).has(Feature::avx512vbmi2))
      << "leaf 7 beyond the highest leaf";

  const FeatureSet avx2 = features({7, kOsxsave | kAvx, kSse2, kAvx2, 0, kYmm});
  EXPECT_TRUE(level_requirements(Level::avx2).missing_from(avx2).empty());
  EXPECT_EQ(level_requirements(Level::avx512).missing_from(avx2),
            (FeatureSet{Feature::avx512f, Feature::avx512vl, Feature::opmask_zmm_state}));
  EXPECT_EQ(feature_names(level_requirements(Level::avx512).missing_from(avx2)),
            "AVX-512F, AVX-512VL, saved opmask and ZMM state");
  for (Level level : kLevels) {
    EXPECT_EQ(parse_level(level_name(level)), level);
    EXPECT_EQ(highest_level(level_requirements(level)), level) << level_name(level);
  }
  EXPECT_EQ(parse_level("sse4"), std::nullopt);
}

TEST(CpuLevel, ProbeAgreesWithTheCompilersView) {
  const std::optional<Level> level = machine_level();
  ASSERT_TRUE(level.has_value());
  __builtin_cpu_init();
  EXPECT_EQ(*level >= Level::avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(*level >= Level::avx512, __builtin_cpu_supports("avx512f") &&
                                         __builtin_cpu_supports("avx512vl"));
  EXPECT_EQ(features(probe()).has(Feature::avx512vbmi2),
            __builtin_cpu_supports("avx512vbmi2") != 0);
}

TEST(ChooseLibrary, FastestRunnablePresentOrAClearError) {
  const Instance &sponge384 = instance::sponge384;
  const std::vector<LibraryInfo> libraries = {
      {"sponge384_ref", &sponge384, "ref", Level::sse2},
      {"sponge384_vec", &sponge384, "vec", Level::avx2},
      {"sponge384_opt", &sponge384, "opt", Level::avx},
      {"xof128_ref", &instance::xof128, "ref", Level::sse2},
  };
  const auto all_present = [](const LibraryInfo &) { return true; };
  const auto opt_missing = [](const LibraryInfo &l) { return l.form != "opt"; };
  const auto none_present = [](const LibraryInfo &) { return false; };
  struct Case {
    std::string form;
    std::optional<Level> highest;
    std::function<bool(const LibraryInfo &)> present;
    const char *want;  // the library's name, or a part of the error
  };
  const Case cases[] = {
      {"", Level::avx512, all_present, "sponge384_opt"},
      {"", Level::avx, all_present, "sponge384_opt"},
      {"", Level::sse2, all_present, "sponge384_ref"},
      {"", Level::avx512, opt_missing, "sponge384_vec"},
      {"", Level::avx, opt_missing, "sponge384_ref"},
      {"vec", Level::avx2, all_present, "sponge384_vec"},
      {"ref", Level::avx512, all_present, "sponge384_ref"},
      {"vec", Level::avx, all_present, "libsponge384_vec.so needs AVX2, which the reason"},
      {"opt", Level::avx512, opt_missing, "libsponge384_opt.so is not installed in DIR"},
      {"fast", Level::avx512, all_present, "no fast library of sponge384 (built: ref, vec, opt)"},
      {"", std::nullopt, all_present, "no library of sponge384 that this processor can run"},
      {"", Level::avx512, none_present, "installed in DIR (built: ref, vec, opt)"},
  };
  for (const Case &c : cases) {
    const Choice choice =
        choose_library(libraries, sponge384, c.form, c.highest, "the reason", c.present, "DIR");
    const std::string got = choice.library ? choice.library->name : choice.error;
    EXPECT_NE(got.find(c.want), std::string::npos)
        << "form '" << c.form << "': got '" << got << "', want '" << c.want << "'";
    EXPECT_EQ(choice.library == nullptr, !choice.error.empty());
  }
}

TEST(DigestLines, ParseBothFormats) {
  struct Case {
    const char *line;
    bool valid;
    bool tagged = false;
    const char *algorithm = "";
    int bits = 0;
    const char *hex = "";
    const char *file = "";
  };
  const Case cases[] = {
      {"00ff  a b", true, false, "", 0, "00ff", "a b"},
      {"00FF *bin", true, false, "", 0, "00ff", "bin"},
      {"abcd   two spaces", true, false, "", 0, "abcd", " two spaces"},
      {"\\00ff  a\\\\b\\nc\\rd", true, false, "", 0, "00ff", "a\\b\nc\rd"},
      {"00ff  a\\nb", true, false, "", 0, "00ff", "a\\nb"},  // no leading backslash: literal
      {"xof128-16 (f) = 0a0b", true, true, "xof128", 16, "0a0b", "f"},
      {"sponge384-384 (x) = y) = 00", true, true, "sponge384", 384, "00", "x) = y"},
      {"\\xof160-8 (new\\nline) = 00", true, true, "xof160", 8, "00", "new\nline"},
      {"", false},
      {"00ff", false},
      {"00ff  ", false},
      {"0ff  odd", false},
      {"00ff x", false},
      {"00fg  bad", false},
      {"\\00ff  bad\\escape", false},
      {"xof128 (f) = 00", false},
      {"xof128-08 (f) = 00", false},
      {"xof128-99999999999 (f) = 00", false},
      {"xof128-8 () = 00", false},
      {"xof128-8 (f) = ", false},
      {"xof 128-8 (f) = 00", false},
      {"xof128-8 (f) = 0", false},
  };
  for (const Case &c : cases) {
    const std::optional<ChecksumLine> got = parse_line(c.line);
    ASSERT_EQ(got.has_value(), c.valid) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->tagged, c.tagged) << c.line;
    EXPECT_EQ(to_hex(got->digest.data(), got->digest.size()), c.hex) << c.line;
    EXPECT_EQ(got->file, c.file) << c.line;
    if (c.tagged) {
      EXPECT_EQ(got->algorithm, c.algorithm) << c.line;
      EXPECT_EQ(got->bits, c.bits) << c.line;
    }
  }
}

TEST(DigestLines, PrintedLinesParseBack) {
  for (const std::string name : {"plain", "-", "sp ace", "back\\slash", "new\nline", "cr\r",
                                 "x) = y", " lead"}) {
    for (bool tagged : {false, true}) {
      const std::string text = tagged ? tag_line("fsponge768", 768, "0a1b", name)
                                      : plain_line("0a1b", name);
      ASSERT_EQ(text.back(), '\n');
      ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line for " << name;
      const std::optional<ChecksumLine> line = parse_line(text.substr(0, text.size() - 1));
      ASSERT_TRUE(line.has_value()) << text;
      EXPECT_EQ(line->file, name);
      EXPECT_EQ(line->tagged, tagged);
      EXPECT_EQ(to_hex(line->digest.data(), line->digest.size()), "0a1b");
    }
  }
}

}  // namespace
}  // namespace crypthash::tool
