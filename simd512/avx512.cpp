// AVX-512 form: the whole state in four 512-bit registers, one row of four lanes each, the rounds
// as three-input logic, in-register permutes and VBMI2 concatenate-shifts. CryptHash alone, with
// the streaming staging: full blocks straight from the caller's buffer, only the final block
// assembled, nothing allocated. It accepts the digest lengths the reference accepts: a refused one
// returns 1 silently; for extendable output a hashbitlen of zero or less returns 0 and writes
// nothing. Built once per instance (CRYPTHASH_INSTANCE).
#include <stdint.h>

#include "../common/driver.h"
#include "../common/export.h"
#include "../common/instances.h"
#include "../include/crypthash.h"
#include "kernel512.h"

using namespace crypthash;

namespace {
using Kernel = simd512::Kernel512<kInstance, simd512::RotationVbmi2>;
}

CRYPTHASH_EXPORT int CryptHash(int hashbitlen, const unsigned char *data, uint64_t databitlen,
                               unsigned char *hashval) {
  if constexpr (kInstance.fixed_output()) {
    if (hashbitlen / 8 != kInstance.digest) return 1;
    return fixed_output<Kernel, Staging::streamed>(data, databitlen, hashval);
  } else {
    return extendable_streamed<Kernel>(data, databitlen, hashbitlen, hashval);
  }
}
