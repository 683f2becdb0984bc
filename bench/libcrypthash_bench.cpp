// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// libcrypthash against the libraries of each instance and OpenSSL's SHA-512, in one sitting: for
// every instance and kernel, the one-shot call and init + update in 16 KiB chunks + final, at
// 64 B, 1000 B and 1 MiB, as ratios of times per message to the fastest library of the instance
// at that length and to SHA-512. A benchmark program, not a test: it prints figures and judges
// the goals, and its exit status says only whether every call succeeded.
//
//   libcrypthash_bench [--lengths=64,1000,1048576] [--min-time=SECONDS] [--lib-dir=DIR]
//   libcrypthash_bench --tree [--lengths=65536,1048576,67108864] [--min-time=SECONDS]
//   libcrypthash_bench --many [--min-time=SECONDS]
//   libcrypthash_bench --cycles [--min-time=SECONDS]
// --tree times the tree instances alone on the kernel in use, one-shot, each as a ratio to the
// extendable-output instance of its sponge and to SHA-512, the calls interleaved round by round
// so that every ratio compares times taken side by side. --many times crypthash_hash_many on
// 64 messages of 64 B, 64 of 1000 B and 4 of 1 MiB on every kernel, against a loop of one-shot
// calls on the same kernel and a loop of SHA-512, interleaved the same way. --cycles gives every
// kernel's core cycles per round of the permutation, for one 1 MiB message (one state) and for
// crypthash_hash_many on four (per state and round, where the kernel runs groups), the cycles
// counted by a chain of dependent additions (one per cycle) timed in the same rounds: the scalar
// clock, so on a processor that runs 512-bit code slower, crypthash_kernel512_bench's figures at
// the 512-bit clock are the ones for the AVX-512 kernels.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#ifdef CRYPTHASH_HAVE_OPENSSL
#include <openssl/evp.h>
#endif

#include "../platform/cpu_features.h"
#include "../platform/cpu_level.h"
#include "../product/product_table.h"
#include "../definition/instances.h"
#include "../include/libcrypthash.h"

#ifndef CRYPTHASH_LIBRARY_DIR
#error "CRYPTHASH_LIBRARY_DIR must name the directory of the built libraries"
#endif

namespace {

using namespace crypthash;


// The libcrypthash kernel that runs the code of a library's form, where one does.
const char *kernel_of_form(const char *form) {
  if (strcmp(form, "fast") == 0) return "avx";  // the same four-rounds-per-pass 128-bit kernel
  if (strcmp(form, "vec") == 0) return "avx2";  // the same layout, rotated in fewer instructions
  if (strcmp(form, "unrolled") == 0) return "portable";
  return nullptr;
}

// Seconds as a double from the monotonic clock, which setting the system time does not move, so
// the difference of two readings is never negative. Only differences mean anything.
double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Seconds of measurement per time_call, shared by its seven runs: 0.05 gives each run at least
// about 7.1 ms. Set by --min-time before anything is timed.
double g_min_time = 0.05;

// The median of seven figures, the one statistic of the benchmark programs.
double median7(std::vector<double> runs) {
  std::nth_element(runs.begin(), runs.begin() + 3, runs.end());
  return runs[3];
}

// Seven rounds in which every call is timed once in turn, for at least g_min_time / 7 each; the
// median round of each call. False if a call failed.
bool interleaved_medians(const std::vector<std::function<bool()>> &calls, std::vector<double> &mid) {
  std::vector<std::vector<double>> runs(calls.size());
  for (int round = 0; round < 7; ++round) {
    for (size_t c = 0; c < calls.size(); ++c) {
      long n = 0;
      const double start = now();
      double elapsed = 0;
      do {
        if (!calls[c]()) return false;
        ++n;
        elapsed = now() - start;
      } while (elapsed < g_min_time / 7);
      runs[c].push_back(elapsed / double(n));
    }
  }
  mid.clear();
  for (const std::vector<double> &r : runs) mid.push_back(median7(r));
  return true;
}

// Seconds per call: the median of seven runs of at least g_min_time / 7 each.
double time_call(const std::function<bool()> &call) {
  std::vector<double> mid;
  if (!call() || !interleaved_medians({call}, mid)) {
    fprintf(stderr, "libcrypthash_bench: a call failed\n");
    exit(1);
  }
  return mid[0];
}

// Only exact multiples get a larger unit: 1048576 gives "1 MiB" and 16384 "16 KiB", but 1000 and
// 1536 stay in bytes. MiB is tried first because every multiple of it is also a multiple of 1 KiB.
std::string length_name(size_t n) {
  if (n >= 1048576 && n % 1048576 == 0) return std::to_string(n / 1048576) + " MiB";
  if (n >= 1024 && n % 1024 == 0) return std::to_string(n / 1024) + " KiB";
  return std::to_string(n) + " B";
}

// The many-message rows: per instance, kernel and shape, crypthash_hash_many against a loop of
// crypthash_hash on the same kernel and a loop of SHA-512, as speeds (above 1 is faster).
int many_rows() {
  struct Shape {
    size_t count, len;
  };
  constexpr Shape kShapes[] = {{64, 64}, {64, 1000}, {4, 1048576}};
  size_t most = 0;
  for (const Shape &s : kShapes) most = std::max(most, s.count * s.len);
  std::vector<unsigned char> arena(most);
  for (size_t i = 0; i < most; ++i) arena[i] = static_cast<unsigned char>(i * 5 + (i >> 11));
  std::vector<unsigned char> outputs(64 * 128);
  printf("crypthash_hash_many as speed ratios (above 1 is faster) to a loop of crypthash_hash on "
         "the same kernel and to a loop of SHA-512; medians of 7 interleaved rounds; automatic "
         "kernel %s\n",
         crypthash_kernel());
  printf("  %-22s", "");
  for (const Shape &s : kShapes) {
    printf(" %26s", (std::to_string(s.count) + " x " + length_name(s.len)).c_str());
  }
  printf("\n");
  const std::string automatic = crypthash_kernel();
  for (const Instance *inst : instance::all) {
    const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(inst->name));
    const uint64_t outbits = inst->fixed_output() ? 8 * uint64_t(inst->digest) : 512;
    printf("%s\n", inst->name);
    for (const char *const *kernel = crypthash_kernels(); *kernel; ++kernel) {
      if (!crypthash_kernel_supported(*kernel)) continue;
      crypthash_use_kernel(*kernel);
      printf("  %-22s", (std::string(*kernel) + (automatic == *kernel ? " (automatic)" : "")).c_str());
      for (const Shape &shape : kShapes) {
        std::vector<const void *> data;
        std::vector<uint64_t> bits(shape.count, 8 * uint64_t(shape.len));
        std::vector<unsigned char *> out;
        for (size_t i = 0; i < shape.count; ++i) {
          data.push_back(arena.data() + i * shape.len);
          out.push_back(outputs.data() + i * 128);
        }
        std::vector<std::function<bool()>> calls = {
            [&] {
              return crypthash_hash_many(id, shape.count, data.data(), bits.data(), out.data(), outbits) == 0;
            },
            [&] {
              for (size_t i = 0; i < shape.count; ++i) {
                if (crypthash_hash(id, data[i], bits[i], out[i], outbits) != 0) return false;
              }
              return true;
            },
        };
#ifdef CRYPTHASH_HAVE_OPENSSL
        calls.push_back([&] {
          for (size_t i = 0; i < shape.count; ++i) {
            unsigned int n = 0;
            if (EVP_Digest(data[i], shape.len, out[i], &n, EVP_sha512(), nullptr) != 1) return false;
          }
          return true;
        });
#endif
        std::vector<double> mid;
        if (!interleaved_medians(calls, mid)) {
          fprintf(stderr, "libcrypthash_bench: a call failed\n");
          return 1;
        }
        char cell[64];
        if (mid.size() > 2) {
          snprintf(cell, sizeof cell, "%.2fx loop %.2fx SHA-512", mid[1] / mid[0], mid[2] / mid[0]);
        } else {
          snprintf(cell, sizeof cell, "%.2fx loop", mid[1] / mid[0]);
        }
        printf(" %26s", cell);
      }
      printf("\n");
    }
    crypthash_use_kernel(nullptr);
  }
  return 0;
}

// A chain of dependent additions, one core cycle each, for turning seconds into cycles; the
// empty asm keeps each addition a separate instruction on the value before.
constexpr long kChainAdds = 1L << 22;
uint64_t g_chain_sink;
bool add_chain() {
  uint64_t x = g_chain_sink;
  for (long i = 0; i < kChainAdds; i += 8) {
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
    x += 1; asm volatile("" : "+r"(x));
  }
  g_chain_sink = x;
  return true;
}

// The cycle rows: per instance, every kernel's cycles per round on one state (a 1 MiB message)
// and per state and round in crypthash_hash_many's groups (four 1 MiB messages), the rounds being
// the blocks absorbed, padding included, times the instance's rounds.
int cycle_rows() {
  constexpr size_t kLen = 1048576;
  std::vector<unsigned char> arena(4 * kLen);
  for (size_t i = 0; i < arena.size(); ++i) arena[i] = static_cast<unsigned char>(i * 3 + (i >> 12));
  unsigned char outputs[4][128];
  printf("core cycles per round of the permutation (a chain of dependent additions counts the "
         "cycles); medians of 7 interleaved rounds; automatic kernel %s\n",
         crypthash_kernel());
  printf("  %-24s %18s %26s %10s\n", "", "one state", "hash_many, per state", "gain");
  const std::string automatic = crypthash_kernel();
  for (const Instance *inst : instance::all) {
    const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(inst->name));
    const uint64_t outbits = inst->fixed_output() ? 8 * uint64_t(inst->digest) : 512;
    const double rounds = double(kLen / static_cast<size_t>(inst->rate) + 1) * inst->rounds;
    const void *data[4];
    uint64_t bits[4];
    unsigned char *out[4];
    for (int i = 0; i < 4; ++i) {
      data[i] = arena.data() + i * kLen;
      bits[i] = 8 * uint64_t{kLen};
      out[i] = outputs[i];
    }
    std::vector<std::string> kernels;
    std::vector<std::function<bool()>> calls = {add_chain};
    for (const char *const *kernel = crypthash_kernels(); *kernel; ++kernel) {
      if (!crypthash_kernel_supported(*kernel)) continue;
      const std::string name = *kernel;
      kernels.push_back(name);
      calls.push_back([&, name] {
        return crypthash_use_kernel(name.c_str()) == 0 &&
               crypthash_hash(id, data[0], bits[0], out[0], outbits) == 0;
      });
      calls.push_back([&, name] {
        return crypthash_use_kernel(name.c_str()) == 0 &&
               crypthash_hash_many(id, 4, data, bits, out, outbits) == 0;
      });
    }
    std::vector<double> mid;
    const bool ok = interleaved_medians(calls, mid);
    crypthash_use_kernel(nullptr);
    if (!ok) {
      fprintf(stderr, "libcrypthash_bench: a call failed\n");
      return 1;
    }
    const double cycles_per_second = double(kChainAdds) / mid[0];
    printf("%s (%d rounds, %d-byte blocks; the chain ran at %.2f GHz)\n", inst->name, inst->rounds,
           inst->rate, cycles_per_second / 1e9);
    for (size_t k = 0; k < kernels.size(); ++k) {
      const double one = mid[1 + 2 * k] * cycles_per_second / rounds;
      const double many = mid[2 + 2 * k] * cycles_per_second / (4 * rounds);
      printf("  %-24s %18.1f %26.1f %9.2fx\n",
             (kernels[k] + (automatic == kernels[k] ? " (automatic)" : "")).c_str(), one, many,
             one / many);
    }
  }
  return 0;
}

// The tree rows: per length, the calls interleaved round by round.
int tree_rows(const std::vector<size_t> &lengths) {
  const size_t longest = *std::max_element(lengths.begin(), lengths.end());
  std::vector<unsigned char> message(longest);
  for (size_t i = 0; i < longest; ++i) message[i] = static_cast<unsigned char>(i * 7 + (i >> 13));
  unsigned char out[64];
  struct Row {
    std::string name;
    std::function<bool(size_t)> call;
  };
  std::vector<Row> rows;
  for (const char *name : {"tree128", "xof128", "tree160", "xof160"}) {
    const crypthash_instance id = static_cast<crypthash_instance>(crypthash_instance_by_name(name));
    rows.push_back({name, [&message, &out, id](size_t len) {
                      return crypthash_hash(id, message.data(), 8 * uint64_t(len), out, 512) == 0;
                    }});
  }
#ifdef CRYPTHASH_HAVE_OPENSSL
  rows.push_back({"SHA-512", [&message, &out](size_t len) {
                    unsigned int n = 0;
                    return EVP_Digest(message.data(), len, out, &n, EVP_sha512(), nullptr) == 1;
                  }});
#endif
  printf("tree instances one-shot on kernel %s, 512-bit output; times per message, median of 7 "
         "interleaved rounds\n",
         crypthash_kernel());
  printf("  %-10s", "");
  for (size_t len : lengths) printf(" %30s", length_name(len).c_str());
  printf("\n");
  std::vector<std::vector<double>> mid(rows.size(), std::vector<double>(lengths.size()));
  for (size_t k = 0; k < lengths.size(); ++k) {
    std::vector<std::function<bool()>> calls;
    for (const Row &row : rows) calls.push_back([&row, len = lengths[k]] { return row.call(len); });
    std::vector<double> at_length;
    if (!interleaved_medians(calls, at_length)) {
      fprintf(stderr, "libcrypthash_bench: a call failed\n");
      return 1;
    }
    for (size_t r = 0; r < rows.size(); ++r) mid[r][k] = at_length[r];
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    printf("  %-10s", rows[r].name.c_str());
    for (size_t k = 0; k < lengths.size(); ++k) {
      char cell[96];
      const double gbs = double(lengths[k]) / mid[r][k] / 1e9;
      const bool tree = r == 0 || r == 2;
      if (tree && rows.size() > 4) {
        snprintf(cell, sizeof cell, "%.2f GB/s %.3f xof %.2f sha", gbs, mid[r][k] / mid[r + 1][k],
                 mid[r][k] / mid[4][k]);
      } else if (tree) {
        snprintf(cell, sizeof cell, "%.2f GB/s %.3f xof", gbs, mid[r][k] / mid[r + 1][k]);
      } else if (rows.size() > 4 && r != 4) {
        snprintf(cell, sizeof cell, "%.2f GB/s %.2f sha", gbs, mid[r][k] / mid[4][k]);
      } else {
        snprintf(cell, sizeof cell, "%.2f GB/s", gbs);
      }
      printf(" %30s", cell);
    }
    printf("\n");
  }
  printf("  (ratios of times: below 1 the tree is faster)\n");
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<size_t> lengths = {64, 1000, 1048576};
  std::string lib_dir = CRYPTHASH_LIBRARY_DIR;
  bool tree = false, many = false, cycles = false, lengths_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--tree") {
      tree = true;
    } else if (arg == "--many") {
      many = true;
    } else if (arg == "--cycles") {
      cycles = true;
    } else if (arg.rfind("--lengths=", 0) == 0) {
      lengths_given = true;
      lengths.clear();
      for (const char *p = argv[i] + 10; *p;) {
        char *end;
        lengths.push_back(strtoull(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    } else if (arg.rfind("--min-time=", 0) == 0) {
      g_min_time = atof(argv[i] + 11);
    } else if (arg.rfind("--lib-dir=", 0) == 0) {
      lib_dir = argv[i] + 10;
    } else {
      fprintf(stderr, "usage: %s [--tree | --many | --cycles] [--lengths=N,...] [--min-time=SECONDS] [--lib-dir=DIR]\n",
              argv[0]);
      return 2;
    }
  }
  if (lengths.empty()) lengths = {64};
  if (many) return many_rows();
  if (cycles) return cycle_rows();
  if (tree) return tree_rows(lengths_given ? lengths : std::vector<size_t>{65536, 1048576, 67108864});
  const size_t longest = *std::max_element(lengths.begin(), lengths.end());
  std::vector<unsigned char> message(longest);
  for (size_t i = 0; i < longest; ++i) message[i] = static_cast<unsigned char>(i);
  unsigned char out[256];
  constexpr size_t kChunk = 16384;

  printf("libcrypthash %s, automatic kernel %s; times per message as ratios (lower is faster)\n",
         crypthash_version(), crypthash_kernel());

#ifdef CRYPTHASH_HAVE_OPENSSL
  const EVP_MD *sha512 = EVP_sha512();
  std::vector<double> sha512_time;
  for (size_t len : lengths) {
    sha512_time.push_back(time_call([&] {
      unsigned int n = 0;
      return EVP_Digest(message.data(), len, out, &n, sha512, nullptr) == 1;
    }));
  }
#endif

  struct Goal {
    std::string what;
    double ratio, limit;
  };
  std::vector<Goal> goals;

  for (const Instance *inst : instance::all) {
    const int id = crypthash_instance_by_name(inst->name);
    const uint64_t outbits = inst->fixed_output() ? 8 * uint64_t(inst->digest) : 512;
    printf("\n%s\n", inst->name);

    // The instance's libraries this machine runs, one-shot.
    struct Lib {
      std::string name;
      const char *form;
      std::vector<double> time;
    };
    std::vector<Lib> libs;
    for (const product::Library &l : product::libraries) {
      if (l.instance != inst || strcmp(l.form, "ref") == 0) continue;
      if (!cpu::runs_here(l.level)) {
        printf("  lib%s skipped: this processor lacks %s\n", l.name, cpu::level_title(l.level));
        continue;
      }
      const std::string path = lib_dir + "/lib" + l.name + ".so";
      void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      auto hash = handle ? reinterpret_cast<int (*)(int, const unsigned char *, uint64_t, unsigned char *)>(
                               dlsym(handle, "CryptHash"))
                         : nullptr;
      if (hash == nullptr) {
        fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
      }
      Lib lib{std::string("lib") + l.name, l.form, {}};
      for (size_t len : lengths) {
        lib.time.push_back(time_call([&] { return hash(int(outbits), message.data(), 8 * uint64_t(len), out) == 0; }));
      }
      libs.push_back(lib);
    }
    if (libs.empty()) continue;

    printf("  %-28s", "");
    for (size_t len : lengths) printf(" %21s", length_name(len).c_str());
    printf("\n  %-28s", "fastest library (ns)");
    std::vector<const Lib *> fastest;
    for (size_t k = 0; k < lengths.size(); ++k) {
      const Lib *best = &libs[0];
      for (const Lib &l : libs) if (l.time[k] < best->time[k]) best = &l;
      fastest.push_back(best);
      char cell[64];
      snprintf(cell, sizeof cell, "%s %.0f", best->name.c_str() + 3, best->time[k] * 1e9);
      printf(" %21s", cell);
    }
#ifdef CRYPTHASH_HAVE_OPENSSL
    printf("\n  %-28s", "fastest library / SHA-512");
    for (size_t k = 0; k < lengths.size(); ++k) printf(" %21.2f", fastest[k]->time[k] / sha512_time[k]);
#endif
    printf("\n");

    for (const char *const *kernel = crypthash_kernels(); *kernel; ++kernel) {
      if (!crypthash_kernel_supported(*kernel)) {
        printf("  kernel %s skipped: this machine cannot run it\n", *kernel);
        continue;
      }
      crypthash_use_kernel(*kernel);
      std::vector<double> one_shot, update;
      for (size_t len : lengths) {
        one_shot.push_back(time_call([&] {
          return crypthash_hash(crypthash_instance(id), message.data(), 8 * uint64_t(len), out, outbits) == 0;
        }));
        update.push_back(time_call([&] {
          crypthash_hasher h;
          crypthash_init(&h, crypthash_instance(id));
          for (size_t at = 0; at < len; at += kChunk) {
            crypthash_update(&h, message.data() + at, std::min(kChunk, len - at));
          }
          return (inst->fixed_output() ? crypthash_final(&h, out, inst->digest)
                                       : crypthash_squeeze(&h, out, 64)) == 0;
        }));
      }
      for (int mode = 0; mode < 2; ++mode) {
        const std::vector<double> &t = mode == 0 ? one_shot : update;
        char label[64];
        snprintf(label, sizeof label, "%s %s", *kernel, mode == 0 ? "one-shot" : "update 16 KiB");
        printf("  %-28s", label);
        for (size_t k = 0; k < lengths.size(); ++k) {
          char cell[64];
#ifdef CRYPTHASH_HAVE_OPENSSL
          snprintf(cell, sizeof cell, "%.3f lib  %.2f sha", t[k] / fastest[k]->time[k], t[k] / sha512_time[k]);
#else
          snprintf(cell, sizeof cell, "%.3f lib", t[k] / fastest[k]->time[k]);
#endif
          printf(" %21s", cell);
        }
        printf("\n");
      }
      // The goals, against the fastest library where this kernel runs its code.
      for (size_t k = 0; k < lengths.size(); ++k) {
        const char *same = kernel_of_form(fastest[k]->form);
        if (same == nullptr || strcmp(same, *kernel) != 0) continue;
        goals.push_back({std::string(inst->name) + " " + length_name(lengths[k]) + ": update 16 KiB on " +
                             *kernel + " / " + fastest[k]->name + " one-shot",
                         update[k] / fastest[k]->time[k], 1.05});
        if (lengths[k] == 64) {
          goals.push_back({std::string(inst->name) + " 64 B: one-shot on " + *kernel + " / " +
                               fastest[k]->name, one_shot[k] / fastest[k]->time[k], 1.0});
        }
      }
    }
    crypthash_use_kernel(nullptr);
    // The goal at 64 B for the automatic choice as well.
    for (size_t k = 0; k < lengths.size(); ++k) {
      if (lengths[k] != 64) continue;
      const double t = time_call([&] {
        return crypthash_hash(crypthash_instance(id), message.data(), 8 * 64, out, outbits) == 0;
      });
      goals.push_back({std::string(inst->name) + " 64 B: one-shot, automatic (" + crypthash_kernel() +
                           ") / " + fastest[k]->name, t / fastest[k]->time[k], 1.0});
    }
  }

  printf("\nGoals (ratio of times, at most the limit):\n");
  for (const Goal &g : goals) {
    printf("  %-78s %.3f  (limit %.2f) %s\n", g.what.c_str(), g.ratio, g.limit,
           g.ratio <= g.limit ? "met" : "MISSED");
  }
  return 0;
}
