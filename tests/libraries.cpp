// The table of libraries. A new library joins every suite by one line here.
#include "harness.h"

namespace crypthash::test {

using namespace crypthash::instance;

const std::vector<LibrarySpec> &all_libraries() {
  static const std::vector<LibrarySpec> table = {
      // name             instance      form   level      accepts                 refusal exports                               needed       imports                      heap copy
      {"sponge384_ref",   &sponge384,   "ref", Isa::sse2, Accepts::digest_bytes,  true,  "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset puts", true},
      {"sponge512_ref",   &sponge512,   "ref", Isa::sse2, Accepts::digest_bytes,  true,  "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset puts", true},
      {"fsponge768_ref",  &fsponge768,  "ref", Isa::sse2, Accepts::digest_bytes,  true,  "CryptHash hash_Fsponge permutation", "libc.so.6", "calloc free memcpy memset puts", true},
      {"fsponge1024_ref", &fsponge1024, "ref", Isa::sse2, Accepts::digest_bytes,  true,  "CryptHash hash_Fsponge permutation", "libc.so.6", "calloc free memcpy memset puts", true},
      {"xof128_ref",      &xof128,      "ref", Isa::sse2, Accepts::any_length,    false, "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset puts", true},
      {"xof160_ref",      &xof160,      "ref", Isa::sse2, Accepts::any_length,    false, "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset puts", true},
      {"sponge384_opt",   &sponge384,   "opt", Isa::avx,  Accepts::digest_bytes,  true,  "CryptHash hash_sponge permutation",  "libc.so.6", "puts", false},
      {"sponge512_opt",   &sponge512,   "opt", Isa::avx,  Accepts::digest_bytes,  true,  "CryptHash hash_sponge permutation",  "libc.so.6", "puts", false},
      {"fsponge768_opt",  &fsponge768,  "opt", Isa::avx,  Accepts::digest_bytes,  true,  "CryptHash hash_Fsponge permutation", "libc.so.6", "puts", false},
      {"fsponge1024_opt", &fsponge1024, "opt", Isa::avx,  Accepts::digest_bytes,  true,  "CryptHash hash_Fsponge permutation", "libc.so.6", "puts", false},
      {"xof128_unrolled", &xof128,      "unrolled", Isa::avx2, Accepts::any_length, false, "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset", true},
      {"xof160_unrolled", &xof160,      "unrolled", Isa::avx2, Accepts::any_length, false, "CryptHash hash_sponge permutation",  "libc.so.6", "calloc free memcpy memset", true},
      {"xof160_vec",      &xof160,      "vec", Isa::avx2, Accepts::positive_length, false, "CryptHash orvo_perm",              "libc.so.6", "calloc free memcpy",             true},
      {"xof128_vec",      &xof128,      "vec", Isa::avx2, Accepts::positive_length, false, "CryptHash orvo_perm20",            "libc.so.6", "calloc free memcpy",             true},
      {"sponge384_vec",   &sponge384,   "vec", Isa::avx2, Accepts::digest_bytes,  true,  "CryptHash hash_sponge orvo_perm",    "libc.so.6", "calloc free memcpy puts",        true},
      // Self-contained: CryptHash alone, no runtime library, nothing imported.
      {"fsponge1024_fast", &fsponge1024, "fast", Isa::avx, Accepts::exact_bits, false, "CryptHash", "", "", false},
      {"fsponge768_fast",  &fsponge768,  "fast", Isa::avx, Accepts::exact_bits, false, "CryptHash", "", "", false},
      {"sponge512_fast",   &sponge512,   "fast", Isa::avx, Accepts::exact_bits, false, "CryptHash", "", "", false},
      // The speed-test programs' register-resident code at each of their levels (test-only builds).
      {"fsponge768_resident_sse2",    &fsponge768,  "resident", Isa::sse2,   Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
      {"fsponge768_resident_avx2",    &fsponge768,  "resident", Isa::avx2,   Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
      {"fsponge768_resident_avx512",  &fsponge768,  "resident", Isa::avx512, Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
      {"fsponge1024_resident_sse2",   &fsponge1024, "resident", Isa::sse2,   Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
      {"fsponge1024_resident_avx2",   &fsponge1024, "resident", Isa::avx2,   Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
      {"fsponge1024_resident_avx512", &fsponge1024, "resident", Isa::avx512, Accepts::digest_bytes, true, "CryptHash hash_Fsponge permutation", "libc.so.6", "memcpy memset puts", false},
  };
  return table;
}

}  // namespace crypthash::test
