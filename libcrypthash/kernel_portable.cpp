// The portable kernel: the unrolled permutation in plain C++ without intrinsics, for any processor
// (on x86-64 it needs only SSE2, which the baseline build flags give every unit).
#include "../kernels/words64/portable.h"
#include "kernel.h"

#if defined(__x86_64__) || defined(__i386__)
CRYPTHASH_DEFINE_KERNEL(portable, crypthash::cpu::kSse2, ::crypthash::portable::Kernel<I>)
#else
CRYPTHASH_DEFINE_KERNEL(portable, 0, ::crypthash::portable::Kernel<I>)
#endif
