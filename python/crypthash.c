// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

/* crypthash: the family's instances for Python, with the interface of hashlib, over
 * libcrypthash (linked in statically).
 *
 *   >>> import crypthash
 *   >>> crypthash.fsponge768(b"abc").hexdigest()
 *   >>> h = crypthash.new("xof128"); h.update(b"abc"); h.digest(64)
 *
 * Objects are hashlib's: update/digest/hexdigest/copy, name, digest_size, block_size. digest()
 * finishes a copy of the state, so an object may be updated after it. The extendable-output
 * instances take the output length as hashlib's shake_256 does and hand out readers for long
 * output. Updates of HASH_GIL_MINSIZE bytes or more hash without the interpreter lock, under a
 * lock of the object's own, as hashlib does. export() saves a hash in progress (or a reader's
 * position) as the library's saved state, and resume() makes the object of its instance again;
 * pickle and copy go through the two.
 * The tree instances are extendable-output objects of their own type, with a customization
 * string, and an update of many chunks may hash them on several threads (threads=).
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pthread.h>
#include <pythread.h>
#include <stddef.h>
#include <string.h>

#include "libcrypthash.h"

/* Updates and outputs of at least this many bytes release the interpreter lock (as hashlib). */
#define HASH_GIL_MINSIZE 2048

/* Every instance: the sponge instances, then the tree instances. */
#define ALL_INSTANCES (CRYPTHASH_INSTANCE_COUNT + CRYPTHASH_TREE_COUNT)

/* A threaded tree update gives each thread at least this many chunks (128 KiB), so that starting
 * a thread costs little beside its work, and uses at most TREE_MAX_THREADS threads. */
#define TREE_MIN_SLICE 16
#define TREE_MAX_THREADS 256
/* Chaining values are made for at most this many chunks (128 MiB of input) at a time, so that a
 * huge buffer needs no huge allocation. */
#define TREE_WINDOW 16384

typedef struct {
  PyTypeObject *hash_type;    /* fixed-output instances */
  PyTypeObject *xof_type;     /* extendable-output instances */
  PyTypeObject *tree_type;    /* tree instances */
  PyTypeObject *reader_type;  /* the output stream of an extendable-output or tree hash */
  PyObject *names[ALL_INSTANCES];
} module_state;

/* The hasher of either kind; an object of a sponge instance has room for the first member only. */
typedef union {
  crypthash_hasher sponge;
  crypthash_tree_hasher tree;
} any_hasher;

/* A hash in progress, or (for a reader) its output stream. The lock exists from the first
 * update or output long enough to release the interpreter lock; until then the interpreter lock
 * alone keeps the object consistent. */
typedef struct {
  PyObject_HEAD
  PyThread_type_lock lock;
  int instance;
  int threads;     /* tree: the most threads an update may use */
  any_hasher h;
} hash_object;

/* The size of an object of a sponge instance (Hash, HashXOF, and their readers' need). */
#define SPONGE_OBJECT_SIZE (offsetof(hash_object, h) + sizeof(crypthash_hasher))

/* For module functions, which receive the module as their first argument. */
static module_state *state_of_module(PyObject *module) {
  return (module_state *)PyModule_GetState(module);
}

/* For methods, which receive only the object. The lookup works because add_type creates the types
   tied to their module; the types cannot be subclassed, so the object's type is always one of
   those three. */
static module_state *state_of_object(PyObject *self) {
  return (module_state *)PyType_GetModuleState(Py_TYPE(self));
}

static int is_xof(int instance) {
  return crypthash_extendable((enum crypthash_instance)instance) == 1;
}

static int is_tree(int instance) {
  return crypthash_tree_chunk_size((enum crypthash_instance)instance) != 0;
}

/* Room for the longest digest of the instance list. */
#define DIGEST_ROOM_(name, ENUM, Type, mode, rate, digest, rounds) unsigned char name[digest + 1];
typedef union {
  CRYPTHASH_INSTANCE_LIST(DIGEST_ROOM_)
} digest_room;
#undef DIGEST_ROOM_

/* ---- Errors ----------------------------------------------------------------------------- */

/* Turns a nonzero libcrypthash result into a Python exception; returns -1 for it, 0 for 0. */
static int check(int rc) {
  /* Sets an exception, so the interpreter lock must be held: callers that release it store the
     result first and come here after taking it back. */
  switch (rc) {
    case CRYPTHASH_OK:
      return 0;
    case CRYPTHASH_ERROR_PARTIAL:
      PyErr_SetString(PyExc_ValueError,
                      "update after update_bits() ended inside a byte: that was the last update");
      return -1;
    case CRYPTHASH_ERROR_LENGTH:
      PyErr_SetString(PyExc_OverflowError, "message longer than 2**64 - 1 bits");
      return -1;
    /* Results with no special meaning to a Python caller become a RuntimeError carrying the
       library's own text. */
    default:
      PyErr_Format(PyExc_RuntimeError, "libcrypthash: %s", crypthash_strerror(rc));
      return -1;
  }
}

/* ---- Arguments -------------------------------------------------------------------------- */

/* Fills out[i] with the argument named names[i], given by position (the first npos names) or
 * by keyword, or NULL when absent; the first nrequired are required. Messages follow the
 * interpreter's own. */
static int parse_args(const char *fname, PyObject *const *args, Py_ssize_t nargs,
                      PyObject *kwnames, const char *const names[], int nnames, int npos,
                      int nrequired, PyObject *out[]) {
  /* Only the first npos names may be given by position; the later ones are keyword-only. The
     constructors pass npos 1 for data, so string and usedforsecurity need their names. */
  if (nargs > npos) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d positional argument%s (%zd given)",
                 fname, npos, npos == 1 ? "" : "s", nargs);
    return -1;
  }
  /* Each slot is set before keywords are looked at, so NULL reliably means absent from here on.
     The references stored are borrowed from the caller's argument array. */
  for (int i = 0; i < nnames; i++) out[i] = i < nargs ? args[i] : NULL;
  /* The calling convention passes NULL, not an empty tuple, when there are no keywords. */
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; k++) {
    PyObject *key = PyTuple_GET_ITEM(kwnames, k);
    /* A linear search is enough for at most four names. Ending with i equal to nnames means that
       no name matched. */
    int i = 0;
    while (i < nnames && PyUnicode_CompareWithASCIIString(key, names[i]) != 0) i++;
    if (i == nnames) {
      PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for %s()", key, fname);
      return -1;
    }
    /* A slot already filled came from a position, so the call gave the same argument twice, as in
       new("xof128", name="xof128"). */
    if (out[i]) {
      PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%d)",
                   fname, names[i], i + 1);
      return -1;
    }
    /* Keyword values follow the positional ones in the same array. For new("xof128", data=b"a"),
       nargs is 1 and k is 0, so args[1] goes into slot 1. */
    out[i] = args[nargs + k];
  }
  /* Required names may arrive by either route, so this can be checked only after both loops have
     run. */
  for (int i = 0; i < nrequired; i++) {
    if (!out[i]) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", fname,
                   names[i], i + 1);
      return -1;
    }
  }
  return 0;
}

/* The bytes of a message argument, refused as hashlib refuses them. */
static int get_message(PyObject *obj, Py_buffer *view) {
  /* A str has no buffer interface and would fail the next test anyway; testing it first gives the
     message that tells the caller to encode it. */
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "Strings must be encoded before hashing");
    return -1;
  }
  if (!PyObject_CheckBuffer(obj)) {
    PyErr_SetString(PyExc_TypeError, "object supporting the buffer API required");
    return -1;
  }
  /* A simple request asks for one contiguous run of bytes, which is what the library reads. On
     success the caller owns the view and must release it; on failure there is nothing to release. */
  if (PyObject_GetBuffer(obj, view, PyBUF_SIMPLE) < 0) return -1;
  /* The view is already held at this point, so it is released here: callers release it only when
     this function returns 0. */
  if (view->ndim > 1) {
    PyErr_SetString(PyExc_BufferError, "Buffer must be single dimension");
    PyBuffer_Release(view);
    return -1;
  }
  return 0;
}

/* An output length in bytes: an integer, not negative. */
static int get_length(PyObject *obj, Py_ssize_t *length) {
  /* Passing an exception type makes a value too large for Py_ssize_t raise OverflowError; without
     one it would be clipped silently to the largest value. */
  const Py_ssize_t n = PyNumber_AsSsize_t(obj, PyExc_OverflowError);
  /* -1 is also what an honest argument of -1 gives, so only a pending exception marks failure. A
     plain -1 goes on to the ValueError below. */
  if (n == -1 && PyErr_Occurred()) return -1;
  if (n < 0) {
    PyErr_SetString(PyExc_ValueError, "length must not be negative");
    return -1;
  }
  *length = n;
  return 0;
}

/* The number of threads a tree hash may use: None for one, else an integer of at least 1,
 * TREE_MAX_THREADS at most (a larger one is taken as that). */
static int get_threads(PyObject *obj, int *threads) {
  *threads = 1;
  if (!obj || obj == Py_None) return 0;
  const Py_ssize_t n = PyNumber_AsSsize_t(obj, NULL);
  if (n == -1 && PyErr_Occurred()) return -1;
  if (n < 1) {
    PyErr_SetString(PyExc_ValueError, "threads must be at least 1");
    return -1;
  }
  *threads = n < TREE_MAX_THREADS ? (int)n : TREE_MAX_THREADS;
  return 0;
}

/* ---- The object's lock ------------------------------------------------------------------ */

static void enter(hash_object *self) {
  /* The first attempt does not wait, so the uncontended case keeps the interpreter lock. Waiting
     has to release it: a thread that waited here owns this lock while it asks for the interpreter
     lock back, and two threads each holding one and waiting for the other would never continue. */
  if (self->lock && !PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    Py_END_ALLOW_THREADS
  }
}

/* Pairs with enter. The lock cannot appear between the two calls, because it is created under the
   interpreter lock, which an object without a lock keeps for the whole short operation. */
static void leave(hash_object *self) {
  if (self->lock) PyThread_release_lock(self->lock);
}

/* Makes the lock before the first long operation. Without memory for it the operation keeps
 * the interpreter lock instead, which is just as safe. */
static int can_release_gil(hash_object *self, Py_ssize_t bytes) {
  /* The limit is inclusive: 2047 bytes keep the interpreter lock and 2048 release it. */
  if (bytes < HASH_GIL_MINSIZE) return 0;
  /* The caller holds the interpreter lock here, so two threads cannot both create one. Once made,
     it stays until the object dies, and short operations take it too, through enter; otherwise
     they could touch the state during another thread's long update. */
  if (!self->lock) self->lock = PyThread_allocate_lock();
  return self->lock != NULL;
}

/* The state, cloned under the object's lock (only the member of the object's kind). */
static void snapshot(hash_object *self, any_hasher *copy) {
  enter(self);
  if (is_tree(self->instance))
    copy->tree = self->h.tree;
  else
    copy->sponge = self->h.sponge;
  leave(self);
}

/* ---- Objects ---------------------------------------------------------------------------- */

static hash_object *new_object(PyTypeObject *type, int instance) {
  hash_object *self = PyObject_New(hash_object, type);
  if (self) {
    self->lock = NULL;
    self->instance = instance;
    self->threads = 1;
  }
  return self;
}

/* The type is read first because the object's memory is gone when its reference is dropped. No
   operation can still hold the lock, since a running method keeps a reference to the object. */
static void object_dealloc(hash_object *self) {
  PyTypeObject *type = Py_TYPE(self);
  if (self->lock) PyThread_free_lock(self->lock);
  PyObject_Free(self);
  Py_DECREF(type);
}

/* Adds the bytes of data, or (nbits not NULL) its first *nbits bits. */
static int absorb(hash_object *self, PyObject *data, const uint64_t *nbits) {
  Py_buffer view;
  if (get_message(data, &view) < 0) return -1;
  if (nbits && *nbits > (uint64_t)view.len * 8) {
    PyErr_Format(PyExc_ValueError, "nbits is %llu but the data hold only %zd bits",
                 (unsigned long long)*nbits, view.len * 8);
    PyBuffer_Release(&view);
    return -1;
  }
  int rc;
  if (can_release_gil(self, view.len)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    rc = nbits ? crypthash_update_bits(&self->h.sponge, view.buf, *nbits)
               : crypthash_update(&self->h.sponge, view.buf, (size_t)view.len);
    PyThread_release_lock(self->lock);
    Py_END_ALLOW_THREADS
  } else {
    enter(self);
    rc = nbits ? crypthash_update_bits(&self->h.sponge, view.buf, *nbits)
               : crypthash_update(&self->h.sponge, view.buf, (size_t)view.len);
    leave(self);
  }
  PyBuffer_Release(&view);
  return check(rc);
}

/* ---- Tree updates on several threads ----------------------------------------------------- */

/* A run of whole chunks hashed into their chaining values, on a thread of its own or the
 * caller's. */
typedef struct {
  int instance;
  const unsigned char *data;
  size_t count;
  unsigned char *cvs;
  int rc;
  pthread_t thread;
} tree_slice;

static void *hash_slice(void *arg) {
  tree_slice *slice = arg;
  slice->rc = crypthash_tree_chunks((enum crypthash_instance)slice->instance, slice->data,
                                    slice->count, slice->cvs);
  return NULL;
}

/* The chaining values of `count` whole chunks at data into cvs, on up to `workers` threads, the
 * caller's among them. A thread that cannot be started leaves its run to the caller, and
 * without memory for the runs the caller hashes them all: fewer threads, never a failure. */
static int chunks_on_threads(int instance, const unsigned char *data, size_t count,
                             unsigned char *cvs, int workers) {
  tree_slice *slices = PyMem_RawCalloc((size_t)workers, sizeof *slices);
  if (!slices) return crypthash_tree_chunks((enum crypthash_instance)instance, data, count, cvs);
  /* Runs of a multiple of four chunks, which the four-state kernels take at once. */
  size_t start = 0;
  for (int i = 0; i < workers; i++) {
    size_t end = i + 1 == workers ? count : (count * (size_t)(i + 1) / (size_t)workers) & ~(size_t)3;
    if (end < start) end = start;
    slices[i] = (tree_slice){instance, data + start * CRYPTHASH_TREE_CHUNK, end - start,
                             cvs + start * CRYPTHASH_TREE_CV_SIZE, CRYPTHASH_OK, 0};
    start = end;
  }
  int *started = PyMem_RawCalloc((size_t)workers, sizeof *started);
  for (int i = 1; started && i < workers; i++)
    started[i] = pthread_create(&slices[i].thread, NULL, hash_slice, &slices[i]) == 0;
  int rc = CRYPTHASH_OK;
  for (int i = 0; i < workers; i++) {
    if (i == 0 || !started || !started[i]) hash_slice(&slices[i]);
  }
  for (int i = 1; started && i < workers; i++) {
    if (started[i]) pthread_join(slices[i].thread, NULL);
  }
  for (int i = 0; i < workers; i++) {
    if (rc == CRYPTHASH_OK) rc = slices[i].rc;
  }
  PyMem_RawFree(started);
  PyMem_RawFree(slices);
  return rc;
}

/* Adds bytes to a tree hash: with more than one thread allowed, up to the next chunk boundary
 * through the hasher, the whole chunks after it on threads of their own, their chaining values
 * in order, and the rest through the hasher. The same output as one crypthash_tree_update. */
static int tree_take(hash_object *self, const unsigned char *data, size_t bytes) {
  crypthash_tree_hasher *t = &self->h.tree;
  const uint64_t chunk = CRYPTHASH_TREE_CHUNK;
  /* Most updates: one thread, or too short for the threads to be worth starting. */
  if (self->threads < 2 || bytes / chunk < 2 * TREE_MIN_SLICE)
    return crypthash_tree_update(t, data, bytes);
  /* The first chunk always goes through the hasher. The library knows where the boundaries lie. */
  uint64_t taken = 0;
  int rc = crypthash_tree_input_size(t, &taken);
  if (rc != CRYPTHASH_OK) return rc;
  const uint64_t to_boundary = taken < chunk ? chunk - taken : (chunk - taken % chunk) % chunk;
  const size_t head = to_boundary < bytes ? (size_t)to_boundary : bytes;
  size_t chunks = (bytes - head) / CRYPTHASH_TREE_CHUNK;
  if (chunks < 2 * TREE_MIN_SLICE) return crypthash_tree_update(t, data, bytes);
  rc = crypthash_tree_update(t, data, head);
  data += head;
  bytes -= head;
  unsigned char *cvs = NULL;
  size_t room = 0;
  while (rc == CRYPTHASH_OK && chunks > 0) {
    const size_t n = chunks < TREE_WINDOW ? chunks : TREE_WINDOW;
    size_t workers = n / TREE_MIN_SLICE;
    if (workers > (size_t)self->threads) workers = (size_t)self->threads;
    if (workers >= 2 && room < n) {
      PyMem_RawFree(cvs);
      cvs = PyMem_RawMalloc(n * CRYPTHASH_TREE_CV_SIZE);
      room = cvs ? n : 0;
    }
    const size_t length = n * CRYPTHASH_TREE_CHUNK;
    if (workers < 2 || !cvs) {
      rc = crypthash_tree_update(t, data, length);
    } else {
      rc = chunks_on_threads(self->instance, data, n, cvs, (int)workers);
      if (rc == CRYPTHASH_OK) rc = crypthash_tree_update_cvs(t, cvs, n);
    }
    data += length;
    bytes -= length;
    chunks -= n;
  }
  PyMem_RawFree(cvs);
  return rc == CRYPTHASH_OK ? crypthash_tree_update(t, data, bytes) : rc;
}

/* Adds the bytes of data to a tree hash. */
static int absorb_tree(hash_object *self, PyObject *data) {
  Py_buffer view;
  if (get_message(data, &view) < 0) return -1;
  int rc;
  if (can_release_gil(self, view.len)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    rc = tree_take(self, view.buf, (size_t)view.len);
    PyThread_release_lock(self->lock);
    Py_END_ALLOW_THREADS
  } else {
    enter(self);
    rc = tree_take(self, view.buf, (size_t)view.len);
    leave(self);
  }
  PyBuffer_Release(&view);
  return check(rc);
}

/* A new hash of the instance over data (NULL: the empty message), as the constructors and new()
 * make it. */
static PyObject *make_hash(module_state *st, int instance, PyObject *data) {
  hash_object *self = new_object(is_xof(instance) ? st->xof_type : st->hash_type, instance);
  if (!self) return NULL;
  if (check(crypthash_init(&self->h.sponge, (enum crypthash_instance)instance)) < 0 ||
      (data && absorb(self, data, NULL) < 0)) {
    Py_DECREF(self);
    return NULL;
  }
  return (PyObject *)self;
}

/* A new tree hash of the instance with the customization string custom (NULL: empty), hashing
 * on up to `threads` threads, over data (NULL: the empty input). */
static PyObject *make_tree(module_state *st, int instance, PyObject *data, PyObject *custom,
                           int threads) {
  Py_buffer view = {0};
  if (custom) {
    if (PyUnicode_Check(custom) || !PyObject_CheckBuffer(custom))
      return PyErr_Format(PyExc_TypeError, "custom must be a bytes-like object, not %s",
                          Py_TYPE(custom)->tp_name);
    if (PyObject_GetBuffer(custom, &view, PyBUF_SIMPLE) < 0) return NULL;
    if (view.len > CRYPTHASH_TREE_CUSTOM_MAX) {
      PyErr_Format(PyExc_ValueError, "custom has %zd bytes, more than the %d a tree hash takes",
                   view.len, CRYPTHASH_TREE_CUSTOM_MAX);
      PyBuffer_Release(&view);
      return NULL;
    }
  }
  hash_object *self = new_object(st->tree_type, instance);
  int rc = CRYPTHASH_ERROR_NULL;
  if (self) {
    self->threads = threads;
    rc = crypthash_tree_init(&self->h.tree, (enum crypthash_instance)instance,
                             custom ? view.buf : NULL, custom ? (size_t)view.len : 0);
  }
  if (custom) PyBuffer_Release(&view);
  if (!self) return NULL;
  if (check(rc) < 0 || (data && absorb_tree(self, data) < 0)) {
    Py_DECREF(self);
    return NULL;
  }
  return (PyObject *)self;
}

PyDoc_STRVAR(update_doc,
             "update($self, data, /)\n--\n\n"
             "Adds the bytes of data (any object with the buffer protocol) to the message.");

/* Returns None, as hashlib's update does, so calls cannot be chained. */
static PyObject *hash_update(hash_object *self, PyObject *data) {
  if (absorb(self, data, NULL) < 0) return NULL;
  Py_RETURN_NONE;
}

PyDoc_STRVAR(update_bits_doc,
             "update_bits($self, data, nbits, /)\n--\n\n"
             "Adds the first nbits bits of data to the message, bits counted from the most\n"
             "significant of each byte down. When nbits is not a multiple of 8 this ends the\n"
             "message: a later update is refused with ValueError.");

/* nbits may be anything from 0 to 2**64 - 1, which no single signed conversion covers, so the
   value is read in two steps. Whether it fits the data is left to absorb. */
static PyObject *hash_update_bits(hash_object *self, PyObject *const *args, Py_ssize_t nargs) {
  if (nargs != 2) {
    PyErr_Format(PyExc_TypeError, "update_bits() takes exactly 2 arguments (%zd given)", nargs);
    return NULL;
  }
  /* Accepts any object with __index__ and refuses floats. It returns a new reference, dropped as
     soon as the number has been read. */
  PyObject *n = PyNumber_Index(args[1]);
  if (!n) return NULL;
  int overflow;
  /* An overflow is reported through the flag, without an exception, so large and very negative
     values can be told apart afterwards. */
  const long long signed_bits = PyLong_AsLongLongAndOverflow(n, &overflow);
  uint64_t nbits = (uint64_t)signed_bits;
  /* Taken from 2**63 up: 2**63 itself is converted here, while 2**64 does not fit either and
     leaves an OverflowError for the check below. */
  if (overflow > 0) nbits = PyLong_AsUnsignedLongLong(n);
  Py_DECREF(n);
  /* Covers both conversions at once. It has to come before the sign test, which would otherwise
     replace the OverflowError. */
  if (PyErr_Occurred()) return NULL;
  /* Two kinds of negative value end here: one below the range of long long, with overflow -1, and
     one inside it such as -5. The second test needs overflow to be 0, because the result is also
     -1 when the value was too large. */
  if (overflow < 0 || (!overflow && signed_bits < 0)) {
    PyErr_SetString(PyExc_ValueError, "nbits must not be negative");
    return NULL;
  }
  if (absorb(self, args[0], &nbits) < 0) return NULL;
  Py_RETURN_NONE;
}

PyDoc_STRVAR(copy_doc, "copy($self, /)\n--\n\nA copy of the hash in progress.");

static PyObject *hash_copy(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  hash_object *copy = new_object(Py_TYPE(self), self->instance);
  if (copy) {
    enter(self);  /* not while another thread updates it */
    copy->threads = self->threads;
    if (is_tree(self->instance))
      copy->h.tree = self->h.tree;
    else
      copy->h.sponge = self->h.sponge;
    leave(self);
  }
  return (PyObject *)copy;
}

PyDoc_STRVAR(tree_update_doc,
             "update($self, data, /)\n--\n\n"
             "Adds the bytes of data (any object with the buffer protocol) to the input; the\n"
             "whole chunks of a long buffer are hashed on the threads the constructor allowed.");

static PyObject *tree_update(hash_object *self, PyObject *data) {
  if (absorb_tree(self, data) < 0) return NULL;
  Py_RETURN_NONE;
}

PyDoc_STRVAR(export_doc,
             "export($self, /)\n--\n\n"
             "The hash in progress as bytes (the library's saved state): crypthash.resume()\n"
             "continues it, in this process or another, on any kernel or machine.");

/* The saved state of h, a hasher of the instance's kind, as a bytes object. */
static PyObject *export_hasher(int instance, const any_hasher *h) {
  const int tree = is_tree(instance);
  const size_t size = tree ? CRYPTHASH_TREE_EXPORT_SIZE : CRYPTHASH_EXPORT_SIZE;
  PyObject *saved = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
  if (!saved) return NULL;
  unsigned char *out = (unsigned char *)PyBytes_AS_STRING(saved);
  if (check(tree ? crypthash_tree_export(&h->tree, out, size)
                 : crypthash_export(&h->sponge, out, size)) < 0)
    Py_CLEAR(saved);
  return saved;
}

static PyObject *hash_export(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  any_hasher copy;
  snapshot(self, &copy);
  return export_hasher(self->instance, &copy);
}

PyDoc_STRVAR(reduce_doc,
             "__reduce__($self, /)\n--\n\n"
             "For pickle and copy: crypthash.resume() of the saved state (and a tree's threads).");

/* (crypthash.resume, (saved,)) and, when given, the state that pickle sets by attribute. */
static PyObject *reduce_to_resume(PyObject *self, PyObject *saved, PyObject *attributes) {
  if (!saved) return NULL;
  PyObject *module = PyType_GetModule(Py_TYPE(self));
  PyObject *resume = module ? PyObject_GetAttrString(module, "resume") : NULL;
  PyObject *result = NULL;
  if (resume)
    result = attributes ? Py_BuildValue("O(O)(OO)", resume, saved, Py_None, attributes)
                        : Py_BuildValue("O(O)", resume, saved);
  Py_XDECREF(resume);
  Py_DECREF(saved);
  return result;
}

static PyObject *hash_reduce(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  return reduce_to_resume((PyObject *)self, hash_export(self, NULL), NULL);
}

/* A tree keeps its threads, which its saved state (the same on every machine) leaves out. */
static PyObject *tree_reduce(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  PyObject *saved = hash_export(self, NULL);
  if (!saved || self->threads == 1) return reduce_to_resume((PyObject *)self, saved, NULL);
  PyObject *attributes = Py_BuildValue("{si}", "threads", self->threads);
  if (!attributes) {
    Py_DECREF(saved);
    return NULL;
  }
  PyObject *result = reduce_to_resume((PyObject *)self, saved, attributes);
  Py_DECREF(attributes);
  return result;
}

/* The caller must make sure that n * 2 fits in Py_ssize_t. A largest character of 127 gives a
   compact ASCII string with one byte per character, which is why the digits can be stored
   directly. */
static PyObject *hex_of(const unsigned char *bytes, Py_ssize_t n) {
  static const char digits[] = "0123456789abcdef";
  PyObject *hex = PyUnicode_New(n * 2, 127);
  if (!hex) return NULL;
  Py_UCS1 *out = PyUnicode_1BYTE_DATA(hex);
  for (Py_ssize_t i = 0; i < n; i++) {
    /* High half first: a byte 0xAF gives 'a' and then 'f'. */
    out[2 * i] = (Py_UCS1)digits[bytes[i] >> 4];
    out[2 * i + 1] = (Py_UCS1)digits[bytes[i] & 15];
  }
  return hex;
}

/* Fixed output: the digest of the message so far, from a finished copy of the state. */
static int final_digest(hash_object *self, unsigned char *out, size_t size) {
  any_hasher copy;
  snapshot(self, &copy);
  return check(crypthash_final(&copy.sponge, out, size));
}

PyDoc_STRVAR(digest_doc, "digest($self, /)\n--\n\nThe digest of the message so far, as bytes.");

/* Used for fixed-output objects only, where the size comes from the instance and is never 0. The
   digest is written straight into the new bytes object. */
static PyObject *hash_digest(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  const size_t size = crypthash_digest_size((enum crypthash_instance)self->instance);
  PyObject *digest = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size);
  if (digest && final_digest(self, (unsigned char *)PyBytes_AS_STRING(digest), size) < 0)
    Py_CLEAR(digest);
  return digest;
}

PyDoc_STRVAR(hexdigest_doc,
             "hexdigest($self, /)\n--\n\nThe digest of the message so far, as lower-case hexadecimal.");

static PyObject *hash_hexdigest(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  unsigned char digest[sizeof(digest_room)];
  const size_t size = crypthash_digest_size((enum crypthash_instance)self->instance);
  /* Keeps the write inside the stack buffer should the library linked in report a longer digest
     than the header's instance list. */
  if (size > sizeof digest) return PyErr_Format(PyExc_RuntimeError, "digest of %zu bytes", size);
  if (final_digest(self, digest, size) < 0) return NULL;
  return hex_of(digest, (Py_ssize_t)size);
}

/* The next `bytes` bytes of output of h, a hasher of the instance's kind. */
static int squeeze_any(int instance, any_hasher *h, unsigned char *out, size_t bytes) {
  return is_tree(instance) ? crypthash_tree_squeeze(&h->tree, out, bytes)
                           : crypthash_squeeze(&h->sponge, out, bytes);
}

/* Extendable output: the first `length` bytes of output of the message so far. The squeeze runs
 * on a copy, so only the copying needs the object's lock. */
static int squeeze_from_start(hash_object *self, unsigned char *out, size_t length) {
  if (length == 0) return 0;
  any_hasher copy;
  snapshot(self, &copy);
  int rc;
  if (length >= HASH_GIL_MINSIZE) {
    Py_BEGIN_ALLOW_THREADS
    rc = squeeze_any(self->instance, &copy, out, length);
    Py_END_ALLOW_THREADS
  } else {
    rc = squeeze_any(self->instance, &copy, out, length);
  }
  return check(rc);
}

static const char *const length_kw[] = {"length"};

PyDoc_STRVAR(xof_digest_doc,
             "digest($self, /, length)\n--\n\nThe first length bytes of output of the message so far.");

/* Each call starts at the beginning of the output again, so digest(64) begins with the bytes of
   digest(32). A caller who wants the bytes after those uses a reader. */
static PyObject *xof_digest(hash_object *self, PyObject *const *args, Py_ssize_t nargs,
                            PyObject *kwnames) {
  PyObject *arg;
  Py_ssize_t length;
  if (parse_args("digest", args, nargs, kwnames, length_kw, 1, 1, 1, &arg) < 0 ||
      get_length(arg, &length) < 0)
    return NULL;
  PyObject *digest = PyBytes_FromStringAndSize(NULL, length);
  if (digest &&
      squeeze_from_start(self, (unsigned char *)PyBytes_AS_STRING(digest), (size_t)length) < 0)
    Py_CLEAR(digest);
  return digest;
}

PyDoc_STRVAR(xof_hexdigest_doc,
             "hexdigest($self, /, length)\n--\n\n"
             "The first length bytes of output of the message so far, as hexadecimal.");

static PyObject *xof_hexdigest(hash_object *self, PyObject *const *args, Py_ssize_t nargs,
                               PyObject *kwnames) {
  PyObject *arg;
  Py_ssize_t length;
  if (parse_args("hexdigest", args, nargs, kwnames, length_kw, 1, 1, 1, &arg) < 0 ||
      get_length(arg, &length) < 0)
    return NULL;
  /* The text is twice as long as the output, so this keeps n * 2 in hex_of from overflowing; the
     failure is reported as lack of memory. */
  if (length > PY_SSIZE_T_MAX / 2) return PyErr_NoMemory();
  /* Asks for at least one byte, so that a length of 0 goes through the same path and gives an
     empty string. The buffer is on the heap because the caller chooses the length. */
  unsigned char *digest = PyMem_Malloc(length ? (size_t)length : 1);
  if (!digest) return PyErr_NoMemory();
  PyObject *hex = NULL;
  /* hex stays NULL when the squeeze fails, so the buffer is freed on one path for both outcomes
     and the exception already set is passed on. */
  if (squeeze_from_start(self, digest, (size_t)length) == 0) hex = hex_of(digest, length);
  PyMem_Free(digest);
  return hex;
}

PyDoc_STRVAR(reader_doc,
             "reader($self, /)\n--\n\n"
             "A reader of the output of the message so far: read(n) and readinto(buffer)\n"
             "return the next bytes of one stream, as long as wanted. The hash itself is not\n"
             "changed.");

static PyObject *xof_reader(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  hash_object *reader =
      new_object(state_of_object((PyObject *)self)->reader_type, self->instance);
  if (reader) snapshot(self, &reader->h);
  return (PyObject *)reader;
}

/* The string is shared by all objects of the instance, so the caller is given a new reference to
   it. Readers use this getter too, as they have the same layout and belong to the same module. */
static PyObject *hash_get_name(hash_object *self, void *Py_UNUSED(closure)) {
  return Py_NewRef(state_of_object((PyObject *)self)->names[self->instance]);
}

static PyObject *hash_get_digest_size(hash_object *self, void *Py_UNUSED(closure)) {
  return PyLong_FromSize_t(crypthash_digest_size((enum crypthash_instance)self->instance));
}

static PyObject *hash_get_block_size(hash_object *self, void *Py_UNUSED(closure)) {
  return PyLong_FromSize_t(crypthash_block_size((enum crypthash_instance)self->instance));
}

static PyObject *tree_get_threads(hash_object *self, void *Py_UNUSED(closure)) {
  return PyLong_FromLong(self->threads);
}

static int tree_set_threads(hash_object *self, PyObject *value, void *Py_UNUSED(closure)) {
  if (!value) {
    PyErr_SetString(PyExc_AttributeError, "threads cannot be deleted");
    return -1;
  }
  int threads;
  if (get_threads(value, &threads) < 0) return -1;
  enter(self);
  self->threads = threads;
  leave(self);
  return 0;
}

/* Shows the instance and the address, not the digest, so printing an object costs no hashing and
   takes no lock. */
static PyObject *hash_repr(hash_object *self) {
  return PyUnicode_FromFormat("<%U %s object @ %p>",
                              state_of_object((PyObject *)self)->names[self->instance],
                              Py_TYPE(self)->tp_name, self);
}

static PyGetSetDef hash_getset[] = {
    {"name", (getter)hash_get_name, NULL, "The instance's name, as new() takes it.", NULL},
    {"digest_size", (getter)hash_get_digest_size, NULL,
     "Bytes of digest() (0 for extendable output, whose length the caller chooses).", NULL},
    {"block_size", (getter)hash_get_block_size, NULL, "The rate in bytes.", NULL},
    {NULL, NULL, NULL, NULL, NULL}};

static PyGetSetDef tree_getset[] = {
    {"name", (getter)hash_get_name, NULL, "The instance's name, as new() takes it.", NULL},
    {"digest_size", (getter)hash_get_digest_size, NULL,
     "0: the caller chooses the output length, as for shake_256.", NULL},
    {"block_size", (getter)hash_get_block_size, NULL, "The rate of the sponge in bytes.", NULL},
    {"threads", (getter)tree_get_threads, (setter)tree_set_threads,
     "The most threads an update may hash chunks on (1: the caller's alone); settable.", NULL},
    {NULL, NULL, NULL, NULL, NULL}};

#define COMMON_METHODS                                                                \
  {"update", (PyCFunction)hash_update, METH_O, update_doc},                           \
      {"update_bits", (PyCFunction)(void (*)(void))hash_update_bits, METH_FASTCALL,   \
       update_bits_doc},                                                              \
      {"copy", (PyCFunction)hash_copy, METH_NOARGS, copy_doc},                         \
      {"export", (PyCFunction)hash_export, METH_NOARGS, export_doc},                   \
      {"__reduce__", (PyCFunction)hash_reduce, METH_NOARGS, reduce_doc}

static PyMethodDef hash_methods[] = {
    COMMON_METHODS,
    {"digest", (PyCFunction)hash_digest, METH_NOARGS, digest_doc},
    {"hexdigest", (PyCFunction)hash_hexdigest, METH_NOARGS, hexdigest_doc},
    {NULL, NULL, 0, NULL}};

static PyMethodDef tree_methods[] = {
    {"update", (PyCFunction)tree_update, METH_O, tree_update_doc},
    {"copy", (PyCFunction)hash_copy, METH_NOARGS, copy_doc},
    {"export", (PyCFunction)hash_export, METH_NOARGS, export_doc},
    {"__reduce__", (PyCFunction)tree_reduce, METH_NOARGS, reduce_doc},
    {"digest", (PyCFunction)(void (*)(void))xof_digest, METH_FASTCALL | METH_KEYWORDS,
     xof_digest_doc},
    {"hexdigest", (PyCFunction)(void (*)(void))xof_hexdigest, METH_FASTCALL | METH_KEYWORDS,
     xof_hexdigest_doc},
    {"reader", (PyCFunction)xof_reader, METH_NOARGS, reader_doc},
    {NULL, NULL, 0, NULL}};

/* digest and hexdigest take a length here, given by position or by name, where the fixed-output
   table has versions without arguments. */
static PyMethodDef xof_methods[] = {
    COMMON_METHODS,
    {"digest", (PyCFunction)(void (*)(void))xof_digest, METH_FASTCALL | METH_KEYWORDS,
     xof_digest_doc},
    {"hexdigest", (PyCFunction)(void (*)(void))xof_hexdigest, METH_FASTCALL | METH_KEYWORDS,
     xof_hexdigest_doc},
    {"reader", (PyCFunction)xof_reader, METH_NOARGS, reader_doc},
    {NULL, NULL, 0, NULL}};

static PyType_Slot hash_slots[] = {{Py_tp_dealloc, object_dealloc},
                                   {Py_tp_repr, hash_repr},
                                   {Py_tp_methods, hash_methods},
                                   {Py_tp_getset, hash_getset},
                                   {Py_tp_doc, "A hash in progress of a fixed-output instance."},
                                   {0, NULL}};

static PyType_Slot xof_slots[] = {
    {Py_tp_dealloc, object_dealloc},
    {Py_tp_repr, hash_repr},
    {Py_tp_methods, xof_methods},
    {Py_tp_getset, hash_getset},
    {Py_tp_doc, "A hash in progress of an extendable-output instance."},
    {0, NULL}};

static PyType_Slot tree_slots[] = {
    {Py_tp_dealloc, object_dealloc},
    {Py_tp_repr, hash_repr},
    {Py_tp_methods, tree_methods},
    {Py_tp_getset, tree_getset},
    {Py_tp_doc, "A hash in progress of a tree instance (extendable output, whole bytes)."},
    {0, NULL}};

#define TYPE_FLAGS \
  (Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION)

static PyType_Spec hash_spec = {"crypthash.Hash", SPONGE_OBJECT_SIZE, 0, TYPE_FLAGS,
                                hash_slots};
static PyType_Spec xof_spec = {"crypthash.HashXOF", SPONGE_OBJECT_SIZE, 0, TYPE_FLAGS,
                               xof_slots};
static PyType_Spec tree_spec = {"crypthash.HashTree", sizeof(hash_object), 0, TYPE_FLAGS,
                                tree_slots};

/* ---- Readers ---------------------------------------------------------------------------- */

/* The next `bytes` bytes of the stream, under the reader's lock. */
static int read_stream(hash_object *self, unsigned char *out, size_t bytes) {
  int rc;
  if (can_release_gil(self, (Py_ssize_t)bytes)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    rc = squeeze_any(self->instance, &self->h, out, bytes);
    PyThread_release_lock(self->lock);
    Py_END_ALLOW_THREADS
  } else {
    enter(self);
    rc = squeeze_any(self->instance, &self->h, out, bytes);
    leave(self);
  }
  return check(rc);
}

PyDoc_STRVAR(read_doc, "read($self, n, /)\n--\n\nThe next n bytes of output.");

/* Reading 0 bytes returns b"" without touching the stream, and it must not write, since the empty
   bytes object is shared. */
static PyObject *reader_read(hash_object *self, PyObject *arg) {
  Py_ssize_t n;
  if (get_length(arg, &n) < 0) return NULL;
  PyObject *out = PyBytes_FromStringAndSize(NULL, n);
  if (out && n > 0 && read_stream(self, (unsigned char *)PyBytes_AS_STRING(out), (size_t)n) < 0)
    Py_CLEAR(out);
  return out;
}

PyDoc_STRVAR(readinto_doc,
             "readinto($self, buffer, /)\n--\n\n"
             "Fills the writable buffer with the next bytes of output; returns their count.");

/* Fills the whole buffer or fails: the stream has no end, so there are no short counts. The view's
   size is in bytes, so an array of wider items is filled completely and the result counts bytes,
   not items. */
static PyObject *reader_readinto(hash_object *self, PyObject *arg) {
  Py_buffer view;
  if (PyObject_GetBuffer(arg, &view, PyBUF_WRITABLE) < 0) {
    /* As the io classes word it. */
    PyErr_Format(PyExc_TypeError, "readinto() argument must be read-write bytes-like object, "
                 "not %s", Py_TYPE(arg)->tp_name);
    return NULL;
  }
  /* An empty buffer skips the squeeze and returns 0. */
  const int rc = view.len > 0 ? read_stream(self, view.buf, (size_t)view.len) : 0;
  const Py_ssize_t n = view.len;
  PyBuffer_Release(&view);
  return rc < 0 ? NULL : PyLong_FromSsize_t(n);
}

PyDoc_STRVAR(reader_export_doc,
             "export($self, /)\n--\n\n"
             "The stream's position as bytes (the library's saved state): crypthash.resume()\n"
             "gives a reader that goes on from here.");

static PyObject *reader_export(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  any_hasher copy;
  snapshot(self, &copy);
  /* A reader read from nowhere yet still holds the open message: ending it here saves the stream
   * itself, so that resume() gives a reader back. */
  if (check(squeeze_any(self->instance, &copy, NULL, 0)) < 0) return NULL;
  return export_hasher(self->instance, &copy);
}

static PyObject *reader_reduce(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  return reduce_to_resume((PyObject *)self, reader_export(self, NULL), NULL);
}

static PyMethodDef reader_methods[] = {
    {"read", (PyCFunction)reader_read, METH_O, read_doc},
    {"readinto", (PyCFunction)reader_readinto, METH_O, readinto_doc},
    {"export", (PyCFunction)reader_export, METH_NOARGS, reader_export_doc},
    {"__reduce__", (PyCFunction)reader_reduce, METH_NOARGS, reduce_doc},
    {NULL, NULL, 0, NULL}};

static PyGetSetDef reader_getset[] = {
    {"name", (getter)hash_get_name, NULL, "The instance's name.", NULL},
    {NULL, NULL, NULL, NULL, NULL}};

static PyType_Slot reader_slots[] = {
    {Py_tp_dealloc, object_dealloc},
    {Py_tp_repr, hash_repr},
    {Py_tp_methods, reader_methods},
    {Py_tp_getset, reader_getset},
    {Py_tp_doc, "The output stream of an extendable-output hash, from HashXOF.reader() or HashTree.reader()."},
    {0, NULL}};

static PyType_Spec reader_spec = {"crypthash.XOFReader", sizeof(hash_object), 0, TYPE_FLAGS,
                                  reader_slots};

/* ---- Module functions ------------------------------------------------------------------- */

/* A new hash of the instance over data: for a tree instance with the arguments custom and
 * threads (NULL when not given), which the sponge instances refuse as the interpreter words it. */
static PyObject *make_any(PyObject *module, const char *fname, int instance, PyObject *data,
                          PyObject *custom, PyObject *threads) {
  module_state *st = state_of_module(module);
  if (!is_tree(instance)) {
    if (custom || threads)
      return PyErr_Format(PyExc_TypeError, "'%s' is an invalid keyword argument for %s() of %s",
                          custom ? "custom" : "threads", fname,
                          crypthash_instance_name((enum crypthash_instance)instance));
    return make_hash(st, instance, data);
  }
  int n;
  if (get_threads(threads, &n) < 0) return NULL;
  return make_tree(st, instance, data, custom, n);
}

static const char *const constructor_kw[] = {"data", "string", "usedforsecurity", "custom",
                                             "threads"};

/* The arguments of a constructor: data=b'' (or string=, as hashlib also takes it), the keyword
 * usedforsecurity, taken and ignored as hashlib takes it, and a tree's custom and threads. */
static PyObject *construct(PyObject *module, int instance, PyObject *const *args,
                           Py_ssize_t nargs, PyObject *kwnames) {
  const char *name = crypthash_instance_name((enum crypthash_instance)instance);
  if (!kwnames && nargs <= 1)
    return make_any(module, name, instance, nargs ? args[0] : NULL, NULL, NULL);
  PyObject *arg[5];
  if (parse_args(name, args, nargs, kwnames, constructor_kw, 5, 1, 0, arg) < 0) return NULL;
  if (arg[0] && arg[1]) {
    PyErr_SetString(PyExc_TypeError, "'data' and 'string' are mutually exclusive");
    return NULL;
  }
  return make_any(module, name, instance, arg[0] ? arg[0] : arg[1], arg[3], arg[4]);
}

#define CONSTRUCTOR(name, instance)                                                          \
  static PyObject *new_##name(PyObject *module, PyObject *const *args, Py_ssize_t nargs,   \
                              PyObject *kwnames) {                                         \
    return construct(module, instance, args, nargs, kwnames);                              \
  }
#define INSTANCE_CONSTRUCTOR_(name, ENUM, Type, mode, rate, digest, rounds) \
  CONSTRUCTOR(name, CRYPTHASH_##ENUM)
#define TREE_CONSTRUCTOR_(name, ENUM, Type, sponge) CONSTRUCTOR(name, CRYPTHASH_##ENUM)
CRYPTHASH_INSTANCE_LIST(INSTANCE_CONSTRUCTOR_)
CRYPTHASH_TREE_LIST(TREE_CONSTRUCTOR_)
#undef TREE_CONSTRUCTOR_
#undef INSTANCE_CONSTRUCTOR_

/* The instance named by a str argument, or -1 with ValueError (as hashlib.new words it). */
static int instance_named(PyObject *name) {
  /* Checked first because the conversion to UTF-8 below is meant for str objects only. */
  if (!PyUnicode_Check(name)) {
    PyErr_SetString(PyExc_TypeError, "name must be a string");
    return -1;
  }
  const char *utf8 = PyUnicode_AsUTF8(name);
  if (!utf8) return -1;
  /* A name with an embedded NUL would pass for its first part. */
  const int instance = crypthash_instance_by_name(utf8);
  /* strlen stops at the first NUL while the Python length does not: "xof128" followed by a NUL and
     one letter gives 6 against 8, and is refused although the lookup found an instance. */
  if (instance < 0 || strlen(utf8) != (size_t)PyUnicode_GET_LENGTH(name)) {
    PyErr_Format(PyExc_ValueError, "unsupported hash type %U", name);
    return -1;
  }
  return instance;
}

static const char *const new_kw[] = {"name", "data", "string", "usedforsecurity", "custom",
                                     "threads"};

PyDoc_STRVAR(new_doc,
             "new(name, data=b'', *, usedforsecurity=True, custom=b'', threads=1)\n--\n\n"
             "A new hash of the named instance (see algorithms_available) over data. custom and\n"
             "threads are for the tree instances only (see tree128()).");

static PyObject *module_new(PyObject *module, PyObject *const *args, Py_ssize_t nargs,
                            PyObject *kwnames) {
  PyObject *arg[6];
  if (parse_args("new", args, nargs, kwnames, new_kw, 6, 2, 1, arg) < 0) return NULL;
  if (arg[1] && arg[2]) {
    PyErr_SetString(PyExc_TypeError, "'data' and 'string' are mutually exclusive");
    return NULL;
  }
  const int instance = instance_named(arg[0]);
  if (instance < 0) return NULL;
  return make_any(module, "new", instance, arg[1] ? arg[1] : arg[2], arg[4], arg[5]);
}

static const char *const hash_many_kw[] = {"name", "messages", "length"};

PyDoc_STRVAR(hash_many_doc,
             "hash_many(name, messages, length=None)\n--\n\n"
             "The digests of several messages of one instance, as a list, computed in one call\n"
             "(several at once where the processor allows). length is the output length in\n"
             "bytes: required for extendable output; for fixed output None or the digest size.");

static PyObject *module_hash_many(PyObject *Py_UNUSED(module), PyObject *const *args,
                                  Py_ssize_t nargs, PyObject *kwnames) {
  PyObject *arg[3];
  if (parse_args("hash_many", args, nargs, kwnames, hash_many_kw, 3, 3, 2, arg) < 0) return NULL;
  const int instance = instance_named(arg[0]);
  if (instance < 0) return NULL;
  if (is_tree(instance))
    return PyErr_Format(PyExc_ValueError,
                        "hash_many() takes the sponge instances, not the tree instance %U (whose "
                        "threads= hashes one long input on several threads)", arg[0]);
  const Py_ssize_t digest_size =
      (Py_ssize_t)crypthash_digest_size((enum crypthash_instance)instance);
  Py_ssize_t length = digest_size;
  if (arg[2] && arg[2] != Py_None) {
    if (get_length(arg[2], &length) < 0) return NULL;
    if (!is_xof(instance) && length != digest_size)
      return PyErr_Format(PyExc_ValueError, "%U has a digest of %zd bytes, not %zd", arg[0],
                          digest_size, length);
  } else if (is_xof(instance)) {
    return PyErr_Format(PyExc_TypeError, "hash_many() needs the length for %U", arg[0]);
  }
  if ((uint64_t)length > UINT64_MAX / 8) return PyErr_NoMemory();

  PyObject *seq = PySequence_Fast(arg[1], "messages must be an iterable of bytes-like objects");
  if (!seq) return NULL;
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(seq);
  PyObject *digests = PyList_New(count);
  Py_buffer *views = PyMem_Calloc(count ? (size_t)count : 1, sizeof *views);
  const void **data = PyMem_Calloc(count ? (size_t)count : 1, sizeof *data);
  uint64_t *bits = PyMem_Calloc(count ? (size_t)count : 1, sizeof *bits);
  unsigned char **out = PyMem_Calloc(count ? (size_t)count : 1, sizeof *out);
  Py_ssize_t held = 0, total = 0;
  int ok = digests && views && data && bits && out;
  if (!ok && digests) PyErr_NoMemory();
  for (Py_ssize_t i = 0; ok && i < count; i++) {
    ok = get_message(PySequence_Fast_GET_ITEM(seq, i), &views[i]) == 0;
    if (!ok) break;
    held = i + 1;
    data[i] = views[i].buf;
    bits[i] = (uint64_t)views[i].len * 8;
    total += views[i].len;
    PyObject *digest = PyBytes_FromStringAndSize(NULL, length);
    ok = digest != NULL;
    if (ok) {
      PyList_SET_ITEM(digests, i, digest);
      out[i] = (unsigned char *)PyBytes_AS_STRING(digest);
    }
  }
  if (ok && count > 0 && length > 0) {
    int rc;
    const uint64_t outbits = (uint64_t)length * 8;
    if (total + length * count >= HASH_GIL_MINSIZE) {
      Py_BEGIN_ALLOW_THREADS
      rc = crypthash_hash_many((enum crypthash_instance)instance, (size_t)count, data, bits,
                               out, outbits);
      Py_END_ALLOW_THREADS
    } else {
      rc = crypthash_hash_many((enum crypthash_instance)instance, (size_t)count, data, bits,
                               out, outbits);
    }
    ok = check(rc) == 0;
  }
  for (Py_ssize_t i = 0; i < held; i++) PyBuffer_Release(&views[i]);
  PyMem_Free(views);
  PyMem_Free(data);
  PyMem_Free(bits);
  PyMem_Free(out);
  Py_DECREF(seq);
  if (!ok) Py_CLEAR(digests);
  return digests;
}

PyDoc_STRVAR(resume_doc,
             "resume(state, /)\n--\n\n"
             "The hash in progress that export() saved in state (a bytes-like object), of the\n"
             "instance recorded there: a hash object, or for a reader's state a reader. A\n"
             "damaged or foreign state raises ValueError.");

static PyObject *module_resume(PyObject *module, PyObject *arg) {
  Py_buffer view;
  if (PyUnicode_Check(arg) || !PyObject_CheckBuffer(arg))
    return PyErr_Format(PyExc_TypeError, "state must be a bytes-like object, not %s",
                        Py_TYPE(arg)->tp_name);
  if (PyObject_GetBuffer(arg, &view, PyBUF_SIMPLE) < 0) return NULL;
  unsigned char saved[CRYPTHASH_TREE_EXPORT_SIZE > CRYPTHASH_EXPORT_SIZE
                          ? CRYPTHASH_TREE_EXPORT_SIZE
                          : CRYPTHASH_EXPORT_SIZE];
  const Py_ssize_t size = view.len;
  const int tree = size == CRYPTHASH_TREE_EXPORT_SIZE;
  if (tree || size == CRYPTHASH_EXPORT_SIZE) memcpy(saved, view.buf, (size_t)size);
  PyBuffer_Release(&view);
  if (!tree && size != CRYPTHASH_EXPORT_SIZE)
    return PyErr_Format(PyExc_ValueError,
                        "a saved state has %d bytes (%d of a tree instance), not %zd",
                        CRYPTHASH_EXPORT_SIZE, CRYPTHASH_TREE_EXPORT_SIZE, size);
  any_hasher hasher;
  int instance = -1, phase = 0;
  const int imported = tree ? crypthash_tree_import(&hasher.tree, saved, (size_t)size)
                            : crypthash_import(&hasher.sponge, saved, (size_t)size);
  if (imported != CRYPTHASH_OK ||
      crypthash_saved_info(saved, (size_t)size, &instance, &phase) != CRYPTHASH_OK)
    instance = -1;
  if (instance < 0 || tree != is_tree(instance))
    return PyErr_Format(PyExc_ValueError, "not a saved state of crypthash, or a damaged one");
  module_state *st = state_of_module(module);
  PyTypeObject *type = phase == CRYPTHASH_SAVED_SQUEEZING ? st->reader_type
                       : tree                             ? st->tree_type
                       : is_xof(instance)                 ? st->xof_type
                                                          : st->hash_type;
  hash_object *self = new_object(type, instance);
  if (!self) return NULL;
  if (tree) {
    self->h.tree = hasher.tree;
  } else {
    self->h.sponge = hasher.sponge;
  }
  return (PyObject *)self;
}

PyDoc_STRVAR(kernel_doc, "kernel()\n--\n\nThe name of the code path in use.");

static PyObject *module_kernel(PyObject *Py_UNUSED(module), PyObject *Py_UNUSED(ignored)) {
  return PyUnicode_FromString(crypthash_kernel());
}

PyDoc_STRVAR(kernels_doc,
             "kernels()\n--\n\n"
             "The names of the code paths this processor runs, fastest first; use_kernel()\n"
             "takes any of them.");

/* Keeps the library's order and leaves out the paths this processor cannot run. The names are
   collected in a list because their number is not known beforehand, and returned as a tuple. */
static PyObject *module_kernels(PyObject *Py_UNUSED(module), PyObject *Py_UNUSED(ignored)) {
  PyObject *list = PyList_New(0);
  /* A failure clears the list, which also ends the loop through the middle condition; the NULL
     test after the loop then returns with the exception set. */
  for (const char *const *k = crypthash_kernels(); list && *k; k++) {
    if (!crypthash_kernel_supported(*k)) continue;
    PyObject *name = PyUnicode_FromString(*k);
    if (!name || PyList_Append(list, name) < 0) Py_CLEAR(list);
    /* Appending takes its own reference, so this one is dropped after success and failure alike;
       it is NULL when creating the string failed. */
    Py_XDECREF(name);
  }
  if (!list) return NULL;
  PyObject *names = PyList_AsTuple(list);
  Py_DECREF(list);
  return names;
}

PyDoc_STRVAR(use_kernel_doc,
             "use_kernel(name, /)\n--\n\n"
             "Uses the named code path for the whole process from now on; None returns to the\n"
             "automatic choice. A path this build lacks or this processor cannot run raises\n"
             "ValueError.");

static PyObject *module_use_kernel(PyObject *Py_UNUSED(module), PyObject *name) {
  const char *utf8 = NULL;
  if (name != Py_None) {
    if (!PyUnicode_Check(name))
      return PyErr_Format(PyExc_TypeError, "kernel name must be a string or None, not %s",
                          Py_TYPE(name)->tp_name);
    Py_ssize_t size;
    utf8 = PyUnicode_AsUTF8AndSize(name, &size);
    if (!utf8) return NULL;
    /* A name with an embedded NUL would pass for its first part. */
    if (strlen(utf8) != (size_t)size)
      return PyErr_Format(PyExc_ValueError, "no kernel named %R in this build", name);
  }
  const int rc = crypthash_use_kernel(utf8);
  if (rc == CRYPTHASH_ERROR_KERNEL || rc == CRYPTHASH_ERROR_NULL)
    return PyErr_Format(PyExc_ValueError, "no kernel named %R in this build", name);
  if (rc == CRYPTHASH_ERROR_UNSUPPORTED)
    return PyErr_Format(PyExc_ValueError, "this processor cannot run the %R kernel", name);
  if (check(rc) < 0) return NULL;
  Py_RETURN_NONE;
}

/* What a constructor's docstring says of its instance, by mode. */
#define WHAT_plain(digest) "plain sponge, " #digest "-byte digest"
#define WHAT_feed_forward(digest) "feed-forward sponge, " #digest "-byte digest"
#define WHAT_extendable(digest) "extendable output"

#define CONSTRUCTOR_DEF(name, ENUM, Type, mode, rate, digest, rounds)                  \
  {#name, (PyCFunction)(void (*)(void))new_##name, METH_FASTCALL | METH_KEYWORDS,     \
   #name "(data=b'', *, usedforsecurity=True)\n--\n\nA new " #name " hash ("          \
         WHAT_##mode(digest) ", rate " #rate " bytes) over data."},
#define STRINGIFY_(x) #x
#define STRINGIFY(x) STRINGIFY_(x)
#define TREE_CONSTRUCTOR_DEF(name, ENUM, Type, sponge)                                     \
  {#name, (PyCFunction)(void (*)(void))new_##name, METH_FASTCALL | METH_KEYWORDS,         \
   #name "(data=b'', *, custom=b'', threads=1, usedforsecurity=True)\n--\n\n"            \
   "A new " #name " hash (tree over " #sponge "'s sponge, extendable output) over data.\n"  \
   "custom: a customization string of up to " STRINGIFY(CRYPTHASH_TREE_CUSTOM_MAX) " bytes that separates uses. threads: the\n"  \
   "most threads an update of a long buffer hashes its chunks on (1, the default: the\n"   \
   "caller's alone); fewer when the buffer is short or a thread cannot be started."},

static PyMethodDef module_methods[] = {
    {"new", (PyCFunction)(void (*)(void))module_new, METH_FASTCALL | METH_KEYWORDS, new_doc},
    CRYPTHASH_INSTANCE_LIST(CONSTRUCTOR_DEF)
    CRYPTHASH_TREE_LIST(TREE_CONSTRUCTOR_DEF)
    {"hash_many", (PyCFunction)(void (*)(void))module_hash_many, METH_FASTCALL | METH_KEYWORDS,
     hash_many_doc},
    {"resume", (PyCFunction)module_resume, METH_O, resume_doc},
    {"kernel", (PyCFunction)module_kernel, METH_NOARGS, kernel_doc},
    {"kernels", (PyCFunction)module_kernels, METH_NOARGS, kernels_doc},
    {"use_kernel", (PyCFunction)module_use_kernel, METH_O, use_kernel_doc},
    {NULL, NULL, 0, NULL}};

/* ---- The module ------------------------------------------------------------------------- */

static int add_type(PyObject *module, PyType_Spec *spec, PyTypeObject **slot) {
  *slot = (PyTypeObject *)PyType_FromModuleAndSpec(module, spec, NULL);
  /* The slot keeps one reference and the module's attribute takes another, so the type stays
     available to this code even if a program deletes the attribute. If adding it fails, the slot
     is left filled and module_clear drops it. */
  return *slot ? PyModule_AddType(module, *slot) : -1;
}

static int module_exec(PyObject *module) {
  module_state *st = state_of_module(module);
  if (add_type(module, &hash_spec, &st->hash_type) < 0 ||
      add_type(module, &xof_spec, &st->xof_type) < 0 ||
      add_type(module, &tree_spec, &st->tree_type) < 0 ||
      add_type(module, &reader_spec, &st->reader_type) < 0)
    return -1;
  PyObject *names = PyFrozenSet_New(NULL);
  if (!names) return -1;
  for (int i = 0; i < ALL_INSTANCES; i++) {
    st->names[i] = PyUnicode_InternFromString(
        crypthash_instance_name((enum crypthash_instance)i));
    if (!st->names[i] || PySet_Add(names, st->names[i]) < 0) {
      Py_DECREF(names);
      return -1;
    }
  }
  if (PyModule_AddObjectRef(module, "algorithms_available", names) < 0 ||
      PyModule_AddObjectRef(module, "algorithms_guaranteed", names) < 0) {
    Py_DECREF(names);
    return -1;
  }
  Py_DECREF(names);
  return PyModule_AddStringConstant(module, "__version__", crypthash_version());
}

static int module_traverse(PyObject *module, visitproc visit, void *arg) {
  module_state *st = state_of_module(module);
  Py_VISIT(st->hash_type);
  Py_VISIT(st->xof_type);
  Py_VISIT(st->tree_type);
  Py_VISIT(st->reader_type);
  return 0;
}

static int module_clear(PyObject *module) {
  module_state *st = state_of_module(module);
  Py_CLEAR(st->hash_type);
  Py_CLEAR(st->xof_type);
  Py_CLEAR(st->tree_type);
  Py_CLEAR(st->reader_type);
  for (int i = 0; i < ALL_INSTANCES; i++) Py_CLEAR(st->names[i]);
  return 0;
}

/* The state's references have to be dropped here as well, because a module can be freed without
   the garbage collector ever clearing it. */
static void module_free(void *module) { module_clear((PyObject *)module); }

static PyModuleDef_Slot module_slots[] = {{Py_mod_exec, module_exec}, {0, NULL}};

/* The constructors' names in the module's docstring, by output kind. */
#define FIXED_NAME_plain(name) " " #name
#define FIXED_NAME_feed_forward(name) " " #name
#define FIXED_NAME_extendable(name)
#define FIXED_NAME_(name, ENUM, Type, mode, rate, digest, rounds) FIXED_NAME_##mode(name)
#define XOF_NAME_plain(name)
#define XOF_NAME_feed_forward(name)
#define XOF_NAME_extendable(name) " " #name
#define XOF_NAME_(name, ENUM, Type, mode, rate, digest, rounds) XOF_NAME_##mode(name)
#define TREE_NAME_(name, ENUM, Type, sponge) " " #name

PyDoc_STRVAR(module_doc,
             "The crypthash family of hash functions, with the interface of hashlib.\n\n"
             "  crypthash.fsponge768(b'abc').hexdigest()\n"
             "  crypthash.new('xof128', b'abc').digest(64)\n\n"
             "Constructors of fixed output:" CRYPTHASH_INSTANCE_LIST(FIXED_NAME_) ".\n"
             "Of extendable output (digest(length) as hashlib's shake_256):"
             CRYPTHASH_INSTANCE_LIST(XOF_NAME_) ".\n"
             "Tree instances, extendable output hashed on several threads (custom=, threads=):"
             CRYPTHASH_TREE_LIST(TREE_NAME_) ".");

/* The size given here makes the interpreter allocate a zeroed module_state with each module, which
   is what allows cleanup after a partial module_exec. */
static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                                        "crypthash",
                                        module_doc,
                                        sizeof(module_state),
                                        module_methods,
                                        module_slots,
                                        module_traverse,
                                        module_clear,
                                        module_free};

/* Returns the definition, not a finished module; the interpreter creates the module from it and
   then runs module_exec. */
PyMODINIT_FUNC PyInit_crypthash(void) { return PyModuleDef_Init(&module_def); }
