// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Micro benchmark of the AVX-512 kernels (kernels/simd512/) for fsponge768, sponge384 and xof160: the
// single-state kernel with each rotation, crypthash_hash_many's group entry on four messages (the
// four-state kernel, final blocks included) and on two (the two-state kernel), the fastest
// existing 128-bit libraries (dlopen) and OpenSSL's SHA-512 and BLAKE2b-512, all in one run with
// the repetitions interleaved, as timestamp-counter ticks per byte (median) and as ratios to the
// peers. It also times the vector instructions the rounds are made of, on chains of dependent and
// of independent instructions (the three-input logic through each operand), and sets each kernel
// against the bounds those give: the dependency path of one round (single state) and the issue
// rate (four states). Ticks become core cycles through a dependent chain of multiplies run beside
// 512-bit instructions, so at the clock the 512-bit code runs at (which can be lower than the
// scalar one). Every figure is a median. On a processor without AVX-512 it says what it skips and
// exits with 0.
//
// Usage: kernel512_bench [repetitions]   (default 11, at least 9)
#include <dlfcn.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <x86intrin.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "../sponge/driver.h"
#include "../kernels/simd512/cpu512.h"
#include "../kernels/simd512/kernel512.h"
#include "../kernels/simd512/kernel512x4.h"
#include "../libcrypthash/four_messages.h"

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif

namespace {

using namespace crypthash;
using simd512::Kernel512;
using simd512::Kernel512x4;

constexpr size_t kShort = 1000, kLong = size_t{1} << 20;

// ---- The kernels as whole hashes ----------------------------------------------------------------

// One message: the streaming driver; extendable output gives 64 bytes.
template <const Instance &I, class R>
void hash1(const unsigned char *const *msg, size_t len, unsigned char *out) {
  using K = Kernel512<I, R>;
  if constexpr (I.fixed_output()) {
    fixed_output<K, Staging::streamed>(msg[0], 8 * uint64_t{len}, out);
  } else {
    typename K::Lanes x;
    absorb_streamed<K>(x, msg[0], 8 * uint64_t{len});
    K::template store_bytes<0, 64>(out, x);
  }
}

// Messages of one length through crypthash_hash_many's group entry: N at once (4: the four-state
// kernel, 2: the two-state one), the final blocks in the lanes; outputs 128 bytes apart.
template <const Instance &I, class R, int N>
void hash_group(const unsigned char *const *msg, size_t len, unsigned char *out) {
  using Group = lib::GroupOfMessages<Kernel512<I, R>, Kernel512x4<I, R>, simd512::Kernel512x2<I, R>>;
  const uint64_t bits[4] = {8 * uint64_t{len}, 8 * uint64_t{len}, 8 * uint64_t{len}, 8 * uint64_t{len}};
  unsigned char *const outs[4] = {out, out + 128, out + 256, out + 384};
  Group::hash(N, msg, bits, outs, 64);
}

// ---- Subjects -----------------------------------------------------------------------------------

struct Subject {
  std::string instance;  // empty for the peers
  std::string name;
  int streams;  // messages per call
  std::function<void(const unsigned char *const *, size_t, unsigned char *)> run;
  double median[2] = {0, 0};  // TSC ticks per byte at kShort, kLong
};

using CryptHashFn = int (*)(int, const unsigned char *, uint64_t, unsigned char *);

template <const Instance &I>
void add_instance(std::vector<Subject> &subjects, simd512::Avx512Level level) {
  const std::string inst = I.name;
  if (level >= simd512::Avx512Level::vbmi2) {
    subjects.push_back({inst, "kernel512 vbmi2", 1, hash1<I, simd512::RotationVbmi2>});
    subjects.push_back({inst, "kernel512 vbmi2-latest", 1, hash1<I, simd512::RotationVbmi2Latest>});
  }
  subjects.push_back({inst, "kernel512 avx512f", 1, hash1<I, simd512::RotationAvx512F>});
  if (level >= simd512::Avx512Level::vbmi2) {
    subjects.push_back({inst, "kernel512x4 vbmi2", 4, hash_group<I, simd512::RotationVbmi2, 4>});
    subjects.push_back({inst, "kernel512x2 vbmi2", 2, hash_group<I, simd512::RotationVbmi2, 2>});
    subjects.push_back(
        {inst, "kernel512x4 vbmi2-latest", 4, hash_group<I, simd512::RotationVbmi2Latest, 4>});
    subjects.push_back(
        {inst, "kernel512x2 vbmi2-latest", 2, hash_group<I, simd512::RotationVbmi2Latest, 2>});
  }
  subjects.push_back({inst, "kernel512x4 avx512f", 4, hash_group<I, simd512::RotationAvx512F, 4>});
  subjects.push_back({inst, "kernel512x2 avx512f", 2, hash_group<I, simd512::RotationAvx512F, 2>});
  for (const char *form : {"fast", "opt", "vec"}) {
    const std::string path = std::string(CRYPTHASH_LIBRARY_DIR) + "/lib" + inst + "_" + form + ".so";
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) continue;
    auto fn = reinterpret_cast<CryptHashFn>(dlsym(lib, "CryptHash"));
    if (fn == nullptr) continue;
    subjects.push_back({inst, std::string("lib") + inst + "_" + form, 1,
                        [fn](const unsigned char *const *msg, size_t len, unsigned char *out) {
                          fn(I.fixed_output() ? 8 * I.digest : 512, msg[0], 8 * uint64_t{len}, out);
                        }});
  }
}

void add_peer(std::vector<Subject> &subjects, const char *name, const char *fetch) {
  EVP_MD *md = EVP_MD_fetch(nullptr, fetch, nullptr);  // kept for the whole run
  if (md == nullptr) {
    fprintf(stderr, "OpenSSL has no %s\n", fetch);
    exit(1);
  }
  subjects.push_back({"", name, 1,
                      [md](const unsigned char *const *msg, size_t len, unsigned char *out) {
                        unsigned int n = 0;
                        EVP_Digest(msg[0], len, out, &n, md, nullptr);
                      }});
}

// ---- Instruction timings ------------------------------------------------------------------------

double tsc_per_ns() {
  timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  const uint64_t t0 = __rdtsc();
  do clock_gettime(CLOCK_MONOTONIC, &b);
  while ((b.tv_sec - a.tv_sec) * 1e9 + (b.tv_nsec - a.tv_nsec) < 2e8);
  const uint64_t t1 = __rdtsc();
  return double(t1 - t0) / ((b.tv_sec - a.tv_sec) * 1e9 + (b.tv_nsec - a.tv_nsec));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// TSC ticks per iteration of `body` (eight instructions), median of nine.
template <class Body>
double ticks_per_8(Body body) {
  constexpr int kIterations = 1 << 18;
  std::vector<double> runs;
  for (int r = 0; r < 9; ++r) {
    const uint64_t t0 = __rdtsc();
    for (int i = 0; i < kIterations; ++i) body();
    runs.push_back(double(__rdtsc() - t0) / kIterations);
  }
  return median(runs) / 8;
}

#define CRYPTHASH_X4(insn) insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t"
#define CRYPTHASH_X8(insn) insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t" insn "\n\t"

struct Timings {
  double tsc_per_cycle;         // a chain of 64-bit multiplies (3 cycles each) beside zmm code
  double tsc_per_scalar_cycle;  // the same chain alone
  // latencies, in core cycles; vpternlogq through its destination and through each other operand
  double ternlog, ternlog_b, ternlog_c, permq, shufi, shufd, shufb, shrdv, rorv;
  // independent instructions per cycle
  double ternlog_rate, permq_rate, shufd_rate;
};

Timings time_instructions(bool vbmi2) {
  Timings t{};
  // The chains run through fixed registers, so that each call continues the last one's. The
  // clock chain runs beside independent zmm logic (which fits in the pipes the multiplies leave),
  // so that it is timed at the clock of 512-bit code.
  t.tsc_per_scalar_cycle = ticks_per_8([] {
                             __asm__ volatile(CRYPTHASH_X8("imul %%rax, %%rax") ::: "rax", "cc");
                           }) / 3;
  t.tsc_per_cycle = ticks_per_8([] {
                      __asm__ volatile(CRYPTHASH_X8("imul %%rax, %%rax\n\tvpternlogq $0x96, %%zmm1, %%zmm2, %%zmm24")
                                       ::: "rax", "cc", "xmm24");
                    }) / 3;
  auto cycles = [&](double ticks) { return ticks / t.tsc_per_cycle; };
  t.ternlog = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vpternlogq $0x96, %%zmm1, %%zmm2, %%zmm0") ::: "xmm0");
  }));
  // Through the second and the third operand: the result of each feeds the next one's operand
  // only (the destinations alternate, two steps back on the chain).
  t.ternlog_b = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X4("vpternlogq $0x96, %%zmm1, %%zmm0, %%zmm3\n\t"
                                  "vpternlogq $0x96, %%zmm1, %%zmm3, %%zmm0") ::: "xmm0", "xmm3");
  }));
  t.ternlog_c = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X4("vpternlogq $0x96, %%zmm0, %%zmm1, %%zmm3\n\t"
                                  "vpternlogq $0x96, %%zmm3, %%zmm1, %%zmm0") ::: "xmm0", "xmm3");
  }));
  t.permq = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vpermq %%zmm0, %%zmm1, %%zmm0") ::: "xmm0");
  }));
  t.shufi = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vshufi64x2 $0x4e, %%zmm0, %%zmm0, %%zmm0") ::: "xmm0");
  }));
  t.shufd = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vpshufd $0x4e, %%zmm0, %%zmm0") ::: "xmm0");
  }));
  t.shufb = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vpshufb %%zmm1, %%zmm0, %%zmm0") ::: "xmm0");
  }));
  t.rorv = cycles(ticks_per_8([] {
    __asm__ volatile(CRYPTHASH_X8("vprorvq %%zmm2, %%zmm0, %%zmm0") ::: "xmm0");
  }));
  if (vbmi2) {
    t.shrdv = cycles(ticks_per_8([] {
      __asm__ volatile(CRYPTHASH_X8("vpshrdvq %%zmm2, %%zmm1, %%zmm0") ::: "xmm0");
    }));
  }
  t.ternlog_rate = 1 / cycles(ticks_per_8([] {
    __asm__ volatile(
        "vpternlogq $0x96, %%zmm1, %%zmm2, %%zmm16\n\tvpternlogq $0x96, %%zmm1, %%zmm2, %%zmm17\n\t"
        "vpternlogq $0x96, %%zmm1, %%zmm2, %%zmm18\n\tvpternlogq $0x96, %%zmm1, %%zmm2, %%zmm19\n\t"
        "vpternlogq $0x96, %%zmm1, %%zmm2, %%zmm20\n\tvpternlogq $0x96, %%zmm1, %%zmm2, %%zmm21\n\t"
        "vpternlogq $0x96, %%zmm1, %%zmm2, %%zmm22\n\tvpternlogq $0x96, %%zmm1, %%zmm2, %%zmm23\n\t"
        ::: "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23");
  }));
  t.permq_rate = 1 / cycles(ticks_per_8([] {
    __asm__ volatile(
        "vpermq %%zmm1, %%zmm2, %%zmm16\n\tvpermq %%zmm1, %%zmm2, %%zmm17\n\t"
        "vpermq %%zmm1, %%zmm2, %%zmm18\n\tvpermq %%zmm1, %%zmm2, %%zmm19\n\t"
        "vpermq %%zmm1, %%zmm2, %%zmm20\n\tvpermq %%zmm1, %%zmm2, %%zmm21\n\t"
        "vpermq %%zmm1, %%zmm2, %%zmm22\n\tvpermq %%zmm1, %%zmm2, %%zmm23\n\t"
        ::: "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23");
  }));
  t.shufd_rate = 1 / cycles(ticks_per_8([] {
    __asm__ volatile(
        "vpshufd $0x4e, %%zmm1, %%zmm16\n\tvpshufd $0x4e, %%zmm1, %%zmm17\n\t"
        "vpshufd $0x4e, %%zmm1, %%zmm18\n\tvpshufd $0x4e, %%zmm1, %%zmm19\n\t"
        "vpshufd $0x4e, %%zmm1, %%zmm20\n\tvpshufd $0x4e, %%zmm1, %%zmm21\n\t"
        "vpshufd $0x4e, %%zmm1, %%zmm22\n\tvpshufd $0x4e, %%zmm1, %%zmm23\n\t"
        ::: "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23");
  }));
  return t;
}

// The bounds of one round in core cycles, averaged over the four rotation rows, from the
// kernels' code: the single state's dependency path is S-box (two logic steps), a row XOR, a
// linear-layer shuffle, the last XOR and the rotation (rows 0 and 1 shuffle whole slots, rows 2
// and 3 words; row 3 rotates with one byte shuffle); the four states' issue bound counts the
// vector instructions of a round, with the in-lane shuffles of the rotations at their own rate.
struct Bounds {
  double path;    // single state: the dependency path
  double issue1;  // single state: the issue bound
  double issue4;  // four states, per four-state round
};

Bounds bounds(const Timings &t, bool vbmi2) {
  double path = 0, issue1 = 0, issue4 = 0;
  for (int row = 0; row < 4; ++row) {
    const double shuffle = row < 2 ? t.shufi : t.permq;
    const double rotation = row == 3 ? t.shufb
                            : vbmi2  ? t.shufd + t.shrdv
                                     : t.rorv + t.shufd + t.ternlog;
    path += 4 * t.ternlog + shuffle + rotation;
    // One state: 4 S-box, 7 row XORs, 4 direct terms, 8 XORs of the terms, the rotations' shifts
    // and selects; 16 linear-layer shuffles and 4 in-lane ones (word exchanges or byte shuffles).
    const double logic1 = 4 + 7 + 4 + 8 + (row == 3 ? 0 : 4 * (vbmi2 ? 1 : 2));
    const double shuffle_time = 16 / t.permq_rate + 4 / t.shufd_rate;
    issue1 += std::max((logic1 + 20) / t.ternlog_rate, shuffle_time);
    // Four states: 16 S-box and 26 linear-layer logic instructions; 12 rotated registers, each a
    // byte rotation in row 3, otherwise a word exchange and one (VBMI2) or two more.
    const double logic = 16 + 26 + (row == 3 ? 0 : 12 * (vbmi2 ? 1 : 2));
    const double shuffles = 12;
    issue4 += std::max((logic + shuffles) / t.ternlog_rate, shuffles / t.shufd_rate);
  }
  return {path / 4, issue1 / 4, issue4 / 4};
}

}  // namespace

int main(int argc, char **argv) {
  const int repetitions = argc > 1 ? std::max(9, atoi(argv[1])) : 11;
  const simd512::Avx512Level level = simd512::avx512_level();
  if (level == simd512::Avx512Level::none) {
    printf("kernel512_bench: this processor or operating system lacks AVX-512F/VL/BW/DQ (or does "
           "not save the ZMM state), so everything is skipped: the instruction probes, the "
           "single-, four- and two-state kernels with both rotations, and their comparison with "
           "the 128-bit libraries, SHA-512 and BLAKE2b-512.\n");
    return 0;
  }
  const bool vbmi2 = level >= simd512::Avx512Level::vbmi2;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);  // stay on one core

  std::vector<Subject> subjects;
  add_peer(subjects, "SHA-512 (OpenSSL)", "SHA512");
  add_peer(subjects, "BLAKE2b-512 (OpenSSL)", "BLAKE2B-512");
  add_instance<instance::fsponge768>(subjects, level);
  add_instance<instance::sponge384>(subjects, level);
  add_instance<instance::xof160>(subjects, level);

  std::vector<std::vector<unsigned char>> messages(4);
  std::mt19937_64 rng(1);
  for (auto &m : messages) {
    m.resize(kLong);
    for (auto &b : m) b = static_cast<unsigned char>(rng());
  }
  const unsigned char *const msg[4] = {messages[0].data(), messages[1].data(),
                                       messages[2].data(), messages[3].data()};
  alignas(64) unsigned char out[4 * 128], one_out[128];

  // The group hashes agree with the single-state ones (and so with the tests' reference).
  for (const Subject &s : subjects) {
    if (s.streams == 1) continue;
    const std::string single = s.name.substr(0, 9) + s.name.substr(11);  // kernel512 <rotation>
    for (const Subject &t : subjects) {
      if (t.instance != s.instance || t.name != single) continue;
      size_t digest = 64;
      for (const Instance *i : instance::all) {
        if (s.instance == i->name && i->fixed_output()) digest = i->digest;
      }
      for (const size_t len : {kShort, kLong}) {
        s.run(msg, len, out);
        for (int k = 0; k < s.streams; ++k) {
          t.run(msg + k, len, one_out);
          if (memcmp(out + 128 * k, one_out, digest) != 0) {
            fprintf(stderr, "%s %s disagrees with %s\n", s.instance.c_str(), s.name.c_str(),
                    t.name.c_str());
            return 1;
          }
        }
      }
    }
  }

  const double tsc_rate = tsc_per_ns();
  const Timings timing = time_instructions(vbmi2);

  // Every repetition measures every subject at both lengths, in an order shuffled anew each time,
  // so that a change in the machine's speed falls on all of them alike.
  std::vector<std::vector<double>> ticks(subjects.size() * 2);
  std::vector<int> order(subjects.size() * 2);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (int r = 0; r < repetitions; ++r) {
    std::shuffle(order.begin(), order.end(), rng);
    for (const int k : order) {
      Subject &s = subjects[k / 2];
      const size_t len = k % 2 ? kLong : kShort;
      const size_t bytes = len * s.streams;
      const int calls = static_cast<int>(std::max<size_t>(1, (size_t{4} << 20) / bytes));
      const uint64_t t0 = __rdtsc();
      for (int c = 0; c < calls; ++c) s.run(msg, len, out);
      ticks[k].push_back(double(__rdtsc() - t0) / (double(calls) * bytes));
    }
  }
  for (size_t k = 0; k < ticks.size(); ++k) subjects[k / 2].median[k % 2] = median(ticks[k]);
  const Subject &sha = subjects[0], &blake = subjects[1];

  printf("AVX-512 kernels, %s; TSC %.0f MHz, %.3f TSC ticks per core cycle beside zmm code "
         "(%.3f for scalar code alone); median of %d interleaved repetitions, pinned to one "
         "core\n\n",
         simd512::level_name(level), tsc_rate * 1000, timing.tsc_per_cycle,
         timing.tsc_per_scalar_cycle, repetitions);
  printf("Instruction timings (core cycles): vpternlogq %.2f (through the destination; %.2f, "
         "%.2f through the second, third operand), vpermq %.2f, vshufi64x2 %.2f, vpshufd %.2f, "
         "vpshufb %.2f, vprorvq %.2f",
         timing.ternlog, timing.ternlog_b, timing.ternlog_c, timing.permq, timing.shufi,
         timing.shufd, timing.shufb, timing.rorv);
  if (vbmi2) printf(", vpshrdvq %.2f", timing.shrdv);
  printf(" latency; per cycle: %.2f vpternlogq, %.2f vpermq, %.2f vpshufd\n\n",
         timing.ternlog_rate, timing.permq_rate, timing.shufd_rate);

  printf("%-11s %-24s %11s %7s %7s %10s %7s %7s %8s %6s %7s\n", "instance", "subject",
         "1000B TSC/B", "xSHA512", "xBLAKE2", "1MiB TSC/B", "xSHA512", "xBLAKE2", "c/round",
         "x path", "x issue");
  for (const Subject &s : subjects) {
    printf("%-11s %-24s %11.2f %7.2f %7.2f %10.2f %7.2f %7.2f", s.instance.c_str(), s.name.c_str(),
           s.median[0], sha.median[0] / s.median[0], blake.median[0] / s.median[0], s.median[1],
           sha.median[1] / s.median[1], blake.median[1] / s.median[1]);
    const Instance *inst = nullptr;
    for (const Instance *i : instance::all) {
      if (s.instance == i->name) inst = i;
    }
    if (inst != nullptr && s.name.rfind("kernel512", 0) == 0) {
      const bool v = s.name.find("vbmi2") != std::string::npos;
      const Bounds b = bounds(timing, v);
      // Core cycles per round: per state for one stream, per four-state round for four.
      const double per_round = s.median[1] * inst->rate * s.streams / inst->rounds /
                               timing.tsc_per_cycle;
      if (s.streams == 4) {
        printf(" %8.1f %6s %7.2f", per_round, "", per_round / b.issue4);
      } else if (s.streams == 2) {
        printf(" %8.1f %6s %7.2f", per_round, "", per_round / (2 * b.issue1));
      } else {
        printf(" %8.1f %6.2f %7.2f", per_round, per_round / b.path, per_round / b.issue1);
      }
    }
    printf("\n");
  }
  // The candidates against the kernels the library runs, instance by instance.
  auto median_of = [&](const std::string &instance, const std::string &name) {
    for (const Subject &s : subjects) {
      if (s.instance == instance && s.name == name) return s.median[1];
    }
    return 0.0;
  };
  for (const char *instance : {"fsponge768", "sponge384", "xof160"}) {
    if (!vbmi2) break;
    printf("%s, vbmi2-latest against vbmi2 at 1 MiB (above 1: the candidate is faster):",
           instance);
    for (const char *form : {"kernel512", "kernel512x4", "kernel512x2"}) {
      const double now = median_of(instance, std::string(form) + " vbmi2");
      const double candidate = median_of(instance, std::string(form) + " vbmi2-latest");
      if (now > 0 && candidate > 0) printf(" %s %.3f", form, now / candidate);
    }
    printf("\n");
  }
  printf("\nc/round: core cycles per round at 1 MiB (per four-state round for kernel512x4, per "
         "pair of rounds for kernel512x2). "
         "x path: against the dependency\npath of one round from the latencies above; x issue: "
         "against the issue bound of one round from the\nrates above (what binds where vector "
         "issue is narrow).\n");
  for (const bool v : {true, false}) {
    if (v && !vbmi2) continue;
    const Bounds b = bounds(timing, v);
    printf("%-7s kernel512: dependency path %.1f cycles per round, issue bound %.1f; "
           "kernel512x4: issue bound %.1f\n",
           v ? "vbmi2" : "avx512f", b.path, b.issue1, b.issue4);
  }
  // The chain of the compiled code at these latencies (the probes' nearest instructions: vpshufd
  // for plain logic, the slower of vpermq and vshufi64x2 for every cross-lane shuffle).
  const double other = std::max(timing.ternlog_b, timing.ternlog_c);
  printf("\nThe dependency chain of this program's compiled kernels at these latencies:\n"
         "  bench/kernel_chain.py %s 'hash1<.*fsponge768|::run<.*Kernel512x4<.*fsponge768' "
         "--latency ternlog=%.2f,ternlog_other=%.2f,logic=%.2f,masked_other=%.2f,cross=%.2f,"
         "cross_imm=%.2f,inlane=%.2f,shift=%.2f\n",
         argv[0], timing.ternlog, other, timing.shufd, other, std::max(timing.permq, timing.shufi),
         timing.permq, timing.shufb, vbmi2 ? timing.shrdv : timing.rorv);
  return 0;
}
