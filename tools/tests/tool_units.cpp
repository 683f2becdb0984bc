// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The tool's decisions that no machine shows on its own: the processor level from CPUID and
// XCR0 words, the choice of library, the digest-line formats, the quoting of names in messages,
// the order of results from several jobs, and finding the program without /proc.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "../../platform/cpu_level.h"
#include "../digest_lines.h"
#include "../executable_path.h"
#include "../input.h"
#include "../library_table.h"
#include "../ordered_jobs.h"
#include "../quoting.h"

namespace crypthash::tool {
namespace {

using namespace crypthash::cpu;

#if defined(__aarch64__)
// AT_HWCAP: ASIMD is bit 1, SHA3 bit 17; the SHA3 instructions are Advanced SIMD ones.
TEST(CpuLevel, HardwareCapabilitiesGiveTheLevel) {
  // The "other bits" row sets bits 0, 3 and 16 next to ASIMD: they lie close to bits 1 and 17 but
  // are neither, so the level must stay armv8. An empty want means that the machine reaches no
  // level at all.
  const struct {
    const char *what;
    uint64_t hwcap;
    std::optional<Level> want;
  } cases[] = {
      {"nothing", 0, std::nullopt},
      {"ASIMD", kHwcapAsimd, Level::armv8},
      {"ASIMD and other bits", kHwcapAsimd | 1 | 1ull << 3 | 1ull << 16, Level::armv8},
      {"ASIMD and SHA3", kHwcapAsimd | kHwcapSha3, Level::armv8_sha3},
      {"SHA3 without ASIMD", kHwcapSha3, std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(highest_level(HwcapWords{c.hwcap}), c.want) << c.what;
  }
  // The mask of usable levels must agree with highest_level: SHA3 alone yields an empty mask, not
  // a mask holding just the SHA3 level.
  EXPECT_EQ(usable(parse(HwcapWords{kHwcapSha3})), 0u) << "SHA3 without ASIMD";
  // Of what armv8_sha3 requires, a machine with just ASIMD lacks one feature, and the comparison
  // pins its exact wording.
  EXPECT_EQ(feature_names(level_requirements(Level::armv8_sha3).missing_from(FeatureSet{Feature::asimd})),
            "SHA3 (EOR3, BCAX)");
  for (Level level : kLevels) EXPECT_EQ(parse_level(level_name(level)), level);
}
#else
// CPUID.1:EDX SSE2, CPUID.1:ECX OSXSAVE and AVX, CPUID.(7,0):EBX AVX2, AVX512F and AVX512VL,
// CPUID.(7,0):ECX AVX512_VBMI2; XCR0 with XMM and YMM, and with the opmask and ZMM state too.
constexpr uint32_t kSse2 = 1u << 26, kOsxsave = 1u << 27, kAvx = 1u << 28;
constexpr uint32_t kAvx2 = 1u << 5, kAvx512f = 1u << 16, kAvx512vl = 1u << 31;
// kVbmi2 belongs to leaf 7's ECX, while the other two belong to its EBX, so the cases below must
// put them in different words.
constexpr uint32_t kVbmi2 = 1u << 6, kAvx512bw = 1u << 30, kAvx512dq = 1u << 17;
// 0x7 sets bits 0 to 2; 0xE7 adds bits 5, 6 and 7, the three parts of the AVX-512 state, which are
// needed together.
constexpr uint64_t kYmm = 0x7, kZmm = 0xE7;

// An instruction set counts when CPUID reports it and the system also saves its registers. Most
// rows differ from a neighbour in one word, so a failure points at the rule that broke.
TEST(CpuLevel, NeedsTheInstructionsAndTheSavedState) {
  struct Case {
    const char *what;
    // The words are positional and are plain integers, with ECX before EDX for leaf 1, so a
    // swapped pair would still compile and just test something else.
    CpuidWords cpu;  // max leaf, leaf 1 ECX and EDX, leaf 7 EBX and ECX, XCR0
    std::optional<Level> want;
  };
  const uint32_t avx_ecx = kOsxsave | kAvx;
  // AVX2 is included because the avx512 level requires it; the row without AVX2 spells out its
  // bits instead of using this constant.
  const uint32_t avx512 = kAvx2 | kAvx512f | kAvx512vl;
  // XCR0 values worked through: 0x3 lacks bit 2, so AVX is refused and the level stays sse2. 0x27
  // is 0x7 plus bit 5, without bits 6 and 7, so AVX-512 is refused and the level is avx2. A
  // highest leaf of 6 makes the leaf 7 words meaningless, so the AVX2 bit given there must not
  // count.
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
      {"AVX-512BW/DQ without VBMI2", {7, avx_ecx, kSse2, avx512 | kAvx512bw | kAvx512dq, 0, kZmm},
       Level::avx512bw},
      {"AVX-512BW/DQ/VBMI2", {7, avx_ecx, kSse2, avx512 | kAvx512bw | kAvx512dq, kVbmi2, kZmm},
       Level::vbmi2},
  };
  for (const Case &c : cases) EXPECT_EQ(highest_level(c.cpu), c.want) << c.what;
}

// The parsed features other code reads (the AVX-512 extensions, the saved state), and what a
// level lacks on a machine that stops below it.
TEST(CpuLevel, FeaturesAndWhatALevelLacks) {
  // These words set each bit named above, so the loop over kFeatures also fails for a feature
  // added there that they do not provide.
  const FeatureSet all = features(
      {7, kOsxsave | kAvx, kSse2, kAvx2 | kAvx512f | kAvx512vl | kAvx512bw | kAvx512dq, kVbmi2, kZmm});
  for (Feature f : kFeatures) EXPECT_TRUE(all.has(f)) << feature_name(f);
  EXPECT_FALSE(features({6, kOsxsave | kAvx, kSse2, 0, kVbmi2, kZmm}).has(Feature::avx512vbmi2))
      << "leaf 7 beyond the highest leaf";

  const FeatureSet avx2 = features({7, kOsxsave | kAvx, kSse2, kAvx2, 0, kYmm});
  EXPECT_TRUE(level_requirements(Level::avx2).missing_from(avx2).empty());
  // The YMM state is not in the missing set, since XCR0 is kYmm here; the opmask and ZMM state is
  // reported as one feature of its own.
  EXPECT_EQ(level_requirements(Level::avx512).missing_from(avx2),
            (FeatureSet{Feature::avx512f, Feature::avx512vl, Feature::opmask_zmm_state}));
  EXPECT_EQ(feature_names(level_requirements(Level::avx512).missing_from(avx2)),
            "AVX-512F, AVX-512VL, saved opmask and ZMM state");
  for (Level level : kLevels) {
    EXPECT_EQ(parse_level(level_name(level)), level);
    // Feeding a level's own requirements back must give exactly that level: a lower result means
    // that its requirements are incomplete, a higher one that two levels are not told apart.
    EXPECT_EQ(highest_level(level_requirements(level)), level) << level_name(level);
  }
  EXPECT_EQ(parse_level("sse4"), std::nullopt);
}

// Unlike the tables above, this runs on the real processor, so what it exercises depends on the
// machine. The compiler's run-time detection serves as the independent second opinion.
TEST(CpuLevel, ProbeAgreesWithTheCompilersView) {
  const std::optional<Level> level = machine_level();
  ASSERT_TRUE(level.has_value());
  __builtin_cpu_init();
  // The comparison relies on the levels being declared in ascending order: a machine at avx512 or
  // vbmi2 also satisfies >= avx2.
  EXPECT_EQ(*level >= Level::avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(*level >= Level::avx512, __builtin_cpu_supports("avx512f") &&
                                         __builtin_cpu_supports("avx512vl"));
  EXPECT_EQ(features(probe()).has(Feature::avx512vbmi2),
            __builtin_cpu_supports("avx512vbmi2") != 0);
}

// Without a requested form the choice falls on the best library that the processor can run and
// that is present. A requested form is never replaced by another one: if it cannot be used, the
// result is an error that says why.
TEST(ChooseLibrary, FastestRunnablePresentOrAClearError) {
  const Instance &sponge384 = instance::sponge384;
  // The order and the levels are chosen to rule out simple shortcuts: opt is neither the first
  // entry nor the one needing the highest level, yet it is preferred to vec. The xof128 entry
  // could run on any of the levels used below, but must not be chosen for sponge384 or listed
  // among its built forms.
  const std::vector<LibraryInfo> libraries = {
      {"sponge384_ref", &sponge384, "ref", Level::sse2},
      {"sponge384_vec", &sponge384, "vec", Level::avx2},
      {"sponge384_opt", &sponge384, "opt", Level::avx},
      {"xof128_ref", &instance::xof128, "ref", Level::sse2},
  };
  // Presence is asked through a callback, so the cases need no installed files and can remove one
  // form at a time.
  const auto all_present = [](const LibraryInfo &) { return true; };
  const auto opt_missing = [](const LibraryInfo &l) { return l.form != "opt"; };
  const auto none_present = [](const LibraryInfo &) { return false; };
  struct Case {
    std::string form;
    std::optional<Level> highest;
    std::function<bool(const LibraryInfo &)> present;
    const char *want;  // the library's name, or a part of the error
  };
  // With opt missing, the automatic choice steps down: at avx512 it takes vec, but at avx vec
  // needs AVX2, so it takes ref. Asking for "vec" at avx gives an error instead, carrying the
  // reason text passed in. The error for an unknown form lists the forms built for this instance.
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
    // A substring search lets one column serve for both names and errors, without fixing the full
    // wording of each message.
    EXPECT_NE(got.find(c.want), std::string::npos)
        << "form '" << c.form << "': got '" << got << "', want '" << c.want << "'";
    // Exactly one of the two is set: a library with an empty error, or no library and a message.
    EXPECT_EQ(choice.library == nullptr, !choice.error.empty());
  }
}

// Lines as sha512sum -c reads them, for a 2-byte digest: a fixed-output stand-in keeps the table
// readable. Each case runs on a fresh parser unless it says which earlier layout it follows.
#endif

TEST(DigestLines, ParseLikeSha512sum) {
  // It has the name of a real instance, so tagged lines match it, but an output of 2 bytes: a
  // valid digest is four hex digits, and the tag's length suffix is 16.
  static constexpr Instance two_bytes{"fsponge768", Mode::plain, 152, 2, 24};
  struct Case {
    std::string line;
    const char *file;  // nullptr: improperly formatted
    const char *after = nullptr;  // a line read first by the same parser
  };
  using namespace std::string_literals;
  // The text after the digest decides the layout. In "00ff *" nothing follows the star, so the
  // star is the name itself; in "00ff   lead" two spaces are the separator and the third belongs
  // to the name. A tagged name ends at the last closing parenthesis that fits, hence "x) = y".
  // Escapes are decoded only after a leading backslash, and then an unknown or unfinished escape
  // refuses the line. The s suffix keeps the bytes after an embedded NUL, which a plain literal
  // would cut off.
  const Case cases[] = {
      {"00ff  a b", "a b"},
      {"00FF *bin", "bin"},
      {"00ff   lead", " lead"},
      {"00ff\ttab", "tab"},
      {"00ff\t name", "name"},
      {" \t00ff  indented", "indented"},
      {"00ff one", "one"},
      {"00ff *", "*"},
      {"00ff  ", " "},
      {"\\00ff  a\\\\b\\nc\\rd", "a\\b\nc\rd"},
      {"00ff  a\\nb", "a\\nb"},  // no leading backslash: literal
      {"fsponge768-16 (f) = 0a0b", "f"},
      {"fsponge768 (f) = 0a0b", "f"},
      {"fsponge768(f)=0a0b", "f"},
      {"  fsponge768 (f)  =\t0a0b", "f"},
      {"fsponge768-16 (x) = y) = 00ff", "x) = y"},
      {"fsponge768-16 () = 00ff", ""},
      {"\\fsponge768-16 (new\\nline) = 00ff", "new\nline"},
      {"00ff  two", " two", "00ff one"},  // after a single-space line the mark is the name's
      {"00ff one", nullptr, "00ff  two"},  // and the other way round, refused
      {"00ff  a\0b"s, nullptr},
      {"\\00ff  a\0b"s, nullptr},
      {"fsponge768 (a\0b) = 00ff"s, nullptr},
      {"", nullptr},
      {"00ff", nullptr},
      {"00ff ", nullptr},
      {"0ff  odd", nullptr},
      {"00ff00  long", nullptr},
      {"00fg  bad", nullptr},
      {"00ff,x", nullptr},
      {"\\00ff  bad\\escape", nullptr},
      {"\\00ff  trailing\\", nullptr},
      {"fsponge768-8 (f) = 00ff", nullptr},
      {"fsponge768-016 (f) = 00ff", nullptr},
      {"fsponge768-99999999999999999999999 (f) = 00ff", nullptr},
      {"fsponge768  (f) = 00ff", nullptr},
      {"fsponge768 (f) = 00ff ", nullptr},
      {"fsponge768 (f) 00ff", nullptr},
      {"fsponge768 (f = 00ff", nullptr},
      {"FSPONGE768 (f) = 00ff", nullptr},
      {"xof128 (f) = 00ff", nullptr},  // another instance than -a
  };
  for (const Case &c : cases) {
    // The parser remembers whether earlier lines had one separator character or two, so sharing it
    // between cases would make the results depend on their order.
    LineParser parser(CheckRules{&two_bytes});
    if (c.after != nullptr) {
      ASSERT_TRUE(parser.parse(c.after).has_value()) << c.after;
    }
    const std::optional<ChecksumLine> got = parser.parse(c.line);
    // This has to be an ASSERT or be followed by the check below, because got is dereferenced
    // after it.
    ASSERT_EQ(got.has_value(), c.file != nullptr) << c.line;
    if (!got) continue;
    // The valid rows carry one of two digests. The expected text is lower case even for "00FF",
    // since the digest is decoded to bytes and printed again.
    const char *hex = c.line.find("0a0b") != std::string::npos ? "0a0b" : "00ff";
    EXPECT_EQ(to_hex(got->digest.data(), got->digest.size()), hex) << c.line;
    EXPECT_EQ(got->file, c.file) << c.line;
    EXPECT_EQ(got->instance, &two_bytes) << c.line;
    EXPECT_EQ(got->bits, 16u) << c.line;
  }
}

TEST(DigestLines, InstanceAndLengthOfALine) {
  // Null already means a well-formed line of unknown instance, so malformed lines need a marker of
  // their own. Only its address is compared; its contents play no part.
  static constexpr Instance kNotAnInstance{"none", Mode::plain, 8, 8, 1};
  const Instance *const kMalformed = &kNotAnInstance;
  struct Case {
    CheckRules rules;
    std::string line;
    const Instance *instance;  // kMalformed: improperly formatted; null: no instance known
    uint64_t bits;
    bool by_length = false;
  };
  // Each hex digit holds 4 bits: 96 digits make 384 bits, 128 make 512, 192 make 768 and 256 make
  // 1024.
  const std::string d384(96, 'c'), d512(128, 'd'), d768(192, 'a'), d1024(256, 'b');
  const auto &fsponge768 = instance::fsponge768, &xof128 = instance::xof128;
  // "0a0b0c" is six digits, so 24 bits: it fits -l 24 and is refused under -l 16. A tag's length
  // must equal the digest's, so xof160-32 with 24 bits is refused. A plain line whose length fits
  // no instance, or several, still parses, with a null instance and its length in bits, so callers
  // must check the pointer.
  const std::vector<Case> cases = {
      // -a: every line is of its instance, plain lines of its length (or -l's).
      {{&fsponge768}, (d768 + "  f"), &fsponge768, 768},
      {{&fsponge768}, (d1024 + "  f"), kMalformed, 0},
      {{&fsponge768}, ("fsponge1024-1024 (f) = " + d1024), kMalformed, 0},
      {{&xof128}, "0a0b0c  f", &xof128, 24},
      {{&xof128, 16}, "0a0b0c  f", kMalformed, 0},
      {{&xof128, 24}, "0a0b0c  f", &xof128, 24},
      // No -a: a tag names the instance; -l concerns extendable output only.
      {{}, ("fsponge1024-1024 (f) = " + d1024), &instance::fsponge1024, 1024},
      {{}, "xof160-24 (f) = 0a0b0c", &instance::xof160, 24},
      {{}, "xof160-32 (f) = 0a0b0c", kMalformed, 0},
      {{}, "xof160-20 (f) = 0a0b0", kMalformed, 0},
      {{nullptr, 24}, "xof160-24 (f) = 0a0b0c", &instance::xof160, 24},
      {{nullptr, 24}, "xof128 (f) = 0a0b", kMalformed, 0},
      {{nullptr, 24}, ("fsponge768-768 (f) = " + d768), &fsponge768, 768},
      // No -a: a plain line is of the one instance whose default output has its length.
      {{}, (d384 + "  f"), &instance::sponge384, 384, true},
      {{}, (d768 + "  f"), &fsponge768, 768, true},
      {{nullptr, 24}, (d768 + "  f"), &fsponge768, 768, true},
      {{}, (d1024 + "  f"), &instance::fsponge1024, 1024, true},
      {{}, (d512 + "  f"), nullptr, 512},  // sponge512's, and xof128's and xof160's
      {{}, "0a0b  f", nullptr, 16},         // nobody's default
      {{nullptr, 24}, "0a0b0c  f", nullptr, 24},
      {{}, "0a0  f", kMalformed, 0},
  };
  for (const Case &c : cases) {
    LineParser parser(c.rules);
    const std::optional<ChecksumLine> got = parser.parse(c.line);
    ASSERT_EQ(got.has_value(), c.instance != kMalformed) << c.line;
    if (!got) continue;
    EXPECT_EQ(got->instance, c.instance) << c.line;
    EXPECT_EQ(got->bits, c.bits) << c.line;
    // The flag marks an instance deduced from the digest's length; it stays false when -a or a tag
    // named the instance, and when none was found.
    EXPECT_EQ(got->by_length, c.by_length) << c.line;
    EXPECT_EQ(got->file, "f") << c.line;
  }
}

// The instance a warning about an improperly formatted line names: -a's, else the line's own.
TEST(DigestLines, InstanceNamedByAMalformedLine) {
  const std::string d384(96, 'c');
  // A line can be refused and still name its instance: "sponge384 (f) = 00" has a digest far too
  // short, but its tag is readable. In the row with a NUL in the name, the 96 digits identify
  // sponge384; the explicit count of 5 keeps the NUL and the b. With the third rule set, the same
  // digest length names nothing.
  const struct {
    CheckRules rules;
    std::string line;
    const Instance *named;
  } cases[] = {
      {{nullptr, 0, true}, "HMAC-sponge512 (f) = 00", &instance::sponge512},
      {{nullptr, 0, true}, "HMAC-xof128 (f) = 00", &instance::xof128},
      {{&instance::fsponge768, 0, true}, "HMAC-sponge512 (f) = 00", &instance::fsponge768},
      {{nullptr, 0, true}, (d384 + "  f"), nullptr},
      {{}, "sponge384 (f) = 00", &instance::sponge384},
      {{}, (d384 + std::string("  a\0b", 5)), &instance::sponge384},
      {{}, "junk", nullptr},
  };
  for (const auto &c : cases) {
    LineParser parser(c.rules);
    // The pointer starts at an instance that no row expects, so a parser that forgets to write it
    // fails even where null is wanted.
    const Instance *named = &instance::xof160;
    EXPECT_FALSE(parser.parse(c.line, &named).has_value()) << c.line;
    EXPECT_EQ(named, c.named) << c.line;
  }
}

TEST(DigestLines, PrintedLinesParseBack) {
  // These names collide with the format itself: a leading space or star looks like the separator's
  // mark, "x) = y" like the end of a tagged name, and backslash, newline and carriage return need
  // escaping.
  for (const std::string name : {"plain", "-", "sp ace", "back\\slash", "new\nline", "cr\r",
                                 "x) = y", " lead", "*star"}) {
    for (bool tagged : {false, true}) {
      const std::string hex(192, 'c');
      const std::string text = digest_line(hex, name, tagged ? "fsponge768" : nullptr, 768);
      ASSERT_EQ(text.back(), '\n');
      // The first newline found must also be the last character, which proves that a newline
      // inside the name was escaped.
      ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line for " << name;
      LineParser parser(CheckRules{&instance::fsponge768});
      // The parser takes a line without its terminator, so the final newline is cut off first.
      const std::optional<ChecksumLine> line = parser.parse(text.substr(0, text.size() - 1));
      ASSERT_TRUE(line.has_value()) << text;
      EXPECT_EQ(line->file, name);
      EXPECT_EQ(to_hex(line->digest.data(), line->digest.size()), hex);
    }
  }
  // The count of 13 is 2 for the digest, 2 spaces, 8 for the name and 1 for the final NUL, which a
  // plain literal would lose in the comparison.
  EXPECT_EQ(digest_line("ab", "new\nline", nullptr, 0, true), std::string("ab  new\nline\0", 13))
      << "-z: NUL-terminated, the name as it is";
}

TEST(Quoting, AsTheGnuToolsQuote) {
  // '#' and '~' force quotes only at the start of a name. An apostrophe switches to double quotes
  // if nothing else in the name stands against it; otherwise the single quotes are closed, an
  // escaped apostrophe is inserted and they are opened again, as in "it's#". Control characters
  // and bytes that are not valid UTF-8 go into $'...' pieces, by letter escape or three octal
  // digits, and a name that begins with one gets an empty '' in front. Valid UTF-8 stays as it is.
  const std::pair<const char *, const char *> cases[] = {
      {"plain-name_1.txt", "plain-name_1.txt"},
      {"a,b@c%d+e{f}g]", "a,b@c%d+e{f}g]"},
      {"a~b#c", "a~b#c"},
      {"", "''"},
      {"with space", "'with space'"},
      {"~home", "'~home'"},
      {"#hash", "'#hash'"},
      {"a:b", "'a:b'"},
      {"x=y", "'x=y'"},
      {"a$b", "'a$b'"},
      {"a\\b", "'a\\b'"},
      {"it's", "\"it's\""},
      {"it's here", "\"it's here\""},
      {"#it's", "\"#it's\""},
      {"it's#", "'it'\\''s#'"},
      {"a\"b'c", "'a\"b'\\''c'"},
      {"new\nline", "'new'$'\\n''line'"},
      {"\tlead", "''$'\\t''lead'"},
      {"tail\x01\x7f", "'tail'$'\\001\\177'"},
      {"\a\b\f\v\r", "''$'\\a\\b\\f\\v\\r'"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"bad\xff", "'bad'$'\\377'"},
  };
  for (const auto &[name, want] : cases) EXPECT_EQ(quote_name(name), want) << name;
}

// Finishing happens in the order of adding whatever the order of the work; batches never mix an
// item that is not groupable with others, and no batch exceeds its size.
TEST(OrderedJobs, ConcurrentWorkFinishesInOrder) {
  for (unsigned jobs : {1u, 3u, 8u}) {
    // The work callback fills in worked and batch_size, and the finishing callback reads worked,
    // so each item's work must be complete and visible before it is finished.
    struct Item {
      int index;
      bool groupable;
      int batch_size = 0;
      bool worked = false;
    };
    // The vector has no lock, so the finishing callback must never run on two threads at once. The
    // counters below are atomic because batches are worked on concurrently.
    std::vector<int> finished;
    std::atomic<int> oversized{0}, mixed{0};
    {
      // The surrounding block ends before the checks, so the destructor must have finished each
      // item added by then; otherwise the vector would come up short.
      OrderedJobs<Item> run(
          jobs, 4,
          [&](Item *const *items, size_t count) {
            if (count > 4) ++oversized;
            // An item that is not groupable must be alone in its batch, so finding one where count
            // is above 1 is an error. The delays are uneven: item 2 waits 238 microseconds and
            // item 3 only 57, so with several jobs item 3 can be done first.
            for (size_t i = 0; i < count; ++i) {
              if (count > 1 && !items[i]->groupable) ++mixed;
              // Later items finish their work first now and then.
              std::this_thread::sleep_for(std::chrono::microseconds((items[i]->index * 7919) % 300));
              items[i]->worked = true;
              items[i]->batch_size = static_cast<int>(count);
            }
          },
          [&](Item &item) {
            // Multiples of 5 are added with no work to do: they must skip the work callback and
            // still be finished in their place.
            EXPECT_EQ(item.worked, item.index % 5 != 0) << item.index;
            finished.push_back(item.index);
          });
      // The second argument says whether the item needs work, the third whether it may share a
      // batch. Multiples of 3 go alone, so groupable runs are short and batches are cut off often.
      for (int i = 0; i < 200; ++i) run.add(Item{i, i % 3 != 0}, i % 5 != 0, i % 3 != 0);
    }
    std::vector<int> want(200);
    for (int i = 0; i < 200; ++i) want[i] = i;
    EXPECT_EQ(finished, want) << jobs << " jobs";
    EXPECT_EQ(oversized, 0);
    EXPECT_EQ(mixed, 0);
  }
}

// The read-ahead thread hands over the file's bytes in order, whole, in chunks of its size; run
// under ThreadSanitizer too.
TEST(ReadAhead, ConcurrentReadsGiveTheFile) {
  // mkstemp overwrites the X's with the name it chose, so this must be a writable array, and the
  // later calls use the changed name.
  char name[] = "/tmp/crypthash-read-ahead-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // 3 MiB plus 12345 bytes is a multiple of none of the chunk sizes, so each run ends in a short
  // chunk: 57 bytes for 4096, 12345 for the two larger sizes.
  std::string content((1 << 20) * 3 + 12345, '\0');
  // The bytes depend on the position so that neighbouring chunks differ: at a distance of 1 MiB,
  // for example, the values differ by 128. A chunk delivered twice in a row would therefore show
  // up.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 2654435761u >> 13);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
  for (size_t chunk : {4096, 65536, 1 << 20}) {
    Input input;
    ASSERT_EQ(input.open(name), 0);
    std::string got;
    {
      // The reader works on input from its own thread, so it is declared later and in an inner
      // block: it is gone before input is.
      ReadAhead ahead(input, chunk, 3);
      const unsigned char *data;
      int error = 0;
      // A positive count is a chunk, and anything else ends the loop; the error variable then
      // tells the end of the file from a failed read.
      for (ptrdiff_t n; (n = ahead.next(data, error)) > 0;) {
        got.append(reinterpret_cast<const char *>(data), static_cast<size_t>(n));
        // got already includes this chunk, so being shorter than the content means that more must
        // follow and this chunk has to be full.
        if (got.size() < content.size()) {
          EXPECT_EQ(static_cast<size_t>(n), chunk) << "only the last chunk is short";
        }
      }
      EXPECT_EQ(error, 0);
    }
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data.
    EXPECT_TRUE(got == content) << "chunks of " << chunk;
  }
  unlink(name);
}

TEST(ExecutablePath, FoundWithoutProc) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // With /proc available, the link gives the true path, which the fallbacks below must reproduce
  // exactly.
  const std::string self = resolve_executable("/proc/self/exe", nullptr, nullptr, nullptr);
  ASSERT_FALSE(self.empty()) << "this test needs /proc to know the answer";
  const std::string dir = self.substr(0, self.rfind('/'));
  const std::string base = self.substr(self.rfind('/') + 1);
  // A path that does not exist makes the first method fail, as on a system without /proc, and
  // forces the use of the other arguments.
  const char *no_proc = "/nonexistent/proc/self/exe";
  struct Case {
    const char *what;
    std::string execfn, argv0, path;
  };
  // Each row leaves one source able to give the answer. In the PATH rows the search must pass over
  // a directory that does not exist; the trailing colon in "/nonexistent:" makes an empty last
  // entry, which stands for the working directory.
  const Case cases[] = {
      {"the path the kernel ran", self, "", ""},
      {"argv[0] with a slash", "", self, ""},
      {"argv[0] found in PATH", "", base, "/nonexistent:" + dir},
      {"argv[0] in an empty PATH entry (the working directory)", "", base, "/nonexistent:"},
  };
  for (const Case &c : cases) {
    // This row can succeed only from the program's own directory. The directory is restored after
    // each row so that the next one does not succeed by accident.
    if (c.path == "/nonexistent:") {
      ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    EXPECT_EQ(resolve_executable(no_proc, c.execfn.empty() ? nullptr : c.execfn.c_str(),
                                 c.argv0.c_str(), c.path.c_str()),
              self)
        << c.what;
    ASSERT_EQ(chdir(cwd), 0);
  }
  // Failure is reported as an empty string, not as the bare name, which a caller could mistake for
  // a path.
  EXPECT_EQ(resolve_executable(no_proc, nullptr, base.c_str(), "/nonexistent"), "")
      << "a bare name not in PATH";
}

}  // namespace
}  // namespace crypthash::tool
