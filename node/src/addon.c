/* The native backend of the Node.js package: libcrypthash through Node-API (version 8, so one
 * binary serves every Node.js with that level). It checks types and turns the library's error
 * codes into Errors; lib/native.js and lib/api.js give it node:crypto's shape. hashMany and hashFile run on
 * libuv's thread pool: their inputs are copied (or read) there, so nothing the caller changes or
 * detaches meanwhile is read. */
#define NAPI_VERSION 8
#include <node_api.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

/* A hash or MAC in progress lives in a Buffer of kStateSize (kHmacStateSize) bytes that
 * lib/native.js allocates, copies (copy()) and zeroes after the digest: no allocation or
 * finalizer here, which would cost more than hashing a short message. */
typedef struct {
  int32_t hmac;
  int32_t instance;
  crypthash_hasher hash;
} HashState;

typedef struct {
  int32_t hmac;
  int32_t instance;
  crypthash_hmac_hasher mac;
} MacState;

static void wipe(void *p, size_t n) {
  volatile unsigned char *v = p;
  while (n--) *v++ = 0;
}

/* The state Buffer: of the kind's size, aligned for its words, and (unless it is about to be
 * initialised) tagged with that kind. */
static void *get_state_buffer(napi_env env, napi_value v, int hmac, int tagged) {
  const unsigned char *p;
  size_t bytes;
  if (!get_bytes(env, v, &p, &bytes)) return NULL;
  const size_t want = hmac ? sizeof(MacState) : sizeof(HashState);
  if (bytes != want || (uintptr_t)p % _Alignof(uint64_t) != 0 ||
      (tagged && *(const int32_t *)p != hmac)) {
    throw_type(env, "not a hash state of this module");
    return NULL;
  }
  return (void *)p;
}

static void *get_state(napi_env env, napi_value v, int hmac) {
  return get_state_buffer(env, v, hmac, 1);
}

/* A state of either kind: 1 for a MAC's, 0 for a hash's, -1 (thrown) for neither. */
static int state_kind(napi_env env, napi_value v) {
  const unsigned char *p;
  size_t bytes;
  if (!get_bytes(env, v, &p, &bytes)) return -1;
  if (bytes != sizeof(HashState) && bytes != sizeof(MacState)) {
    throw_type(env, "not a hash state of this module");
    return -1;
  }
  return bytes == sizeof(MacState);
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
  HashState *s = get_state_buffer(env, argv[0], 0, 0);
  if (s == NULL) return NULL;
  s->hmac = 0;
  s->instance = (int32_t)instance;
  int rc = crypthash_init(&s->hash, instance);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* update(state, data): a hash's or a MAC's. */
static napi_value Update(napi_env env, napi_callback_info info) {
  napi_value argv[2];
  const unsigned char *data;
  size_t bytes;
  if (!get_args(env, info, 2, argv)) return throw_pending(env);
  const int hmac = state_kind(env, argv[0]);
  void *s = hmac < 0 ? NULL : get_state(env, argv[0], hmac);
  if (s == NULL || !get_bytes(env, argv[1], &data, &bytes)) return NULL;
  int rc = hmac ? crypthash_hmac_update(&((MacState *)s)->mac, data, bytes)
                : crypthash_update(&((HashState *)s)->hash, data, bytes);
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* final(state, out): a MAC's, or a fixed-output hash's digest (out its size), or the next
 * out.length bytes of extendable output. */
static napi_value Final(napi_env env, napi_callback_info info) {
  napi_value argv[2];
  unsigned char *out;
  size_t n;
  if (!get_args(env, info, 2, argv)) return throw_pending(env);
  const int hmac = state_kind(env, argv[0]);
  void *s = hmac < 0 ? NULL : get_state(env, argv[0], hmac);
  if (s == NULL || !get_output(env, argv[1], &out, &n)) return NULL;
  int rc;
  if (hmac) {
    rc = crypthash_hmac_final(&((MacState *)s)->mac, out, n);
  } else {
    HashState *h = s;
    rc = crypthash_digest_size(h->instance) == 0 ? crypthash_squeeze(&h->hash, out, n)
                                                 : crypthash_final(&h->hash, out, n);
  }
  if (rc != CRYPTHASH_OK) return throw_library_error(env, rc);
  return NULL;
}

/* hash(index, data, out): one shot into out (its length the output length). */
static napi_value Hash(napi_env env, napi_callback_info info) {
  napi_value argv[3];
  enum crypthash_instance instance;
  const unsigned char *data;
  unsigned char *out;
  size_t bytes, n;
  if (!get_args(env, info, 3, argv) || !get_instance(env, argv[0], &instance) ||
      !get_bytes(env, argv[1], &data, &bytes) || !get_output(env, argv[2], &out, &n)) {
    return throw_pending(env);
  }
  int rc = n == 0 && crypthash_digest_size(instance) == 0
               ? CRYPTHASH_OK  /* no output asked of an extendable instance */
               : crypthash_hash(instance, data, (uint64_t)bytes * 8, out, (uint64_t)n * 8);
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
  MacState *s = get_state_buffer(env, argv[0], 1, 0);
  if (s == NULL) return NULL;
  s->hmac = 1;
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
} Job;

static void free_job(Job *job) {
  free(job->block);
  free(job->offsets);
  free(job->path);
  free(job->out);
  free(job);
}

static void many_execute(napi_env env, void *data) {
  (void)env;
  Job *job = data;
  const void **messages = malloc((job->count ? job->count : 1) * sizeof *messages);
  uint64_t *bits = malloc((job->count ? job->count : 1) * sizeof *bits);
  unsigned char **outs = malloc((job->count ? job->count : 1) * sizeof *outs);
  if (messages == NULL || bits == NULL || outs == NULL) {
    job->sys_errno = ENOMEM;
    job->syscall = "malloc";
  } else {
    for (size_t i = 0; i < job->count; ++i) {
      messages[i] = job->block + job->offsets[i];
      bits[i] = (uint64_t)(job->offsets[i + 1] - job->offsets[i]) * 8;
      outs[i] = job->out + i * job->out_bytes;
    }
    if (job->count > 0) {
      job->rc = crypthash_hash_many(job->instance, job->count, messages, bits, outs,
                                    (uint64_t)job->out_bytes * 8);
    }
  }
  free(messages);
  free(bits);
  free(outs);
}

static void file_execute(napi_env env, void *data) {
  (void)env;
  Job *job = data;
  enum { kChunk = 1 << 20 };
  unsigned char *chunk = malloc(kChunk);
  crypthash_hasher h;
  if (chunk == NULL) {
    job->sys_errno = ENOMEM;
    job->syscall = "malloc";
    return;
  }
  int fd = open(job->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    job->sys_errno = errno;
    job->syscall = "open";
    free(chunk);
    return;
  }
  job->rc = crypthash_init(&h, job->instance);
  while (job->rc == CRYPTHASH_OK) {
    ssize_t got = read(fd, chunk, kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      job->sys_errno = errno;
      job->syscall = "read";
      break;
    }
    if (got == 0) {
      job->rc = crypthash_digest_size(job->instance) == 0
                    ? crypthash_squeeze(&h, job->out, job->out_bytes)
                    : crypthash_final(&h, job->out, job->out_bytes);
      break;
    }
    job->rc = crypthash_update(&h, chunk, (size_t)got);
  }
  close(fd);
  wipe(&h, sizeof h);
  wipe(chunk, kChunk);
  free(chunk);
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

static void job_complete(napi_env env, napi_status status, void *data) {
  Job *job = data;
  napi_value result = NULL;
  int ok = 0;
  if (status != napi_ok) {
    napi_value code, message;
    napi_create_string_utf8(env, "ERR_CRYPTHASH_CANCELLED", NAPI_AUTO_LENGTH, &code);
    napi_create_string_utf8(env, "the hash was cancelled", NAPI_AUTO_LENGTH, &message);
    napi_create_error(env, code, message, &result);
  } else if (job->sys_errno != 0) {
    result = make_system_error(env, job);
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
  napi_delete_async_work(env, job->work);
  free_job(job);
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

/* hashMany(index, messages, n): a Promise of an array of Buffers, output i of message i. */
static napi_value HashMany(napi_env env, napi_callback_info info) {
  napi_value argv[3];
  enum crypthash_instance instance;
  size_t n;
  bool is_array = false;
  uint32_t count = 0;
  if (!get_args(env, info, 3, argv) || !get_instance(env, argv[0], &instance) ||
      !get_length(env, argv[2], &n)) {
    return throw_pending(env);
  }
  if (napi_is_array(env, argv[1], &is_array) != napi_ok || !is_array) {
    return throw_type(env, "the messages must be an array");
  }
  CHECK(napi_get_array_length(env, argv[1], &count));
  if (n > 0 && count > SIZE_MAX / 2 / n) return throw_type(env, "too much output asked for");
  Job *job = new_job(env, instance, n, count);
  if (job == NULL) return NULL;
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

/* hashFile(index, path, n): a Promise of the output for the file's bytes. */
static napi_value HashFile(napi_env env, napi_callback_info info) {
  napi_value argv[3];
  enum crypthash_instance instance;
  size_t n;
  if (!get_args(env, info, 3, argv) || !get_instance(env, argv[0], &instance) ||
      !get_length(env, argv[2], &n)) {
    return throw_pending(env);
  }
  Job *job = new_job(env, instance, n, 1);
  if (job == NULL) return NULL;
  if (!get_path(env, argv[1], job)) {
    free_job(job);
    return throw_pending(env);
  }
  return queue_job(env, job, file_execute, "crypthash.hashFile");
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
  for (int i = 0; i < CRYPTHASH_INSTANCE_COUNT; ++i) {
    const enum crypthash_instance instance = (enum crypthash_instance)i;
    napi_value entry, name, digest, block, extendable, default_length;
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
      {"init", Init},         {"update", Update},         {"final", Final},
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
             state_size, hmac_state_size;
  if (instances == NULL || error_codes == NULL ||
      napi_set_named_property(env, exports, "errorCodes", error_codes) != napi_ok ||
      napi_create_uint32(env, sizeof(HashState), &state_size) != napi_ok ||
      napi_set_named_property(env, exports, "stateSize", state_size) != napi_ok ||
      napi_create_uint32(env, sizeof(MacState), &hmac_state_size) != napi_ok ||
      napi_set_named_property(env, exports, "hmacStateSize", hmac_state_size) != napi_ok ||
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
