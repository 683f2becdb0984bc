// The sixteen lanes in sixteen NEON registers, four rounds per pass, with the logic every ARMv8-A
// core has.
#include "../kernels/neon/neon_lanes.h"
#include "kernel.h"

CRYPTHASH_DEFINE_KERNEL(neon, ::crypthash::neon::KernelNeon<I>)
