// The one processor probe of the project, one header per architecture: on x86-64 CPUID and
// XGETBV (cpu_features_x86.h), on aarch64 the kernel's hardware capabilities
// (cpu_features_aarch64.h), on WebAssembly what the unit was compiled with
// (cpu_features_wasm.h). Each defines, in crypthash::cpu, the FeatureBit bits that code can
// need, ProbeWords (what the probe reads), read_words(), parse(), usable() and runs(needs, usable).
//
// Header-only, plain functions on plain data, nothing from the C++ runtime library, so that the
// streaming library shares it with the tool, the tests, the fuzzer, the matrix and the scripts
// (through platform/cpu_level.h, which names the levels the libraries are built for).
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include "cpu_features_x86.h"
#elif defined(__aarch64__)
#include "cpu_features_aarch64.h"
#elif defined(__wasm__)
#include "cpu_features_wasm.h"
#else
#error "no processor probe for this architecture (platform/cpu_features_*.h)"
#endif
