// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "cpu.h"

#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

namespace crypthash::matrix {

using cpu::cpuid;

std::string cpu_brand() {
  // Leaf 0x80000000 gives the highest extended leaf in EAX; the brand string needs leaves up to
  // 0x80000004.
  if (cpuid(0x80000000).eax < 0x80000004) return "unknown x86-64 processor";
  // Three leaves of 16 bytes fill 48; byte 49 stays zero and ends the string.
  char brand[49] = {};
  for (unsigned i = 0; i < 3; ++i) {
    const cpu::Registers r = cpuid(0x80000002 + i);
    const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
    memcpy(brand + 16 * i, words, 16);
  }
  std::string s(brand);
  // On an all-blank name npos clears the string here, and npos + 1 = 0 keeps the next erase valid.
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

double monotonic_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

TscRate measure_tsc(int windows, double seconds) {
  std::vector<double> mhz;
  for (int i = 0; i < windows; ++i) {
    const double t0 = monotonic_seconds();
    const uint64_t c0 = tsc_now();
    double t1;
    do {
      t1 = monotonic_seconds();
    } while (t1 - t0 < seconds);
    const uint64_t c1 = tsc_now();
    mhz.push_back(double(c1 - c0) / (t1 - t0) / 1e6);
  }
  std::sort(mhz.begin(), mhz.end());
  TscRate rate;
  // The upper middle of the sorted windows, index 2 of 5; `windows` must be at least 1.
  rate.mhz = mhz[mhz.size() / 2];
  rate.invariant = cpuid(0x80000000).eax >= 0x80000007 && (cpuid(0x80000007).edx & (1u << 8));
  return rate;
}

}  // namespace crypthash::matrix
