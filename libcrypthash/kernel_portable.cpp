// The portable kernel: the unrolled permutation in plain C++, for any x86-64 processor.
#include "../kernels/words64/unrolled.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(portable, crypthash::cpu::kSse2, ::crypthash::unrolled::Kernel<I>)
