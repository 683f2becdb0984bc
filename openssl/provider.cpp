// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// The crypthash provider for OpenSSL 3: the family's digests and an HMAC of its own, over
// libcrypthash (linked in statically). OSSL_provider_init is its only export. The tree instances
// are extendable-output digests too (with an empty customization string), and no MAC's digest.
//
// Much of OpenSSL and CPython (HMAC, signing, the KDFs, hashlib) keeps a digest in a buffer of
// EVP_MAX_MD_SIZE (64) bytes, which a 96- or 128-byte digest overruns: fsponge768 and fsponge1024
// are offered only when the provider's configuration section says `long_digests = yes`.
#include <string.h>

#include <array>
#include <iterator>

#include <openssl/core.h>
#include <openssl/core_dispatch.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "../include/libcrypthash.h"

namespace {

// The property definition attached to each algorithm below. A fetch with the query
// "provider=crypthash" selects these implementations by it.
const char kProperties[] = "provider=crypthash";

// Allocated in OSSL_provider_init, handed back by OpenSSL as provctx on later calls and freed in
// provider_teardown. long_digests is set once, before any query, and stays fixed for the life of
// the provider.
struct ProviderContext {
  const OSSL_CORE_HANDLE *handle;
  bool long_digests;
};

// The instance of that name in any case, as OpenSSL fetches names, or -1.
int instance_named(const char *name) { return crypthash_instance_by_name(name); }

bool fixed_output(int instance) { return crypthash_extendable(static_cast<crypthash_instance>(instance)) == 0; }

bool is_tree(int instance) { return crypthash_tree_chunk_size(static_cast<crypthash_instance>(instance)) != 0; }

// The output of a final when no xoflen is set: the digest, or the library's default length of
// extendable output.
size_t default_output(int instance) {
  return crypthash_default_output_size(static_cast<crypthash_instance>(instance));
}

// ---- Digests ------------------------------------------------------------------------------------

struct DigestContext {
  union {
    crypthash_hasher h;       // a sponge instance
    crypthash_tree_hasher t;  // a tree instance
  };
  int instance;
  size_t xoflen;  // extendable output: bytes a final writes
  bool finished;  // a final was taken: only a new init may follow
};

// Starts the hash of the context's instance from the empty message.
int start(DigestContext *c) {
  const crypthash_instance i = static_cast<crypthash_instance>(c->instance);
  return is_tree(c->instance) ? crypthash_tree_init(&c->t, i, nullptr, 0) : crypthash_init(&c->h, i);
}

void *digest_new(int instance) {
  DigestContext *c = static_cast<DigestContext *>(OPENSSL_zalloc(sizeof(DigestContext)));
  if (c == nullptr) return nullptr;
  c->instance = instance;
  c->xoflen = default_output(instance);
  if (start(c) != CRYPTHASH_OK) {
    OPENSSL_clear_free(c, sizeof *c);
    return nullptr;
  }
  return c;
}

template <crypthash_instance I>
void *digest_newctx(void *) {
  return digest_new(I);
}

// Clears the whole context before freeing it, since the hash state depends on the message.
// OPENSSL_clear_free accepts null.
void digest_freectx(void *ctx) { OPENSSL_clear_free(ctx, sizeof(DigestContext)); }

// A flat copy of the state, instance and xoflen, so that original and copy can absorb different
// data from here on and finish separately.
void *digest_dupctx(void *ctx) {
  DigestContext *c = static_cast<DigestContext *>(OPENSSL_malloc(sizeof(DigestContext)));
  if (c != nullptr) memcpy(c, ctx, sizeof *c);
  return c;
}

// xoflen: settable on the extendable-output instances, refused on the fixed ones. A 0 is taken
// here because EVP_DigestFinalXOF passes its length through this call just before the final; it
// holds only for a final into a buffer of 0 bytes (digest_final), and init refuses it.
int digest_set_ctx_params(void *ctx, const OSSL_PARAM params[]) {
  DigestContext *c = static_cast<DigestContext *>(ctx);
  if (params == nullptr) return 1;
  const OSSL_PARAM *p = OSSL_PARAM_locate_const(params, OSSL_DIGEST_PARAM_XOFLEN);
  if (p == nullptr) return 1;
  size_t n;
  if (fixed_output(c->instance) || !OSSL_PARAM_get_size_t(p, &n)) return 0;
  c->xoflen = n;
  return 1;
}

int digest_get_ctx_params(void *ctx, OSSL_PARAM params[]) {
  const DigestContext *c = static_cast<const DigestContext *>(ctx);
  OSSL_PARAM *p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_XOFLEN);
  // Asking a fixed-output digest for xoflen is an error, not a silent skip; a request without
  // xoflen succeeds on every instance.
  if (p != nullptr && (fixed_output(c->instance) || !OSSL_PARAM_set_size_t(p, c->xoflen))) return 0;
  return 1;
}

int digest_init(void *ctx, const OSSL_PARAM params[]) {
  DigestContext *c = static_cast<DigestContext *>(ctx);
  if (start(c) != CRYPTHASH_OK) return 0;
  c->xoflen = default_output(c->instance);
  c->finished = false;
  return digest_set_ctx_params(ctx, params) && c->xoflen != 0;
}

int digest_update(void *ctx, const unsigned char *in, size_t n) {
  DigestContext *c = static_cast<DigestContext *>(ctx);
  const int e = is_tree(c->instance) ? crypthash_tree_update(&c->t, in, n) : crypthash_update(&c->h, in, n);
  return e == CRYPTHASH_OK;
}

// Writes the digest, or xoflen bytes of output, once per init; never more than outsz bytes: a
// longer output is refused. An xoflen of 0 is the length of EVP_DigestFinalXOF(ctx, out, 0),
// which passes outsz 0 as well; any other final after it (EVP_DigestFinal_ex) is refused.
int digest_final(void *ctx, unsigned char *out, size_t *outl, size_t outsz) {
  DigestContext *c = static_cast<DigestContext *>(ctx);
  const size_t digest = crypthash_digest_size(static_cast<crypthash_instance>(c->instance));
  const size_t n = digest != 0 ? digest : c->xoflen;
  if (c->finished || outsz < n || (n == 0 && outsz != 0) || (out == nullptr && n != 0)) return 0;
  const int e = digest != 0          ? crypthash_final(&c->h, out, n)
                : is_tree(c->instance) ? crypthash_tree_squeeze(&c->t, out, n)
                                       : crypthash_squeeze(&c->h, out, n);
  if (e != CRYPTHASH_OK) return 0;
  c->finished = true;
  *outl = n;
  return 1;
}

template <crypthash_instance I>
int digest_get_params(OSSL_PARAM params[]) {
  const size_t digest = crypthash_digest_size(I);
  OSSL_PARAM *p;
  if ((p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_BLOCK_SIZE)) != nullptr &&
      !OSSL_PARAM_set_size_t(p, crypthash_block_size(I))) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_SIZE)) != nullptr &&
      !OSSL_PARAM_set_size_t(p, default_output(I))) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_XOF)) != nullptr && !OSSL_PARAM_set_int(p, digest == 0)) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_DIGEST_PARAM_ALGID_ABSENT)) != nullptr && !OSSL_PARAM_set_int(p, 1)) {
    return 0;
  }
  return 1;
}

// The descriptors only announce names and types, hence the null data pointers. Keep the list in
// step with what digest_get_params answers.
const OSSL_PARAM kDigestParams[] = {
    OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_BLOCK_SIZE, nullptr), OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_SIZE, nullptr),
    OSSL_PARAM_int(OSSL_DIGEST_PARAM_XOF, nullptr), OSSL_PARAM_int(OSSL_DIGEST_PARAM_ALGID_ABSENT, nullptr),
    OSSL_PARAM_END};
const OSSL_PARAM kXofLength[] = {OSSL_PARAM_size_t(OSSL_DIGEST_PARAM_XOFLEN, nullptr), OSSL_PARAM_END};
const OSSL_PARAM kNone[] = {OSSL_PARAM_END};

const OSSL_PARAM *digest_gettable_params(void *) { return kDigestParams; }

// Serves as both the settable and the gettable list, since xoflen is the only context parameter.
// Fixed-output instances announce an empty list, in line with the refusals in the set and get
// functions.
template <crypthash_instance I>
const OSSL_PARAM *digest_ctx_params(void *, void *) {
  return crypthash_digest_size(I) != 0 ? kNone : kXofLength;
}

// OpenSSL's dispatch tables hold every function as a plain function pointer.
template <class F>
void (*fn(F f))(void) {
  // OpenSSL casts each pointer back to the type that belongs to its function id before calling it.
  // The cast here hides a wrong signature from the compiler, so every function must match its
  // OSSL_FUNC_ prototype exactly.
  return reinterpret_cast<void (*)(void)>(f);
}

template <crypthash_instance I>
const OSSL_DISPATCH kDigestFunctions[] = {
    {OSSL_FUNC_DIGEST_NEWCTX, fn(&digest_newctx<I>)},
    {OSSL_FUNC_DIGEST_FREECTX, fn(&digest_freectx)},
    {OSSL_FUNC_DIGEST_DUPCTX, fn(&digest_dupctx)},
    {OSSL_FUNC_DIGEST_INIT, fn(&digest_init)},
    {OSSL_FUNC_DIGEST_UPDATE, fn(&digest_update)},
    {OSSL_FUNC_DIGEST_FINAL, fn(&digest_final)},
    {OSSL_FUNC_DIGEST_GET_PARAMS, fn(&digest_get_params<I>)},
    {OSSL_FUNC_DIGEST_GETTABLE_PARAMS, fn(&digest_gettable_params)},
    {OSSL_FUNC_DIGEST_SET_CTX_PARAMS, fn(&digest_set_ctx_params)},
    {OSSL_FUNC_DIGEST_SETTABLE_CTX_PARAMS, fn(&digest_ctx_params<I>)},
    {OSSL_FUNC_DIGEST_GET_CTX_PARAMS, fn(&digest_get_ctx_params)},
    {OSSL_FUNC_DIGEST_GETTABLE_CTX_PARAMS, fn(&digest_ctx_params<I>)},
    {0, nullptr}};

// Every instance of the list as an algorithm, described by its line.
#define CRYPTHASH_WHAT_plain(digest) "plain sponge, " #digest "-byte digest"
#define CRYPTHASH_WHAT_feed_forward(digest) "feed-forward sponge, " #digest "-byte digest"
#define CRYPTHASH_WHAT_extendable(digest) "extendable output"
struct DigestEntry {
  int digest;  // 0 for extendable output
  OSSL_ALGORITHM algorithm;
};
#define CRYPTHASH_DIGEST_ENTRY_(name, ENUM, Type, mode, rate, digest, rounds) \
  {digest, {#name, kProperties, kDigestFunctions<CRYPTHASH_##ENUM>, "crypthash " #name ", " CRYPTHASH_WHAT_##mode(digest)}},
#define CRYPTHASH_TREE_ENTRY_(name, ENUM, Type, sponge) \
  {0, {#name, kProperties, kDigestFunctions<CRYPTHASH_##ENUM>, "crypthash " #name ", tree over " #sponge ", extendable output"}},
constexpr DigestEntry kDigestEntries[] = {CRYPTHASH_INSTANCE_LIST(CRYPTHASH_DIGEST_ENTRY_)
                                              CRYPTHASH_TREE_LIST(CRYPTHASH_TREE_ENTRY_)};
#undef CRYPTHASH_TREE_ENTRY_
#undef CRYPTHASH_DIGEST_ENTRY_

// The algorithms, ended by an empty one: every instance, or (short_only) those whose output fits
// in EVP_MAX_MD_SIZE bytes.
constexpr std::array<OSSL_ALGORITHM, std::size(kDigestEntries) + 1> digest_table(bool short_only) {
  std::array<OSSL_ALGORITHM, std::size(kDigestEntries) + 1> table{};
  size_t n = 0;
  for (const DigestEntry &e : kDigestEntries) {
    if (!short_only || e.digest <= EVP_MAX_MD_SIZE) table[n++] = e.algorithm;
  }
  return table;
}

// The digests of at most EVP_MAX_MD_SIZE bytes; with long_digests, the longer ones as well.
constexpr auto kShortDigestList = digest_table(true);
constexpr auto kAllDigests = digest_table(false);

// ---- The MAC: HMAC as libcrypthash defines it, on the fixed-output instances -------------------

struct MacContext {
  int instance;  // -1 until a digest is set
  // Owned by the context. Null means that no key was given yet, while an empty key is a non-null
  // pointer with keylen 0.
  unsigned char *key;
  size_t keylen;
  // True only between a successful mac_start and the final; update and final refuse to work
  // otherwise.
  bool started;
  crypthash_hmac_hasher m;
};

void *mac_newctx(void *) {
  // Zeroed memory already means no key and not started, but 0 does not mean "no digest" to the
  // checks below, which test for a negative instance.
  MacContext *c = static_cast<MacContext *>(OPENSSL_zalloc(sizeof(MacContext)));
  if (c != nullptr) c->instance = -1;
  return c;
}

void mac_freectx(void *ctx) {
  MacContext *c = static_cast<MacContext *>(ctx);
  if (c == nullptr) return;
  // The key goes first, because its pointer and length are stored in the context that the next
  // line clears.
  OPENSSL_clear_free(c->key, c->keylen);
  OPENSSL_clear_free(c, sizeof *c);
}

void *mac_dupctx(void *ctx) {
  const MacContext *from = static_cast<const MacContext *>(ctx);
  MacContext *c = static_cast<MacContext *>(OPENSSL_malloc(sizeof(MacContext)));
  if (c == nullptr) return nullptr;
  // Copies the running MAC as well, so a copy taken mid-message continues from the same point. For
  // a moment both contexts hold the same key pointer; the copy needs its own buffer, or freeing
  // both would free the key twice.
  memcpy(c, from, sizeof *c);
  if (from->key != nullptr) {
    c->key = static_cast<unsigned char *>(OPENSSL_memdup(from->key, from->keylen > 0 ? from->keylen : 1));
    if (c->key == nullptr) {
      // c->key is null here, so only the structure has to be released and the source keeps its
      // key.
      OPENSSL_clear_free(c, sizeof *c);
      return nullptr;
    }
  }
  return c;
}

int mac_set_key(MacContext *c, const void *key, size_t keylen) {
  // OPENSSL_malloc returns null for a size of 0, so an empty key gets one byte. That keeps it
  // apart from both a failed allocation and a missing key, and keylen still records 0.
  unsigned char *copy = static_cast<unsigned char *>(OPENSSL_malloc(keylen > 0 ? keylen : 1));
  if (copy == nullptr) return 0;
  if (keylen > 0) memcpy(copy, key, keylen);
  // The old key is cleared only once the new copy exists: a failed allocation leaves the context
  // with its former key, and the caller may even pass bytes that lie in the old buffer.
  OPENSSL_clear_free(c->key, c->keylen);
  c->key = copy;
  c->keylen = keylen;
  return 1;
}

// Begins the MAC once both the digest and the key are known.
int mac_start(MacContext *c) {
  // Cleared first, so that neither a missing part nor a failed init leaves an earlier MAC running.
  c->started = false;
  // A digest or key still to come is not an error, because the two may arrive in separate calls.
  // Callers that need a running MAC must check started as well, as mac_init does.
  if (c->instance < 0 || c->key == nullptr) return 1;
  if (crypthash_hmac_init(&c->m, static_cast<crypthash_instance>(c->instance), c->key, c->keylen) != CRYPTHASH_OK) {
    return 0;
  }
  c->started = true;
  return 1;
}

int mac_set_ctx_params(void *ctx, const OSSL_PARAM params[]) {
  MacContext *c = static_cast<MacContext *>(ctx);
  if (params == nullptr) return 1;
  bool changed = false;
  const OSSL_PARAM *p;
  if ((p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_DIGEST)) != nullptr) {
    const char *name;
    if (!OSSL_PARAM_get_utf8_string_ptr(p, &name)) return 0;
    const int instance = instance_named(name);
    if (instance < 0 || !fixed_output(instance)) return 0;
    c->instance = instance;
    changed = true;
  }
  if ((p = OSSL_PARAM_locate_const(params, OSSL_MAC_PARAM_KEY)) != nullptr) {
    const void *key;
    size_t keylen;
    if (!OSSL_PARAM_get_octet_string_ptr(p, &key, &keylen) || !mac_set_key(c, key, keylen)) return 0;
    changed = true;
  }
  return changed ? mac_start(c) : 1;
}

int mac_get_ctx_params(void *ctx, OSSL_PARAM params[]) {
  const MacContext *c = static_cast<const MacContext *>(ctx);
  const crypthash_instance instance = static_cast<crypthash_instance>(c->instance);
  OSSL_PARAM *p;
  // Before a digest is chosen both sizes are reported as 0 rather than as an error. With
  // fsponge1024 the MAC size is 128.
  if ((p = OSSL_PARAM_locate(params, OSSL_MAC_PARAM_SIZE)) != nullptr &&
      !OSSL_PARAM_set_size_t(p, c->instance < 0 ? 0 : crypthash_digest_size(instance))) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_MAC_PARAM_BLOCK_SIZE)) != nullptr &&
      !OSSL_PARAM_set_size_t(p, c->instance < 0 ? 0 : crypthash_block_size(instance))) {
    return 0;
  }
  return 1;
}

// A key given here replaces the one before; without one, the last key is used again.
int mac_init(void *ctx, const unsigned char *key, size_t keylen, const OSSL_PARAM params[]) {
  MacContext *c = static_cast<MacContext *>(ctx);
  // Parameters come before the key argument, so if both carry a key, the argument wins.
  if (!mac_set_ctx_params(ctx, params)) return 0;
  if (key != nullptr && !mac_set_key(c, key, keylen)) return 0;
  // Starts afresh even when neither key nor digest changed, which is how the last key is used for
  // a new message. Without a digest or a key mac_start returns 1 but leaves started false, and the
  // init fails here.
  return mac_start(c) && c->started;
}

int mac_update(void *ctx, const unsigned char *in, size_t n) {
  MacContext *c = static_cast<MacContext *>(ctx);
  return c->started && crypthash_hmac_update(&c->m, in, n) == CRYPTHASH_OK;
}

int mac_final(void *ctx, unsigned char *out, size_t *outl, size_t outsize) {
  MacContext *c = static_cast<MacContext *>(ctx);
  if (!c->started) return 0;
  const size_t n = crypthash_digest_size(static_cast<crypthash_instance>(c->instance));
  // Checked before the MAC is finished, so a caller whose buffer was too short can call again with
  // a larger one: for fsponge1024, 127 bytes are refused and 128 then succeed.
  if (out == nullptr || outsize < n) return 0;
  if (crypthash_hmac_final(&c->m, out, n) != CRYPTHASH_OK) return 0;
  // The MAC is used up, but digest and key stay for the next mac_init. Until then update and final
  // return 0.
  c->started = false;
  *outl = n;
  return 1;
}

const OSSL_PARAM kMacGettable[] = {OSSL_PARAM_size_t(OSSL_MAC_PARAM_SIZE, nullptr),
                                   OSSL_PARAM_size_t(OSSL_MAC_PARAM_BLOCK_SIZE, nullptr), OSSL_PARAM_END};
const OSSL_PARAM kMacSettable[] = {OSSL_PARAM_utf8_string(OSSL_MAC_PARAM_DIGEST, nullptr, 0),
                                   OSSL_PARAM_octet_string(OSSL_MAC_PARAM_KEY, nullptr, 0), OSSL_PARAM_END};
const OSSL_PARAM *mac_gettable_ctx_params(void *, void *) { return kMacGettable; }
const OSSL_PARAM *mac_settable_ctx_params(void *, void *) { return kMacSettable; }

const OSSL_DISPATCH kMacFunctions[] = {
    {OSSL_FUNC_MAC_NEWCTX, fn(&mac_newctx)},
    {OSSL_FUNC_MAC_DUPCTX, fn(&mac_dupctx)},
    {OSSL_FUNC_MAC_FREECTX, fn(&mac_freectx)},
    {OSSL_FUNC_MAC_INIT, fn(&mac_init)},
    {OSSL_FUNC_MAC_UPDATE, fn(&mac_update)},
    {OSSL_FUNC_MAC_FINAL, fn(&mac_final)},
    {OSSL_FUNC_MAC_GETTABLE_CTX_PARAMS, fn(&mac_gettable_ctx_params)},
    {OSSL_FUNC_MAC_GET_CTX_PARAMS, fn(&mac_get_ctx_params)},
    {OSSL_FUNC_MAC_SETTABLE_CTX_PARAMS, fn(&mac_settable_ctx_params)},
    {OSSL_FUNC_MAC_SET_CTX_PARAMS, fn(&mac_set_ctx_params)},
    {0, nullptr}};

// The names of the fixed-output instances, each after a space.
#define CRYPTHASH_KEYED_plain(name) " " #name
#define CRYPTHASH_KEYED_feed_forward(name) " " #name
#define CRYPTHASH_KEYED_extendable(name)
#define CRYPTHASH_KEYED_NAME_(name, ENUM, Type, mode, rate, digest, rounds) CRYPTHASH_KEYED_##mode(name)
const OSSL_ALGORITHM kMacs[] = {
    {"CRYPTHASH-HMAC", kProperties, kMacFunctions, "HMAC over" CRYPTHASH_INSTANCE_LIST(CRYPTHASH_KEYED_NAME_)},
    {nullptr, nullptr, nullptr, nullptr}};

// ---- The provider -------------------------------------------------------------------------------

const OSSL_ALGORITHM *query_operation(void *provctx, int operation, int *no_cache) {
  *no_cache = 0;
  switch (operation) {
    case OSSL_OP_DIGEST:
      return static_cast<ProviderContext *>(provctx)->long_digests ? kAllDigests.data() : kShortDigestList.data();
    case OSSL_OP_MAC: return kMacs;
  }
  return nullptr;
}

const OSSL_PARAM kProviderParams[] = {OSSL_PARAM_utf8_ptr(OSSL_PROV_PARAM_NAME, nullptr, 0),
                                      OSSL_PARAM_utf8_ptr(OSSL_PROV_PARAM_VERSION, nullptr, 0),
                                      OSSL_PARAM_int(OSSL_PROV_PARAM_STATUS, nullptr), OSSL_PARAM_END};

const OSSL_PARAM *provider_gettable_params(void *) { return kProviderParams; }

// OSSL_PARAM_set_utf8_ptr hands out the pointer rather than a copy of the text, so the strings
// returned here must outlive the call.
int provider_get_params(void *, OSSL_PARAM params[]) {
  OSSL_PARAM *p;
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_NAME)) != nullptr &&
      !OSSL_PARAM_set_utf8_ptr(p, "crypthash provider")) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_VERSION)) != nullptr &&
      !OSSL_PARAM_set_utf8_ptr(p, crypthash_version())) {
    return 0;
  }
  if ((p = OSSL_PARAM_locate(params, OSSL_PROV_PARAM_STATUS)) != nullptr && !OSSL_PARAM_set_int(p, 1)) return 0;
  return 1;
}

void provider_teardown(void *provctx) { OPENSSL_free(provctx); }

const OSSL_DISPATCH kProviderFunctions[] = {
    {OSSL_FUNC_PROVIDER_TEARDOWN, fn(&provider_teardown)},
    {OSSL_FUNC_PROVIDER_GETTABLE_PARAMS, fn(&provider_gettable_params)},
    {OSSL_FUNC_PROVIDER_GET_PARAMS, fn(&provider_get_params)},
    {OSSL_FUNC_PROVIDER_QUERY_OPERATION, fn(&query_operation)},
    {0, nullptr}};

// A yes of the configuration: yes, on, true or 1, in any case.
bool says_yes(const char *value) {
  // Null is the normal case of a configuration without the setting, and counts as no.
  if (value == nullptr) return false;
  static const char *const kYes[] = {"yes", "on", "true", "1"};
  for (const char *yes : kYes) {
    if (OPENSSL_strcasecmp(value, yes) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int OSSL_provider_init(const OSSL_CORE_HANDLE *handle,
                                                                        const OSSL_DISPATCH *in,
                                                                        const OSSL_DISPATCH **out,
                                                                        void **provctx) {
  OSSL_FUNC_core_get_params_fn *core_get_params = nullptr;
  // The core's table ends with function id 0. Ids not needed here are passed over.
  for (; in->function_id != 0; ++in) {
    if (in->function_id == OSSL_FUNC_CORE_GET_PARAMS) core_get_params = OSSL_FUNC_core_get_params(in);
  }
  // Zeroed, so long_digests stays false when the core offers no parameter function, the query
  // fails or the setting is absent.
  ProviderContext *c = static_cast<ProviderContext *>(OPENSSL_zalloc(sizeof(ProviderContext)));
  if (c == nullptr) return 0;
  c->handle = handle;
  // The parameters of the provider's configuration section.
  const char *long_digests = nullptr;
  // The core stores a pointer to its own configuration text in long_digests. It is read at once
  // and neither kept nor freed here.
  OSSL_PARAM wanted[] = {OSSL_PARAM_utf8_ptr("long_digests", &long_digests, 0), OSSL_PARAM_END};
  if (core_get_params != nullptr && core_get_params(handle, wanted)) {
    c->long_digests = says_yes(long_digests);
  }
  *out = kProviderFunctions;
  *provctx = c;
  return 1;
}
