#include "cpu_level.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace crypthash::cpu {

namespace {


// Each level's own features, on top of those of the levels before it.
struct LevelRow {
  Level level;
  const char *name;
  const char *title;
  FeatureSet adds;
};

#if defined(__x86_64__) || defined(__i386__)
constexpr LevelRow kLevelRows[] = {
    {Level::sse2, "sse2", "SSE2", {Feature::sse2}},
    {Level::avx, "avx", "AVX", {Feature::avx, Feature::ymm_state}},
    {Level::avx2, "avx2", "AVX2", {Feature::avx2}},
    {Level::avx512, "avx512", "AVX-512VL",
     {Feature::avx512f, Feature::avx512vl, Feature::opmask_zmm_state}},
    {Level::avx512bw, "avx512bw", "AVX-512BW/DQ", {Feature::avx512bw, Feature::avx512dq}},
    {Level::vbmi2, "vbmi2", "AVX-512 VBMI2", {Feature::avx512vbmi2}},
};
#elif defined(__aarch64__)
constexpr LevelRow kLevelRows[] = {
    {Level::armv8, "armv8", "ARMv8-A Advanced SIMD", {Feature::asimd}},
    {Level::armv8_sha3, "armv8_sha3", "ARMv8.2-A SHA3", {Feature::sha3}},
};
#elif defined(__wasm__)
constexpr LevelRow kLevelRows[] = {
    {Level::wasm32, "wasm32", "WebAssembly", {}},
    {Level::wasm_simd128, "wasm_simd128", "WebAssembly SIMD128", {Feature::simd128}},
};
#endif
static_assert(sizeof kLevelRows / sizeof kLevelRows[0] == sizeof kLevels / sizeof kLevels[0],
              "every level has a row");

const LevelRow *row_of(Level level) {
  for (const LevelRow &row : kLevelRows) {
    if (row.level == level) return &row;
  }
  return nullptr;
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
Registers cpuid(uint32_t leaf, uint32_t subleaf) {
  Registers r;
  // __get_cpuid_count checks the leaf against the highest one of its range (basic or extended).
  if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) r = Registers{};
  return r;
}

#endif

ProbeWords probe() { return read_words(); }

#if defined(__x86_64__) || defined(__i386__)
FeatureSet features(const ProbeWords &w) {
  const Features f = parse(w);
  FeatureSet set;
  const auto add = [&set](bool present, Feature feature) {
    if (present) set = set | FeatureSet{feature};
  };
  add(f.sse2, Feature::sse2);
  add(f.avx, Feature::avx);
  add(f.avx2, Feature::avx2);
  add(f.avx512f, Feature::avx512f);
  add(f.avx512vl, Feature::avx512vl);
  add(f.avx512bw, Feature::avx512bw);
  add(f.avx512dq, Feature::avx512dq);
  add(f.avx512vbmi2, Feature::avx512vbmi2);
  add(f.os_ymm, Feature::ymm_state);
  add(f.os_avx512, Feature::opmask_zmm_state);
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
  return "?";
}
#elif defined(__aarch64__)
FeatureSet features(const ProbeWords &w) {
  const Features f = parse(w);
  FeatureSet set;
  if (f.asimd) set = set | FeatureSet{Feature::asimd};
  if (f.asimd && f.sha3) set = set | FeatureSet{Feature::sha3};
  return set;
}

const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::asimd: return "Advanced SIMD";
    case Feature::sha3: return "SHA3 (EOR3, BCAX)";
  }
  return "?";
}
#elif defined(__wasm__)
FeatureSet features(const ProbeWords &w) {
  return parse(w).simd128 ? FeatureSet{Feature::simd128} : FeatureSet{};
}

const char *feature_name(Feature feature) {
  switch (feature) {
    case Feature::simd128: return "SIMD128";
  }
  return "?";
}
#endif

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
    if (name == row.name) return row.level;
  }
  return std::nullopt;
}

FeatureSet level_requirements(Level level) {
  FeatureSet needs;
  for (const LevelRow &row : kLevelRows) {
    needs = needs | row.adds;
    if (row.level == level) break;
  }
  return needs;
}

std::optional<Level> highest_level(FeatureSet available) {
  std::optional<Level> highest;
  FeatureSet needs;
  for (const LevelRow &row : kLevelRows) {
    needs = needs | row.adds;
    if (!available.has_all(needs)) break;
    highest = row.level;
  }
  return highest;
}

std::optional<Level> machine_level() { return highest_level(probe()); }

}  // namespace crypthash::cpu
