// The whole state in four 512-bit registers, one row each, with variable rotations and selects (no
// VBMI2) for the rotations; four messages at once in sixteen registers for crypthash_hash_many.
#include "../simd512/kernel512.h"
#include "../simd512/kernel512x4.h"
#include "four_messages.h"
#include "kernel.h"

#if !defined(__AVX512BW__) || defined(__AVX512VBMI2__)
#error "this unit is built with AVX-512F/VL/BW/DQ and without VBMI2"
#endif

namespace {
template <const crypthash::Instance &I>
struct UnitKernel : crypthash::simd512::Kernel512<I, crypthash::simd512::RotationAvx512F> {};
template <const crypthash::Instance &I>
struct UnitKernel4 : crypthash::simd512::Kernel512x4<I, crypthash::simd512::RotationAvx512F> {};
template <const crypthash::Instance &I>
struct UnitFour : crypthash::lib::FourMessages<UnitKernel<I>, UnitKernel4<I>> {};
}  // namespace

namespace crypthash::lib {
extern const Kernel kernel_avx512f;
constexpr Kernel kernel_avx512f = with_hash4<UnitFour>(make_kernel<UnitKernel>(
    "avx512f", cpu::kAvx2 | cpu::kAvx512f | cpu::kAvx512vl | cpu::kAvx512bw | cpu::kAvx512dq));
}  // namespace crypthash::lib
