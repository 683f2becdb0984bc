/*
 * Works out which instruction-set level the processor and operating system support together.
 * probe() reads the CPUID and XCR0 words, features() turns such words into a FeatureSet, and
 * highest_level() climbs a cumulative table of levels until a requirement is missing. Only probe()
 * and its cpuid() helper touch the hardware; the rest works on plain values. The same table serves
 * the conversions between levels and their names.
 */
#include "cpu_level.h"

#include <cpuid.h>

namespace crypthash::cpu {

namespace {

// CPUID.1:EDX, CPUID.1:ECX, CPUID.(7,0):EBX and CPUID.(7,0):ECX feature bits.
constexpr uint32_t kSse2 = 1u << 26;       // leaf 1 EDX
constexpr uint32_t kOsxsave = 1u << 27;    // leaf 1 ECX
constexpr uint32_t kAvx = 1u << 28;        // leaf 1 ECX
constexpr uint32_t kAvx2 = 1u << 5;        // leaf 7 EBX
constexpr uint32_t kAvx512f = 1u << 16;    // leaf 7 EBX
constexpr uint32_t kAvx512vl = 1u << 31;   // leaf 7 EBX
constexpr uint32_t kAvx512bw = 1u << 30;   // leaf 7 EBX
constexpr uint32_t kAvx512dq = 1u << 17;   // leaf 7 EBX
constexpr uint32_t kAvx512vbmi2 = 1u << 6; // leaf 7 ECX

// XCR0 state components: XMM and YMM; opmask, upper ZMM halves and ZMM16-31.
constexpr uint64_t kXmmYmm = 0x6;
constexpr uint64_t kOpmaskZmm = 0xE0;

// Demands every bit of the mask, not just one: a word of 0x2 fails against kXmmYmm (0x6).
bool has(uint64_t word, uint64_t bits) { return (word & bits) == bits; }

// Each level's own features, on top of those of the levels before it.
struct LevelRow {
  Level level;
  // The spelling parse_level() accepts; title is only for display.
  const char *name;
  const char *title;
  FeatureSet adds;
};

// Row order matters: level_requirements() and highest_level() add up the rows from the top, so
// avx2 needs sse2, avx, ymm_state and avx2.
constexpr LevelRow kLevelRows[] = {
    {Level::sse2, "sse2", "SSE2", {Feature::sse2}},
    {Level::avx, "avx", "AVX", {Feature::avx, Feature::ymm_state}},
    {Level::avx2, "avx2", "AVX2", {Feature::avx2}},
    {Level::avx512, "avx512", "AVX-512VL",
     {Feature::avx512f, Feature::avx512vl, Feature::opmask_zmm_state}},
    {Level::vbmi2, "vbmi2", "AVX-512BW/DQ/VBMI2",
     {Feature::avx512bw, Feature::avx512dq, Feature::avx512vbmi2}},
};
static_assert(sizeof kLevelRows / sizeof kLevelRows[0] == sizeof kLevels / sizeof kLevels[0],
              "every level has a row");

const LevelRow *row_of(Level level) {
  for (const LevelRow &row : kLevelRows) {
    if (row.level == level) return &row;
  }
  return nullptr;
}

}  // namespace

Registers cpuid(uint32_t leaf, uint32_t subleaf) {
  Registers r;
  // __get_cpuid_count checks the leaf against the highest one of its range (basic or extended).
  if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) r = Registers{};
  return r;
}

CpuidWords probe() {
  CpuidWords w;
  w.max_leaf = cpuid(0).eax;
  if (w.max_leaf >= 1) {
    const Registers leaf1 = cpuid(1);
    w.leaf1_ecx = leaf1.ecx;
    w.leaf1_edx = leaf1.edx;
  }
  if (w.max_leaf >= 7) {
    const Registers leaf7 = cpuid(7, 0);
    w.leaf7_ebx = leaf7.ebx;
    w.leaf7_ecx = leaf7.ecx;
  }
  // XGETBV faults unless the OS has set CR4.OSXSAVE, which CPUID reports as OSXSAVE.
  if (has(w.leaf1_ecx, kOsxsave)) {
    uint32_t lo, hi;
    // ECX = 0 selects XCR0, which comes back split across EDX (high half) and EAX (low half).
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    w.xcr0 = (static_cast<uint64_t>(hi) << 32) | lo;
  }
  return w;
}

FeatureSet features(const CpuidWords &w) {
  FeatureSet set;
  const auto add = [&set](bool present, Feature f) {
    if (present) set = set | FeatureSet{f};
  };
  // Repeats the guards of probe(), so words filled in by other means cannot claim leaf 7 features
  // or saved state that max_leaf or OSXSAVE rules out.
  const uint32_t leaf7_ebx = w.max_leaf >= 7 ? w.leaf7_ebx : 0;
  const uint32_t leaf7_ecx = w.max_leaf >= 7 ? w.leaf7_ecx : 0;
  const uint64_t xcr0 = has(w.leaf1_ecx, kOsxsave) ? w.xcr0 : 0;
  add(has(w.leaf1_edx, kSse2), Feature::sse2);
  add(has(w.leaf1_ecx, kAvx), Feature::avx);
  add(has(leaf7_ebx, kAvx2), Feature::avx2);
  add(has(leaf7_ebx, kAvx512f), Feature::avx512f);
  add(has(leaf7_ebx, kAvx512vl), Feature::avx512vl);
  add(has(leaf7_ebx, kAvx512bw), Feature::avx512bw);
  add(has(leaf7_ebx, kAvx512dq), Feature::avx512dq);
  add(has(leaf7_ecx, kAvx512vbmi2), Feature::avx512vbmi2);
  add(has(xcr0, kXmmYmm), Feature::ymm_state);
  // The combined mask is 0xE6: an XCR0 of 0xE7 gives both state features, while 0x07 gives only
  // ymm_state.
  add(has(xcr0, kXmmYmm | kOpmaskZmm), Feature::opmask_zmm_state);
  return set;
}

const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::sse2: return "SSE2";
    case Feature::avx: return "AVX";
    case Feature::avx2: return "AVX2";
    case Feature::avx512f: return "AVX-512F";
    case Feature::avx512vl: return "AVX-512VL";
    case Feature::avx512bw: return "AVX-512BW";
    case Feature::avx512dq: return "AVX-512DQ";
    case Feature::avx512vbmi2: return "AVX-512 VBMI2";
    case Feature::ymm_state: return "saved YMM state";
    case Feature::opmask_zmm_state: return "saved opmask and ZMM state";
  }
  // Reached only by a value outside the cases above; with no default label, compilers can warn
  // about an enumerator left out.
  return "?";
}

std::string feature_names(FeatureSet set) {
  std::string names;
  for (Feature f : kFeatures) {
    if (set.has(f)) names += (names.empty() ? "" : ", ") + std::string(feature_name(f));
  }
  return names;
}

const char *level_name(Level level) {
  const LevelRow *row = row_of(level);
  return row != nullptr ? row->name : "?";
}

const char *level_title(Level level) {
  const LevelRow *row = row_of(level);
  return row != nullptr ? row->title : "?";
}

std::optional<Level> parse_level(const std::string &name) {
  for (const LevelRow &row : kLevelRows) {
    // The match is exact and case-sensitive: "avx2" is found, "AVX2" gives nullopt.
    if (name == row.name) return row.level;
  }
  return std::nullopt;
}

FeatureSet level_requirements(Level level) {
  FeatureSet needs;
  for (const LevelRow &row : kLevelRows) {
    needs = needs | row.adds;
    // Stops after the requested level's own row is added; a level without a row would collect the
    // features of the whole table.
    if (row.level == level) break;
  }
  return needs;
}

std::optional<Level> highest_level(FeatureSet available) {
  std::optional<Level> highest;
  FeatureSet needs;
  for (const LevelRow &row : kLevelRows) {
    needs = needs | row.adds;
    // Since needs only grows, no later row can pass once one fails. With all the AVX-512 feature
    // bits but no saved opmask and ZMM state, the answer stays avx2; without SSE2 it is nullopt.
    if (!available.has_all(needs)) break;
    highest = row.level;
  }
  return highest;
}

// Nothing is cached: each call probes the processor again.
std::optional<Level> machine_level() { return highest_level(probe()); }

}  // namespace crypthash::cpu
