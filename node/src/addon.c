// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* The native backend of the Node.js package: libcrypthash through Node-API (version 8, so one
 * binary serves every Node.js with that level). It checks types and turns the library's error
 * codes into Errors; lib/native.js and lib/api.js give it node:crypto's shape. hashMany and hashFile run on
 * libuv's thread pool: their inputs are copied (or read) there, so nothing the caller changes or
 * detaches meanwhile is read; a large file of a tree instance is read and hashed there by several
 * work items at once. */
#define NAPI_VERSION 8
#include <node_api.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "libcrypthash.h"

#define CHECK(call)                                                       \
  do {                                                                    \
    if ((call) != napi_ok) return throw_pending(env);                     \
  } while (0)

/* A call into Node-API failed: its exception is pending already, or one is thrown here. */
static napi_value throw_pending(napi_env env) {
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && !pending) {
    const napi_extended_error_info *info = NULL;
    napi_get_last_error_info(env, &info);
    napi_throw_error(env, "ERR_CRYPTHASH_NAPI",
                     info != NULL && info->error_message != NULL ? info->error_message
                                                                 : "a Node-API call failed");
  }
  return NULL;
}

/* The code of an Error for a libcrypthash result: ERR_ and the enumerator's name without its
 * ERROR_ (CRYPTHASH_ERROR_STATE: ERR_CRYPTHASH_STATE), or ERR_CRYPTHASH for a code the library
 * does not name. */
#define ERROR_CODE_SIZE 64
static const char *error_code(int rc, char out[ERROR_CODE_SIZE]) {
  const char *name = crypthash_error_name(rc);
  static const char kPrefix[] = "CRYPTHASH_", kError[] = "ERROR_";
  if (name == NULL || strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return "ERR_CRYPTHASH";
  name += sizeof kPrefix - 1;
  if (strncmp(name, kError, sizeof kError - 1) == 0) name += sizeof kError - 1;
  snprintf(out, ERROR_CODE_SIZE, "ERR_CRYPTHASH_%s", name);
  return out;
}

static napi_value make_library_error(napi_env env, int rc) {
  napi_value code, message, error;
  char code_text[ERROR_CODE_SIZE];
  if (napi_create_string_utf8(env, error_code(rc, code_text), NAPI_AUTO_LENGTH, &code) != napi_ok ||
      napi_create_string_utf8(env, crypthash_strerror(rc), NAPI_AUTO_LENGTH, &message) != napi_ok ||
      napi_create_error(env, code, message, &error) != napi_ok) {
    return NULL;
  }
  return error;
}

static napi_value throw_library_error(napi_env env, int rc) {
  napi_value error = make_library_error(env, rc);
  if (error != NULL) napi_throw(env, error);
  return throw_pending(env);
}

static napi_value throw_type(napi_env env, const char *message) {
  napi_throw_type_error(env, "ERR_INVALID_ARG_TYPE", message);
  return NULL;
}

/* ---- Arguments -------------------------------------------------------------------------------- */

static int get_args(napi_env env, napi_callback_info info, size_t want, napi_value *argv) {
  size_t argc = want;
  if (napi_get_cb_info(env, info, &argc, argv, NULL, NULL) != napi_ok) return 0;
  for (size_t i = argc; i < want; ++i) napi_get_undefined(env, &argv[i]);
  return 1;
}

/* An instance index: an integer naming one of the enum's values. */
static int get_instance(napi_env env, napi_value v, enum crypthash_instance *out) {
  int32_t index;
  if (napi_get_value_int32(env, v, &index) != napi_ok || crypthash_instance_name(index) == NULL) {
    throw_type(env, "the instance must be the index of one of the instances");
    return 0;
  }
  *out = (enum crypthash_instance)index;
  return 1;
}

/* A length in bytes: a non-negative safe integer that a Buffer can hold. */
static int get_length(napi_env env, napi_value v, size_t *out) {
  double d;
  if (napi_get_value_double(env, v, &d) != napi_ok || !(d >= 0) || d > 9007199254740991.0 ||
      d != (double)(uint64_t)d) {
    throw_type(env, "the output length must be a non-negative integer");
    return 0;
  }
  *out = (size_t)d;
  return 1;
}

/* The bytes of a TypedArray (any element type), a DataView or an ArrayBuffer. */
static int get_bytes(napi_env env, napi_value v, const unsigned char **data, size_t *bytes) {
  bool is = false;
  void *p = NULL;
  size_t n = 0;
  if (napi_is_typedarray(env, v, &is) == napi_ok && is) {
    napi_typedarray_type type;
    size_t length, offset;
    napi_value buffer;
    if (napi_get_typedarray_info(env, v, &type, &length, &p, &buffer, &offset) != napi_ok) return 0;
    size_t element = 1;
    switch (type) {
      case napi_int16_array: case napi_uint16_array: element = 2; break;
      case napi_int32_array: case napi_uint32_array: case napi_float32_array: element = 4; break;
      case napi_float64_array: case napi_bigint64_array: case napi_biguint64_array: element = 8; break;
      default: element = 1; break;
    }
    n = length * element;
  } else if (napi_is_dataview(env, v, &is) == napi_ok && is) {
    napi_value buffer;
    size_t offset;
    if (napi_get_dataview_info(env, v, &n, &p, &buffer, &offset) != napi_ok) return 0;
  } else if (napi_is_arraybuffer(env, v, &is) == napi_ok && is) {
    if (napi_get_arraybuffer_info(env, v, &p, &n) != napi_ok) return 0;
  } else {
    throw_type(env, "the data must be a Buffer, TypedArray, DataView or ArrayBuffer");
    return 0;
  }
  /* An empty view may have no backing store; libcrypthash takes NULL only with a length of 0. */
  static const unsigned char empty = 0;
  *data = n == 0 || p == NULL ? &empty : (const unsigned char *)p;
  *bytes = p == NULL ? 0 : n;
  return 1;
}

static napi_value make_buffer(napi_env env, size_t bytes, unsigned char **data) {
  napi_value buffer;
  void *p = NULL;
  if (napi_create_buffer(env, bytes, &p, &buffer) != napi_ok) return NULL;
  *data = p;
  return buffer;
}

/* ---- Hashes in progress ------------------------------------------------------------------------- */

/* A hash, MAC or tree hash in progress lives in a Buffer of its kind's size (stateSize,
 * hmacStateSize, treeStateSize) that lib/native.js allocates, copies (copy()) and zeroes after
 * the digest: no allocation or finalizer here, which would cost more than hashing a short
 * message. The sizes differ, so that a Buffer's size tells its kind. */
enum { KIND_HASH = 0, KIND_MAC = 1, KIND_TREE = 2 };

typedef struct {
  int32_t kind;
  int32_t instance;
  crypthash_hasher hash;
} HashState;

typedef struct {
  int32_t kind;
  int32_t instance;
  crypthash_hmac_hasher mac;
} MacState;

typedef struct {
  int32_t kind;
  int32_t instance;
  crypthash_tree_hasher tree;
} TreeState;

_Static_assert(sizeof(HashState) != sizeof(MacState) && sizeof(HashState) != sizeof(TreeState) &&
                   sizeof(MacState) != sizeof(TreeState),
               "a state's size tells its kind");

static size_t kind_size(int kind) {
  return kind == KIND_MAC ? sizeof(MacState) : kind == KIND_TREE ? sizeof(TreeState) : sizeof(HashState);
}

static void wipe(void *p, size_t n) {
  volatile unsigned char *v = p;
  while (n--) *v++ = 0;
}

/* The state Buffer: of the kind's size, aligned for its words, and (unless it is about to be
 * initialised) tagged with that kind. */
static void *get_state_buffer(napi_env env, napi_value v, int kind, int tagged) {
  const unsigned char *p;
  size_t bytes;
  if (!get_bytes(env, v, &p, &bytes)) return NULL;
  if (bytes != kind_size(kind) || (uintptr_t)p % _Alignof(uint64_t) != 0 ||
      (tagged && *(const int32_t *)p != kind)) {
    throw_type(env, "not a hash state of this module");
    return NULL;
  }
  return (void *)p;
}

static void *get_state(napi_env env, napi_value v, int kind) {
  return get_state_buffer(env, v, kind, 1);
}

/* The kind of a state (KIND_HASH, KIND_MAC, KIND_TREE) by its size, or -1 (thrown) for none. */
static int state_kind(napi_env env, napi_value v) {
  const unsigned char *p;
  size_t bytes;
  if (!get_bytes(env, v, &p, &bytes)) return -1;
  for (int kind = KIND_HASH; kind <= KIND_TREE; ++kind) {
    if (bytes == kind_size(kind)) return kind;
  }
  throw_type(env, "not a hash state of this module");
  return -1;
}

static int is_tree(enum crypthash_instance instance) { return crypthash_tree_chunk_size(instance) != 0; }

/* A customization string for a tree instance: undefined for none, else bytes (copied into out,
 * CRYPTHASH_TREE_CUSTOM_MAX bytes), refused when longer than the library takes. lib/api.js checks
 * this first, with node:crypto's error; this keeps the addon safe on its own. */
static int get_custom(napi_env env, napi_value v, unsigned char *out, size_t *bytes) {
  napi_valuetype type;
  const unsigned char *p;
  size_t n;
  *bytes = 0;
  if (napi_typeof(env, v, &type) != napi_ok) return 0;
  if (type == napi_undefined) return 1;
  if (!get_bytes(env, v, &p, &n)) return 0;
  if (n > CRYPTHASH_TREE_CUSTOM_MAX) {
    napi_throw_range_error(env, "ERR_OUT_OF_RANGE", "the customization string is too long");
    return 0;
  }
  memcpy(out, p, n);
  *bytes = n;
  return 1;
}

/* Any hasher: a sponge instance's or a tree instance's, for the calls that hash a whole input. */
typedef struct {
  int tree;
  enum crypthash_instance instance;
  union {
    crypthash_hasher hash;
    crypthash_tree_hasher tree;
  } u;
} AnyHasher;

static int any_init(AnyHasher *a, enum crypthash_instance instance, const unsigned char *custom,
                    size_t custom_bytes) {
  a->tree = is_tree(instance);
  a->instance = instance;
  return a->tree ? crypthash_tree_init(&a->u.tree, instance, custom, custom_bytes)
                 : crypthash_init(&a->u.hash, instance);
}

static int any_update(AnyHasher *a, const void *data, size_t bytes) {
  return a->tree ? crypthash_tree_update(&a->u.tree, data, bytes)
                 : crypthash_update(&a->u.hash, data, bytes);
}

/* The output: a fixed-output hash's digest (bytes its size), or the first bytes of extendable
 * output. */
static int any_final(AnyHasher *a, unsigned char *out, size_t bytes) {
  if (a->tree) return crypthash_tree_final(&a->u.tree, out, bytes);
  return crypthash_digest_size(a->instance) == 0 ? crypthash_squeeze(&a->u.hash, out, bytes)
                                                 : crypthash_final(&a->u.hash, out, bytes);
}

/* A Buffer to write into. */
static int get_output(napi_env env, napi_value v, unsigned char **out, size_t *bytes) {
  const unsigned char *p;
  if (!get_bytes(env, v, &p, bytes)) return 0;
  *out = (unsigned char *)p;
  return 1;
}

/* init(state, index): starts a hash of the instance in the state Buffer. */
static napi_value Init(napi_env env, napi_callback_info info) {
  napi_value argv[2];
  enum crypthash_instance instance;
  if (!get_args(env, info, 2, argv) || !get_instance(env, argv[1], &instance)) return NULL;
  HashState *s = get_state_buffer(env, argv[0], KIND_HASH, 0);
  if (s == NULL) return NULL;
  s->kind = KIND_HASH;
  s->instance = (int32_t)instance;
  int rc = crypthash_init(&s->hash, instance);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* treeInit(state, index, custom): starts a hash of a tree instance in the state Buffer. */
static napi_value TreeInit(napi_env env, napi_callback_info info) {
  napi_value argv[3];
  enum crypthash_instance instance;
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX];
  size_t custom_bytes;
  if (!get_args(env, info, 3, argv) || !get_instance(env, argv[1], &instance) ||
      !get_custom(env, argv[2], custom, &custom_bytes)) {
    return throw_pending(env);
  }
  TreeState *s = get_state_buffer(env, argv[0], KIND_TREE, 0);
  if (s == NULL) return NULL;
  s->kind = KIND_TREE;
  s->instance = (int32_t)instance;
  int rc = crypthash_tree_init(&s->tree, instance, custom, custom_bytes);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* update(state, data): a hash's or a MAC's. */
static napi_value Update(napi_env env, napi_callback_info info) {
  napi_value argv[2];
  const unsigned char *data;
  size_t bytes;
  if (!get_args(env, info, 2, argv)) return throw_pending(env);
  const int kind = state_kind(env, argv[0]);
  void *s = kind < 0 ? NULL : get_state(env, argv[0], kind);
  if (s == NULL || !get_bytes(env, argv[1], &data, &bytes)) return NULL;
  int rc = kind == KIND_MAC    ? crypthash_hmac_update(&((MacState *)s)->mac, data, bytes)
           : kind == KIND_TREE ? crypthash_tree_update(&((TreeState *)s)->tree, data, bytes)
                               : crypthash_update(&((HashState *)s)->hash, data, bytes);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* final(state, out): a MAC's, or a fixed-output hash's digest (out its size), or the next
 * out.length bytes of extendable output (a tree's: the first, and the hash is finished). */
static napi_value Final(napi_env env, napi_callback_info info) {
  napi_value argv[2];
  unsigned char *out;
  size_t n;
  if (!get_args(env, info, 2, argv)) return throw_pending(env);
  const int kind = state_kind(env, argv[0]);
  void *s = kind < 0 ? NULL : get_state(env, argv[0], kind);
  if (s == NULL || !get_output(env, argv[1], &out, &n)) return NULL;
  int rc;
  if (kind == KIND_MAC) {
    rc = crypthash_hmac_final(&((MacState *)s)->mac, out, n);
  } else if (kind == KIND_TREE) {
    rc = crypthash_tree_final(&((TreeState *)s)->tree, out, n);
  } else {
    HashState *h = s;
    rc = crypthash_digest_size(h->instance) == 0 ? crypthash_squeeze(&h->hash, out, n)
                                                 : crypthash_final(&h->hash, out, n);
  }
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* hash(index, data, out[, custom]): one shot into out (its length the output length), with a
 * tree instance's customization string. */
static napi_value Hash(napi_env env, napi_callback_info info) {
  napi_value argv[4];
  enum crypthash_instance instance;
  const unsigned char *data;
  unsigned char *out;
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX];
  size_t bytes, n, custom_bytes;
  if (!get_args(env, info, 4, argv) || !get_instance(env, argv[0], &instance) ||
      !get_bytes(env, argv[1], &data, &bytes) || !get_output(env, argv[2], &out, &n) ||
      !get_custom(env, argv[3], custom, &custom_bytes)) {
    return throw_pending(env);
  }
  int rc;
  if (n == 0 && crypthash_digest_size(instance) == 0) {
    rc = CRYPTHASH_OK;  /* no output asked of an extendable instance */
  } else if (custom_bytes > 0) {
    crypthash_tree_hasher t;
    rc = crypthash_tree_init(&t, instance, custom, custom_bytes);
    if (rc == CRYPTHASH_OK) rc = crypthash_tree_update(&t, data, bytes);
    if (rc == CRYPTHASH_OK) rc = crypthash_tree_final(&t, out, n);
    wipe(&t, sizeof t);
  } else {
    rc = crypthash_hash(instance, data, (uint64_t)bytes * 8, out, (uint64_t)n * 8);
  }
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* ---- HMAC ---------------------------------------------------------------------------------------- */

/* hmacInit(state, index, key) */
static napi_value HmacInit(napi_env env, napi_callback_info info) {
  napi_value argv[3];
  enum crypthash_instance instance;
  const unsigned char *key;
  size_t keybytes;
  if (!get_args(env, info, 3, argv) || !get_instance(env, argv[1], &instance) ||
      !get_bytes(env, argv[2], &key, &keybytes)) {
    return throw_pending(env);
  }
  MacState *s = get_state_buffer(env, argv[0], KIND_MAC, 0);
  if (s == NULL) return NULL;
  s->kind = KIND_MAC;
  s->instance = (int32_t)instance;
  int rc = crypthash_hmac_init(&s->mac, instance, key, keybytes);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* ---- Work on the thread pool ------------------------------------------------------------------- */

typedef struct {
  napi_async_work work;
  napi_deferred deferred;
  enum crypthash_instance instance;
  size_t out_bytes;
  /* A tree instance's customization string. */
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX];
  size_t custom_bytes;
  /* hashMany: count messages copied into one block. */
  size_t count;
  unsigned char *block;
  size_t *offsets; /* count + 1 */
  /* hashFile: the path. */
  char *path;
  /* Results: count * out_bytes bytes (one output for a file). */
  unsigned char *out;
  int rc;        /* libcrypthash's code, when not 0 */
  int sys_errno; /* hashFile: errno of the failed call, when not 0 */
  const char *syscall;
  int shrank;    /* hashFile: the file ended before the size it had when opened */
} Job;

static void free_job(Job *job) {
  free(job->block);
  free(job->offsets);
  free(job->path);
  if (job->out != NULL) wipe(job->out, job->count * job->out_bytes);
  free(job->out);
  wipe(job->custom, sizeof job->custom);
  free(job);
}

static void fail_errno(Job *job, const char *syscall) {
  if (job->sys_errno != 0) return;  /* the first failure is the one reported */
  job->sys_errno = errno;
  job->syscall = syscall;
}

static void many_execute(napi_env env, void *data) {
  (void)env;
  Job *job = data;
  if (job->count == 0) return;
  if (is_tree(job->instance)) {
    /* No multi-message form for the trees: one message after another, each four chunks at a
     * time inside. */
    AnyHasher a;
    for (size_t i = 0; i < job->count && job->rc == CRYPTHASH_OK; ++i) {
      job->rc = any_init(&a, job->instance, job->custom, job->custom_bytes);
      if (job->rc == CRYPTHASH_OK) {
        job->rc = any_update(&a, job->block + job->offsets[i], job->offsets[i + 1] - job->offsets[i]);
      }
      if (job->rc == CRYPTHASH_OK) job->rc = any_final(&a, job->out + i * job->out_bytes, job->out_bytes);
    }
    wipe(&a, sizeof a);
    return;
  }
  const void **messages = malloc(job->count * sizeof *messages);
  uint64_t *bits = malloc(job->count * sizeof *bits);
  unsigned char **outs = malloc(job->count * sizeof *outs);
  if (messages == NULL || bits == NULL || outs == NULL) {
    errno = ENOMEM;
    fail_errno(job, "malloc");
  } else {
    for (size_t i = 0; i < job->count; ++i) {
      messages[i] = job->block + job->offsets[i];
      bits[i] = (uint64_t)(job->offsets[i + 1] - job->offsets[i]) * 8;
      outs[i] = job->out + i * job->out_bytes;
    }
    job->rc = crypthash_hash_many(job->instance, job->count, messages, bits, outs,
                                  (uint64_t)job->out_bytes * 8);
  }
  free(messages);
  free(bits);
  free(outs);
}

/* Files are read in pieces of this size; a tree's large file is cut into slices of as many
 * bytes (whole chunks), one per work item. */
enum { kReadSize = 1 << 20, kSliceChunks = kReadSize / CRYPTHASH_TREE_CHUNK };

/* Up to `bytes` bytes at offset (pread) or at the file's position (offset < 0), through short
 * reads and EINTR: fewer only at the end of the file. -1 with errno on failure. */
static ssize_t read_fully(int fd, unsigned char *buf, size_t bytes, off_t offset) {
  size_t got = 0;
  while (got < bytes) {
    ssize_t n = offset < 0 ? read(fd, buf + got, bytes - got)
                           : pread(fd, buf + got, bytes - got, offset + (off_t)got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += (size_t)n;
  }
  return (ssize_t)got;
}

/* Reads the file from `offset` (its position when negative) to its end into a, then the output
 * into job->out. */
static void hash_rest(Job *job, AnyHasher *a, int fd, off_t offset, unsigned char *buffer) {
  for (;;) {
    /* One read at a time, not read_fully: a pipe's data is hashed as it comes. */
    ssize_t got = offset < 0 ? read(fd, buffer, kReadSize) : pread(fd, buffer, kReadSize, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail_errno(job, offset < 0 ? "read" : "pread");
      return;
    }
    if (got == 0) break;
    if (offset >= 0) offset += got;
    job->rc = any_update(a, buffer, (size_t)got);
    if (job->rc != CRYPTHASH_OK) return;
  }
  job->rc = any_final(a, job->out, job->out_bytes);
}

static void file_execute(napi_env env, void *data) {
  (void)env;
  Job *job = data;
  unsigned char *buffer = malloc(kReadSize);
  AnyHasher a;
  if (buffer == NULL) {
    errno = ENOMEM;
    fail_errno(job, "malloc");
    return;
  }
  int fd = open(job->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail_errno(job, "open");
    free(buffer);
    return;
  }
  job->rc = any_init(&a, job->instance, job->custom, job->custom_bytes);
  if (job->rc == CRYPTHASH_OK) hash_rest(job, &a, fd, -1, buffer);
  close(fd);
  wipe(&a, sizeof a);
  wipe(buffer, kReadSize);
  free(buffer);
}

/* A failed system call: an Error with errno (negative, as libuv's), syscall and path, and the
 * C library's text as its message. lib/native.js gives it node:fs's code and message, from the
 * errno names of the Node.js that runs it, so that every errno keeps its own name. */
static napi_value make_system_error(napi_env env, const Job *job) {
  napi_value code, text, error, value;
  if (napi_create_string_utf8(env, "ERR_CRYPTHASH_SYSTEM", NAPI_AUTO_LENGTH, &code) != napi_ok ||
      napi_create_string_utf8(env, strerror(job->sys_errno), NAPI_AUTO_LENGTH, &text) != napi_ok ||
      napi_create_error(env, code, text, &error) != napi_ok) {
    return NULL;
  }
  if (napi_create_int32(env, -job->sys_errno, &value) == napi_ok) {
    napi_set_named_property(env, error, "errno", value);
  }
  if (napi_create_string_utf8(env, job->syscall, NAPI_AUTO_LENGTH, &value) == napi_ok) {
    napi_set_named_property(env, error, "syscall", value);
  }
  /* The path as node:fs reports it: a string, its bytes read as UTF-8. */
  if (job->path != NULL && napi_create_string_utf8(env, job->path, NAPI_AUTO_LENGTH, &value) == napi_ok) {
    napi_set_named_property(env, error, "path", value);
  }
  return error;
}

static napi_value make_coded_error(napi_env env, const char *code_text, const char *text) {
  napi_value code, message, error = NULL;
  if (napi_create_string_utf8(env, code_text, NAPI_AUTO_LENGTH, &code) != napi_ok ||
      napi_create_string_utf8(env, text, NAPI_AUTO_LENGTH, &message) != napi_ok ||
      napi_create_error(env, code, message, &error) != napi_ok) {
    return NULL;
  }
  return error;
}

/* Resolves or rejects the job's promise by its results, and frees the job. */
static void settle(napi_env env, napi_status status, Job *job) {
  napi_value result = NULL;
  int ok = 0;
  if (status != napi_ok) {
    result = make_coded_error(env, "ERR_CRYPTHASH_CANCELLED", "the hash was cancelled");
  } else if (job->sys_errno != 0) {
    result = make_system_error(env, job);
  } else if (job->shrank) {
    result = make_coded_error(env, "ERR_CRYPTHASH_FILE_CHANGED",
                              "the file shrank while it was hashed");
    napi_value value;
    if (result != NULL && napi_create_string_utf8(env, job->path, NAPI_AUTO_LENGTH, &value) == napi_ok) {
      napi_set_named_property(env, result, "path", value);
    }
  } else if (job->rc != CRYPTHASH_OK) {
    result = make_library_error(env, job->rc);
  } else if (job->path != NULL) {
    unsigned char *out;
    result = make_buffer(env, job->out_bytes, &out);
    if (result != NULL) {
      memcpy(out, job->out, job->out_bytes);
      ok = 1;
    }
  } else if (napi_create_array_with_length(env, job->count, &result) == napi_ok) {
    ok = 1;
    for (size_t i = 0; i < job->count && ok; ++i) {
      unsigned char *out;
      napi_value buffer = make_buffer(env, job->out_bytes, &out);
      ok = buffer != NULL && napi_set_element(env, result, (uint32_t)i, buffer) == napi_ok;
      if (ok) memcpy(out, job->out + i * job->out_bytes, job->out_bytes);
    }
  }
  if (ok) {
    napi_resolve_deferred(env, job->deferred, result);
  } else {
    if (result == NULL) {
      /* Building the result failed: reject with whatever exception that left pending. */
      bool pending = false;
      if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
        napi_get_and_clear_last_exception(env, &result);
      } else {
        napi_get_undefined(env, &result);
      }
    }
    napi_reject_deferred(env, job->deferred, result);
  }
  free_job(job);
}

static void job_complete(napi_env env, napi_status status, void *data) {
  Job *job = data;
  napi_delete_async_work(env, job->work);
  settle(env, status, job);
}

static napi_value queue_job(napi_env env, Job *job, napi_async_execute_callback execute,
                            const char *name) {
  napi_value promise, resource_name;
  if (napi_create_promise(env, &job->deferred, &promise) != napi_ok ||
      napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource_name) != napi_ok ||
      napi_create_async_work(env, NULL, resource_name, execute, job_complete, job, &job->work) !=
          napi_ok) {
    free_job(job);
    return throw_pending(env);
  }
  if (napi_queue_async_work(env, job->work) != napi_ok) {
    napi_delete_async_work(env, job->work);
    free_job(job);
    return throw_pending(env);
  }
  return promise;
}

/* ---- One large file of a tree instance on several work items ---------------------------------- */

/* The file's first chunk goes through the hasher; the whole chunks after it are cut into slices
 * of kSliceChunks, each read (pread) and turned into its chaining values by a work item of its
 * own, at most `workers` at once; the main thread hands the values to the hasher in the slices'
 * order (64 bytes a chunk: little work) and queues the next slice in the slot freed; a last work
 * item reads what follows the slices to the end of the file and finishes. Memory: one slice's
 * buffer per worker, whatever the file's size. Files that are not regular, or too small for two
 * slices, are hashed by one work item as any other file. */
typedef struct TreeFile TreeFile;

typedef struct {
  TreeFile *file;
  napi_async_work work;
  off_t offset;          /* of the slice's first byte */
  size_t chunks;
  unsigned char *buffer; /* kReadSize bytes: the slice's chunks, then their chaining values */
  int sys_errno;
  int rc;
  int shrank;
  int done;
} Slice;

struct TreeFile {
  Job *job;
  int fd;
  AnyHasher hasher;
  size_t workers;        /* asked for */
  size_t slots_used;     /* slots of slots: min(workers, slices) */
  Slice *slots;          /* slice i runs in slot i % slots_used */
  size_t slices;
  size_t next_queue, next_take, in_flight;
  off_t rest;            /* where the last work item reads from */
  int parallel;          /* the open step found a file worth slicing */
  napi_status status;    /* napi_ok, or how a work item ended */
  unsigned char *buffer; /* the open and last steps' reads */
};

static void free_tree_file(TreeFile *tf) {
  if (tf->fd >= 0) close(tf->fd);
  if (tf->slots != NULL) {
    for (size_t i = 0; i < tf->slots_used; ++i) {
      if (tf->slots[i].buffer != NULL) wipe(tf->slots[i].buffer, kReadSize);
      free(tf->slots[i].buffer);
    }
    free(tf->slots);
  }
  if (tf->buffer != NULL) wipe(tf->buffer, kReadSize);
  free(tf->buffer);
  wipe(&tf->hasher, sizeof tf->hasher);
  free(tf);
}

static void tree_file_settle(napi_env env, TreeFile *tf) {
  Job *job = tf->job;
  napi_status status = tf->status;
  free_tree_file(tf);
  settle(env, status, job);
}

/* The open step: opens and sizes the file; hashes it whole unless it is worth slicing, else
 * takes its first chunk and sets up the slices. */
static void tree_open_execute(napi_env env, void *data) {
  (void)env;
  TreeFile *tf = data;
  Job *job = tf->job;
  tf->buffer = malloc(kReadSize);
  if (tf->buffer == NULL) {
    errno = ENOMEM;
    fail_errno(job, "malloc");
    return;
  }
  tf->fd = open(job->path, O_RDONLY | O_CLOEXEC);
  if (tf->fd < 0) {
    fail_errno(job, "open");
    return;
  }
  job->rc = any_init(&tf->hasher, job->instance, job->custom, job->custom_bytes);
  if (job->rc != CRYPTHASH_OK) return;
  struct stat st;
  if (fstat(tf->fd, &st) != 0) {
    fail_errno(job, "fstat");
    return;
  }
  const uint64_t chunk = CRYPTHASH_TREE_CHUNK;
  const uint64_t after_first = S_ISREG(st.st_mode) && (uint64_t)st.st_size > chunk
                                   ? (uint64_t)st.st_size / chunk - 1 : 0;
  if (after_first <= kSliceChunks) {
    hash_rest(job, &tf->hasher, tf->fd, -1, tf->buffer);
    return;
  }
  ssize_t got = read_fully(tf->fd, tf->buffer, CRYPTHASH_TREE_CHUNK, 0);
  if (got < 0) {
    fail_errno(job, "pread");
    return;
  }
  job->rc = any_update(&tf->hasher, tf->buffer, (size_t)got);
  if (job->rc != CRYPTHASH_OK) return;
  if ((size_t)got < CRYPTHASH_TREE_CHUNK) {
    job->shrank = 1;
    return;
  }
  tf->slices = (size_t)((after_first + kSliceChunks - 1) / kSliceChunks);
  tf->slots_used = tf->workers < tf->slices ? tf->workers : tf->slices;
  tf->rest = (off_t)((after_first + 1) * chunk);
  tf->slots = calloc(tf->slots_used, sizeof *tf->slots);
  for (size_t i = 0; tf->slots != NULL && i < tf->slots_used; ++i) {
    tf->slots[i].file = tf;
    tf->slots[i].buffer = malloc(kReadSize);
    if (tf->slots[i].buffer == NULL) break;
  }
  if (tf->slots == NULL || tf->slots[tf->slots_used - 1].buffer == NULL) {
    errno = ENOMEM;
    fail_errno(job, "malloc");
    return;
  }
  tf->parallel = 1;
}

static void slice_execute(napi_env env, void *data) {
  (void)env;
  Slice *slice = data;
  TreeFile *tf = slice->file;
  const size_t bytes = slice->chunks * CRYPTHASH_TREE_CHUNK;
  ssize_t got = read_fully(tf->fd, slice->buffer, bytes, slice->offset);
  if (got < 0) {
    slice->sys_errno = errno;
  } else if ((size_t)got < bytes) {
    slice->shrank = 1;
  } else {
    slice->rc = crypthash_tree_chunks(tf->job->instance, slice->buffer, slice->chunks, slice->buffer);
  }
}

static void tree_rest_execute(napi_env env, void *data) {
  (void)env;
  TreeFile *tf = data;
  hash_rest(tf->job, &tf->hasher, tf->fd, tf->rest, tf->buffer);
}

static void tree_rest_complete(napi_env env, napi_status status, void *data) {
  TreeFile *tf = data;
  napi_delete_async_work(env, tf->job->work);
  if (tf->status == napi_ok) tf->status = status;
  tree_file_settle(env, tf);
}

static void slice_complete(napi_env env, napi_status status, void *data);

static int queue_work(napi_env env, const char *name, napi_async_execute_callback execute,
                      napi_async_complete_callback complete, void *data, napi_async_work *work) {
  napi_value resource_name;
  if (napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource_name) != napi_ok ||
      napi_create_async_work(env, NULL, resource_name, execute, complete, data, work) != napi_ok) {
    return 0;
  }
  if (napi_queue_async_work(env, *work) != napi_ok) {
    napi_delete_async_work(env, *work);
    return 0;
  }
  return 1;
}

/* The work could not be queued: the file's hash fails with what Node-API reported. */
static void tree_file_queue_failed(TreeFile *tf) {
  if (tf->status == napi_ok) tf->status = napi_generic_failure;
}

/* Queues slices into free slots, hands finished ones to the hasher in order, and ends with the
 * last step or, after a failure, once no slice is in flight. */
static void tree_file_advance(napi_env env, TreeFile *tf) {
  Job *job = tf->job;
  const int failed = tf->status != napi_ok || job->rc != CRYPTHASH_OK || job->sys_errno != 0 ||
                     job->shrank;
  if (!failed) {
    while (tf->next_take < tf->next_queue && tf->slots[tf->next_take % tf->slots_used].done) {
      Slice *slice = &tf->slots[tf->next_take % tf->slots_used];
      job->rc = crypthash_tree_update_cvs(&tf->hasher.u.tree, slice->buffer, slice->chunks);
      slice->done = 0;
      ++tf->next_take;
      if (job->rc != CRYPTHASH_OK) break;
    }
  }
  const int stop = failed || job->rc != CRYPTHASH_OK;
  while (!stop && tf->next_queue < tf->slices && tf->next_queue - tf->next_take < tf->slots_used) {
    Slice *slice = &tf->slots[tf->next_queue % tf->slots_used];
    const uint64_t first = 1 + (uint64_t)tf->next_queue * kSliceChunks;
    const uint64_t end = (uint64_t)tf->rest / CRYPTHASH_TREE_CHUNK;
    slice->offset = (off_t)(first * CRYPTHASH_TREE_CHUNK);
    slice->chunks = (size_t)(end - first < kSliceChunks ? end - first : kSliceChunks);
    if (!queue_work(env, "crypthash.hashFile", slice_execute, slice_complete, slice, &slice->work)) {
      tree_file_queue_failed(tf);
      break;
    }
    ++tf->next_queue;
    ++tf->in_flight;
  }
  if (tf->in_flight > 0) return;
  if (stop || tf->status != napi_ok) {
    tree_file_settle(env, tf);
  } else if (tf->next_take == tf->slices) {
    if (!queue_work(env, "crypthash.hashFile", tree_rest_execute, tree_rest_complete, tf,
                    &job->work)) {
      tree_file_queue_failed(tf);
      tree_file_settle(env, tf);
    }
  }
}

static void slice_complete(napi_env env, napi_status status, void *data) {
  Slice *slice = data;
  TreeFile *tf = slice->file;
  Job *job = tf->job;
  napi_delete_async_work(env, slice->work);
  --tf->in_flight;
  if (status != napi_ok && tf->status == napi_ok) tf->status = status;
  if (slice->sys_errno != 0 && job->sys_errno == 0) {
    job->sys_errno = slice->sys_errno;
    job->syscall = "pread";
  }
  if (slice->shrank) job->shrank = 1;
  if (slice->rc != CRYPTHASH_OK && job->rc == CRYPTHASH_OK) job->rc = slice->rc;
  slice->sys_errno = slice->shrank = slice->rc = 0;
  slice->done = 1;
  tree_file_advance(env, tf);
}

static void tree_open_complete(napi_env env, napi_status status, void *data) {
  TreeFile *tf = data;
  napi_delete_async_work(env, tf->job->work);
  tf->status = status;
  if (status != napi_ok || !tf->parallel || tf->job->rc != CRYPTHASH_OK || tf->job->sys_errno != 0) {
    tree_file_settle(env, tf);
    return;
  }
  tree_file_advance(env, tf);
}

/* ---- The calls ----------------------------------------------------------------------------------- */

static Job *new_job(napi_env env, enum crypthash_instance instance, size_t out_bytes, size_t count) {
  Job *job = calloc(1, sizeof *job);
  if (job != NULL) {
    job->instance = instance;
    job->out_bytes = out_bytes;
    job->count = count;
    /* count * out_bytes cannot wrap: both were checked against what Buffers hold. */
    job->out = malloc(count * out_bytes != 0 ? count * out_bytes : 1);
  }
  if (job == NULL || job->out == NULL) {
    if (job != NULL) free_job(job);
    napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "out of memory for the outputs");
    return NULL;
  }
  return job;
}

/* A TypeError for element i of an array, in place of the one pending for the element. */
static napi_value rethrow_naming(napi_env env, const char *array, uint32_t i) {
  napi_value ignored;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    napi_get_and_clear_last_exception(env, &ignored);
  }
  char message[128];
  snprintf(message, sizeof message,
           "The \"%s[%u]\" argument must be a Buffer, TypedArray, DataView or ArrayBuffer", array,
           (unsigned)i);
  return throw_type(env, message);
}

/* hashMany(index, messages, n[, custom]): a Promise of an array of Buffers, output i of
 * message i. */
static napi_value HashMany(napi_env env, napi_callback_info info) {
  napi_value argv[4];
  enum crypthash_instance instance;
  size_t n;
  bool is_array = false;
  uint32_t count = 0;
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX];
  size_t custom_bytes;
  if (!get_args(env, info, 4, argv) || !get_instance(env, argv[0], &instance) ||
      !get_length(env, argv[2], &n) || !get_custom(env, argv[3], custom, &custom_bytes)) {
    return throw_pending(env);
  }
  if (napi_is_array(env, argv[1], &is_array) != napi_ok || !is_array) {
    return throw_type(env, "the messages must be an array");
  }
  CHECK(napi_get_array_length(env, argv[1], &count));
  if (n > 0 && count > SIZE_MAX / 2 / n) return throw_type(env, "too much output asked for");
  Job *job = new_job(env, instance, n, count);
  if (job == NULL) return NULL;
  memcpy(job->custom, custom, custom_bytes);
  job->custom_bytes = custom_bytes;
  job->offsets = malloc(((size_t)count + 1) * sizeof *job->offsets);
  if (job->offsets == NULL) {
    free_job(job);
    napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "out of memory for the messages");
    return NULL;
  }
  /* Two passes over the array: the sizes, then the bytes into one block. */
  size_t total = 0;
  job->offsets[0] = 0;
  for (uint32_t i = 0; i < count; ++i) {
    napi_value element;
    const unsigned char *data;
    size_t bytes;
    if (napi_get_element(env, argv[1], i, &element) != napi_ok) {
      free_job(job);
      return throw_pending(env);
    }
    if (!get_bytes(env, element, &data, &bytes)) {
      free_job(job);
      return rethrow_naming(env, "messages", i);
    }
    if (bytes > SIZE_MAX / 2 - total) {
      free_job(job);
      return throw_type(env, "the messages are too long together");
    }
    total += bytes;
    job->offsets[i + 1] = total;
  }
  job->block = malloc(total ? total : 1);
  if (job->block == NULL) {
    free_job(job);
    napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "out of memory for the messages");
    return NULL;
  }
  for (uint32_t i = 0; i < count; ++i) {
    napi_value element;
    const unsigned char *data;
    size_t bytes;
    if (napi_get_element(env, argv[1], i, &element) != napi_ok ||
        !get_bytes(env, element, &data, &bytes)) {
      free_job(job);
      return throw_pending(env);
    }
    /* A getter may have changed the array between the passes: take no more than counted. */
    const size_t room = job->offsets[i + 1] - job->offsets[i];
    if (bytes != room) {
      free_job(job);
      return throw_type(env, "the messages changed while they were read");
    }
    memcpy(job->block + job->offsets[i], data, bytes);
  }
  return queue_job(env, job, many_execute, "crypthash.hashMany");
}

/* The path of a file, NUL-terminated in job->path: a string (as UTF-8) or a Buffer's bytes as
 * they are, which need not be UTF-8 (as node:fs takes them). */
static int get_path(napi_env env, napi_value v, Job *job) {
  napi_valuetype type;
  const unsigned char *bytes = NULL;
  size_t length = 0;
  if (napi_typeof(env, v, &type) != napi_ok) return 0;
  if (type == napi_string) {
    if (napi_get_value_string_utf8(env, v, NULL, 0, &length) != napi_ok) return 0;
  } else if (!get_bytes(env, v, &bytes, &length)) {
    return 0;
  }
  job->path = malloc(length + 1);
  if (job->path == NULL) {
    napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "out of memory for the path");
    return 0;
  }
  if (bytes == NULL) {
    napi_get_value_string_utf8(env, v, job->path, length + 1, &length);
  } else {
    memcpy(job->path, bytes, length);
    job->path[length] = '\0';
  }
  if (strlen(job->path) != length) {
    napi_throw_type_error(env, "ERR_INVALID_ARG_VALUE", "the path must not contain a null byte");
    return 0;
  }
  return 1;
}

/* hashFile(index, path, n[, custom[, workers]]): a Promise of the output for the file's bytes; a
 * tree instance's large file on up to `workers` work items at once (1 when not given). */
static napi_value HashFile(napi_env env, napi_callback_info info) {
  napi_value argv[5];
  enum crypthash_instance instance;
  size_t n;
  unsigned char custom[CRYPTHASH_TREE_CUSTOM_MAX];
  size_t custom_bytes;
  uint32_t workers = 1;
  napi_valuetype type;
  if (!get_args(env, info, 5, argv) || !get_instance(env, argv[0], &instance) ||
      !get_length(env, argv[2], &n) || !get_custom(env, argv[3], custom, &custom_bytes) ||
      napi_typeof(env, argv[4], &type) != napi_ok) {
    return throw_pending(env);
  }
  if (type != napi_undefined &&
      (napi_get_value_uint32(env, argv[4], &workers) != napi_ok || workers == 0)) {
    return throw_type(env, "the workers must be a positive integer");
  }
  Job *job = new_job(env, instance, n, 1);
  if (job == NULL) return NULL;
  memcpy(job->custom, custom, custom_bytes);
  job->custom_bytes = custom_bytes;
  if (!get_path(env, argv[1], job)) {
    free_job(job);
    return throw_pending(env);
  }
  if (!is_tree(instance) || workers < 2) return queue_job(env, job, file_execute, "crypthash.hashFile");

  TreeFile *tf = calloc(1, sizeof *tf);
  if (tf == NULL) {
    free_job(job);
    napi_throw_error(env, "ERR_MEMORY_ALLOCATION_FAILED", "out of memory for the file's hash");
    return NULL;
  }
  tf->job = job;
  tf->fd = -1;
  tf->workers = workers;
  napi_value promise;
  if (napi_create_promise(env, &job->deferred, &promise) != napi_ok) {
    free_tree_file(tf);
    free_job(job);
    return throw_pending(env);
  }
  if (!queue_work(env, "crypthash.hashFile", tree_open_execute, tree_open_complete, tf, &job->work)) {
    /* The promise is never returned: reject it, then throw what Node-API left pending. */
    napi_value error = make_coded_error(env, "ERR_CRYPTHASH_NAPI", "the work could not be queued");
    if (error != NULL) napi_reject_deferred(env, job->deferred, error);
    free_tree_file(tf);
    free_job(job);
    return throw_pending(env);
  }
  return promise;
}


/* ---- The library ---------------------------------------------------------------------------------- */

static napi_value Kernel(napi_env env, napi_callback_info info) {
  (void)info;
  napi_value name;
  CHECK(napi_create_string_utf8(env, crypthash_kernel(), NAPI_AUTO_LENGTH, &name));
  return name;
}

static napi_value Kernels(napi_env env, napi_callback_info info) {
  (void)info;
  napi_value list;
  CHECK(napi_create_array(env, &list));
  uint32_t i = 0;
  for (const char *const *k = crypthash_kernels(); *k != NULL; ++k, ++i) {
    napi_value name;
    CHECK(napi_create_string_utf8(env, *k, NAPI_AUTO_LENGTH, &name));
    CHECK(napi_set_element(env, list, i, name));
  }
  return list;
}

/* useKernel(name or null): libcrypthash's code (0 when the kernel is now in use). */
static napi_value UseKernel(napi_env env, napi_callback_info info) {
  napi_value argv[1], result;
  napi_valuetype type;
  if (!get_args(env, info, 1, argv)) return throw_pending(env);
  CHECK(napi_typeof(env, argv[0], &type));
  int rc;
  if (type == napi_null || type == napi_undefined) {
    rc = crypthash_use_kernel(NULL);
  } else {
    char name[64];
    size_t length = 0;
    if (napi_get_value_string_utf8(env, argv[0], name, sizeof name, &length) != napi_ok) {
      return throw_type(env, "the kernel must be a string");
    }
    rc = strlen(name) != length || length + 1 >= sizeof name ? CRYPTHASH_ERROR_KERNEL
                                                           : crypthash_use_kernel(name);
  }
  CHECK(napi_create_int32(env, rc, &result));
  return result;
}

static napi_value make_instances(napi_env env) {
  napi_value list;
  if (napi_create_array(env, &list) != napi_ok) return NULL;
  /* Every instance the library names, the trees among them. */
  for (int i = 0; crypthash_instance_name((enum crypthash_instance)i) != NULL; ++i) {
    const enum crypthash_instance instance = (enum crypthash_instance)i;
    napi_value entry, name, digest, block, extendable, default_length, tree;
    if (napi_create_object(env, &entry) != napi_ok ||
        napi_create_string_utf8(env, crypthash_instance_name(instance), NAPI_AUTO_LENGTH, &name) !=
            napi_ok ||
        napi_create_uint32(env, (uint32_t)crypthash_digest_size(instance), &digest) != napi_ok ||
        napi_create_uint32(env, (uint32_t)crypthash_block_size(instance), &block) != napi_ok ||
        napi_get_boolean(env, crypthash_extendable(instance) == 1, &extendable) != napi_ok ||
        napi_create_uint32(env, (uint32_t)crypthash_default_output_size(instance),
                           &default_length) != napi_ok ||
        napi_set_named_property(env, entry, "defaultLength", default_length) != napi_ok ||
        napi_set_named_property(env, entry, "name", name) != napi_ok ||
        napi_set_named_property(env, entry, "digestSize", digest) != napi_ok ||
        napi_set_named_property(env, entry, "blockSize", block) != napi_ok ||
        napi_set_named_property(env, entry, "extendable", extendable) != napi_ok ||
        napi_get_boolean(env, is_tree(instance), &tree) != napi_ok ||
        napi_set_named_property(env, entry, "tree", tree) != napi_ok ||
        napi_set_element(env, list, (uint32_t)i, entry) != napi_ok) {
      return NULL;
    }
  }
  return list;
}

/* The Error codes of libcrypthash's results, indexed by the result. */
static napi_value make_error_codes(napi_env env) {
  napi_value list;
  if (napi_create_array(env, &list) != napi_ok) return NULL;
  for (int rc = 0; crypthash_error_name(rc) != NULL; ++rc) {
    char text[ERROR_CODE_SIZE];
    napi_value code;
    if (napi_create_string_utf8(env, error_code(rc, text), NAPI_AUTO_LENGTH, &code) != napi_ok ||
        napi_set_element(env, list, (uint32_t)rc, code) != napi_ok) {
      return NULL;
    }
  }
  return list;
}

static napi_value Register(napi_env env, napi_value exports) {
  static const struct {
    const char *name;
    napi_callback fn;
  } kFunctions[] = {
      {"init", Init},         {"treeInit", TreeInit},     {"update", Update},
      {"final", Final},
      {"hash", Hash},         {"hmacInit", HmacInit},
      {"hashMany", HashMany}, {"hashFile", HashFile},     {"kernel", Kernel},
      {"kernels", Kernels},   {"useKernel", UseKernel},
  };
  for (size_t i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i) {
    napi_value fn;
    if (napi_create_function(env, kFunctions[i].name, NAPI_AUTO_LENGTH, kFunctions[i].fn, NULL,
                             &fn) != napi_ok ||
        napi_set_named_property(env, exports, kFunctions[i].name, fn) != napi_ok) {
      return throw_pending(env);
    }
  }
  napi_value instances = make_instances(env), error_codes = make_error_codes(env), name, version,
             state_size, hmac_state_size, tree_state_size, custom_max;
  if (instances == NULL || error_codes == NULL ||
      napi_set_named_property(env, exports, "errorCodes", error_codes) != napi_ok ||
      napi_create_uint32(env, sizeof(HashState), &state_size) != napi_ok ||
      napi_set_named_property(env, exports, "stateSize", state_size) != napi_ok ||
      napi_create_uint32(env, sizeof(MacState), &hmac_state_size) != napi_ok ||
      napi_set_named_property(env, exports, "hmacStateSize", hmac_state_size) != napi_ok ||
      napi_create_uint32(env, sizeof(TreeState), &tree_state_size) != napi_ok ||
      napi_set_named_property(env, exports, "treeStateSize", tree_state_size) != napi_ok ||
      napi_create_uint32(env, CRYPTHASH_TREE_CUSTOM_MAX, &custom_max) != napi_ok ||
      napi_set_named_property(env, exports, "treeCustomMax", custom_max) != napi_ok ||
      napi_set_named_property(env, exports, "instances", instances) != napi_ok ||
      napi_create_string_utf8(env, "native", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_set_named_property(env, exports, "name", name) != napi_ok ||
      napi_create_string_utf8(env, crypthash_version(), NAPI_AUTO_LENGTH, &version) != napi_ok ||
      napi_set_named_property(env, exports, "version", version) != napi_ok) {
    return throw_pending(env);
  }
  return exports;
}

NAPI_MODULE(NODE_GYP_MODULE_NAME, Register)
