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
 * position) as the library's saved state, and resume() makes the object of its instance again.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pythread.h>
#include <string.h>

#include "libcrypthash.h"

/* Updates and outputs of at least this many bytes release the interpreter lock (as hashlib). */
#define HASH_GIL_MINSIZE 2048

typedef struct {
  PyTypeObject *hash_type;    /* fixed-output instances */
  PyTypeObject *xof_type;     /* extendable-output instances */
  PyTypeObject *reader_type;  /* the output stream of an extendable-output hash */
  PyObject *names[CRYPTHASH_INSTANCE_COUNT];
} module_state;

/* A hash in progress, or (for a reader) its output stream. The lock exists from the first
 * update or output long enough to release the interpreter lock; until then the interpreter lock
 * alone keeps the object consistent. */
typedef struct {
  PyObject_HEAD
  PyThread_type_lock lock;
  int instance;
  crypthash_hasher hasher;
} hash_object;

static module_state *state_of_module(PyObject *module) {
  return (module_state *)PyModule_GetState(module);
}

static module_state *state_of_object(PyObject *self) {
  return (module_state *)PyType_GetModuleState(Py_TYPE(self));
}

static int is_xof(int instance) {
  return crypthash_extendable((enum crypthash_instance)instance) == 1;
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
  if (nargs > npos) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d positional argument%s (%zd given)",
                 fname, npos, npos == 1 ? "" : "s", nargs);
    return -1;
  }
  for (int i = 0; i < nnames; i++) out[i] = i < nargs ? args[i] : NULL;
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; k++) {
    PyObject *key = PyTuple_GET_ITEM(kwnames, k);
    int i = 0;
    while (i < nnames && PyUnicode_CompareWithASCIIString(key, names[i]) != 0) i++;
    if (i == nnames) {
      PyErr_Format(PyExc_TypeError, "'%U' is an invalid keyword argument for %s()", key, fname);
      return -1;
    }
    if (out[i]) {
      PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%s') and position (%d)",
                   fname, names[i], i + 1);
      return -1;
    }
    out[i] = args[nargs + k];
  }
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
  if (PyUnicode_Check(obj)) {
    PyErr_SetString(PyExc_TypeError, "Strings must be encoded before hashing");
    return -1;
  }
  if (!PyObject_CheckBuffer(obj)) {
    PyErr_SetString(PyExc_TypeError, "object supporting the buffer API required");
    return -1;
  }
  if (PyObject_GetBuffer(obj, view, PyBUF_SIMPLE) < 0) return -1;
  if (view->ndim > 1) {
    PyErr_SetString(PyExc_BufferError, "Buffer must be single dimension");
    PyBuffer_Release(view);
    return -1;
  }
  return 0;
}

/* An output length in bytes: an integer, not negative. */
static int get_length(PyObject *obj, Py_ssize_t *length) {
  const Py_ssize_t n = PyNumber_AsSsize_t(obj, PyExc_OverflowError);
  if (n == -1 && PyErr_Occurred()) return -1;
  if (n < 0) {
    PyErr_SetString(PyExc_ValueError, "length must not be negative");
    return -1;
  }
  *length = n;
  return 0;
}

/* ---- The object's lock ------------------------------------------------------------------ */

static void enter(hash_object *self) {
  if (self->lock && !PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    Py_END_ALLOW_THREADS
  }
}

static void leave(hash_object *self) {
  if (self->lock) PyThread_release_lock(self->lock);
}

/* Makes the lock before the first long operation. Without memory for it the operation keeps
 * the interpreter lock instead, which is just as safe. */
static int can_release_gil(hash_object *self, Py_ssize_t bytes) {
  if (bytes < HASH_GIL_MINSIZE) return 0;
  if (!self->lock) self->lock = PyThread_allocate_lock();
  return self->lock != NULL;
}

/* The state, cloned under the object's lock. */
static void snapshot(hash_object *self, crypthash_hasher *copy) {
  enter(self);
  *copy = self->hasher;
  leave(self);
}

/* ---- Objects ---------------------------------------------------------------------------- */

static hash_object *new_object(PyTypeObject *type, int instance) {
  hash_object *self = PyObject_New(hash_object, type);
  if (self) {
    self->lock = NULL;
    self->instance = instance;
  }
  return self;
}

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
    rc = nbits ? crypthash_update_bits(&self->hasher, view.buf, *nbits)
               : crypthash_update(&self->hasher, view.buf, (size_t)view.len);
    PyThread_release_lock(self->lock);
    Py_END_ALLOW_THREADS
  } else {
    enter(self);
    rc = nbits ? crypthash_update_bits(&self->hasher, view.buf, *nbits)
               : crypthash_update(&self->hasher, view.buf, (size_t)view.len);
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
  if (check(crypthash_init(&self->hasher, (enum crypthash_instance)instance)) < 0 ||
      (data && absorb(self, data, NULL) < 0)) {
    Py_DECREF(self);
    return NULL;
  }
  return (PyObject *)self;
}

PyDoc_STRVAR(update_doc,
             "update($self, data, /)\n--\n\n"
             "Adds the bytes of data (any object with the buffer protocol) to the message.");

static PyObject *hash_update(hash_object *self, PyObject *data) {
  if (absorb(self, data, NULL) < 0) return NULL;
  Py_RETURN_NONE;
}

PyDoc_STRVAR(update_bits_doc,
             "update_bits($self, data, nbits, /)\n--\n\n"
             "Adds the first nbits bits of data to the message, bits counted from the most\n"
             "significant of each byte down. When nbits is not a multiple of 8 this ends the\n"
             "message: a later update is refused with ValueError.");

static PyObject *hash_update_bits(hash_object *self, PyObject *const *args, Py_ssize_t nargs) {
  if (nargs != 2) {
    PyErr_Format(PyExc_TypeError, "update_bits() takes exactly 2 arguments (%zd given)", nargs);
    return NULL;
  }
  PyObject *n = PyNumber_Index(args[1]);
  if (!n) return NULL;
  int overflow;
  const long long signed_bits = PyLong_AsLongLongAndOverflow(n, &overflow);
  uint64_t nbits = (uint64_t)signed_bits;
  if (overflow > 0) nbits = PyLong_AsUnsignedLongLong(n);
  Py_DECREF(n);
  if (PyErr_Occurred()) return NULL;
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
  if (copy) snapshot(self, &copy->hasher);
  return (PyObject *)copy;
}

PyDoc_STRVAR(export_doc,
             "export($self, /)\n--\n\n"
             "The hash in progress as bytes (the library's saved state): crypthash.resume()\n"
             "continues it, in this process or another, on any kernel or machine.");

/* The saved state of h, as a bytes object. */
static PyObject *export_hasher(const crypthash_hasher *h) {
  PyObject *saved = PyBytes_FromStringAndSize(NULL, CRYPTHASH_EXPORT_SIZE);
  if (saved && check(crypthash_export(h, (unsigned char *)PyBytes_AS_STRING(saved),
                                      CRYPTHASH_EXPORT_SIZE)) < 0)
    Py_CLEAR(saved);
  return saved;
}

static PyObject *hash_export(hash_object *self, PyObject *Py_UNUSED(ignored)) {
  crypthash_hasher copy;
  snapshot(self, &copy);
  return export_hasher(&copy);
}

static PyObject *hex_of(const unsigned char *bytes, Py_ssize_t n) {
  static const char digits[] = "0123456789abcdef";
  PyObject *hex = PyUnicode_New(n * 2, 127);
  if (!hex) return NULL;
  Py_UCS1 *out = PyUnicode_1BYTE_DATA(hex);
  for (Py_ssize_t i = 0; i < n; i++) {
    out[2 * i] = (Py_UCS1)digits[bytes[i] >> 4];
    out[2 * i + 1] = (Py_UCS1)digits[bytes[i] & 15];
  }
  return hex;
}

/* Fixed output: the digest of the message so far, from a finished copy of the state. */
static int final_digest(hash_object *self, unsigned char *out, size_t size) {
  crypthash_hasher copy;
  snapshot(self, &copy);
  return check(crypthash_final(&copy, out, size));
}

PyDoc_STRVAR(digest_doc, "digest($self, /)\n--\n\nThe digest of the message so far, as bytes.");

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
  if (size > sizeof digest) return PyErr_Format(PyExc_RuntimeError, "digest of %zu bytes", size);
  if (final_digest(self, digest, size) < 0) return NULL;
  return hex_of(digest, (Py_ssize_t)size);
}

/* Extendable output: the first `length` bytes of output of the message so far. The squeeze runs
 * on a copy, so only the copying needs the object's lock. */
static int squeeze_from_start(hash_object *self, unsigned char *out, size_t length) {
  if (length == 0) return 0;
  crypthash_hasher copy;
  snapshot(self, &copy);
  int rc;
  if (length >= HASH_GIL_MINSIZE) {
    Py_BEGIN_ALLOW_THREADS
    rc = crypthash_squeeze(&copy, out, length);
    Py_END_ALLOW_THREADS
  } else {
    rc = crypthash_squeeze(&copy, out, length);
  }
  return check(rc);
}

static const char *const length_kw[] = {"length"};

PyDoc_STRVAR(xof_digest_doc,
             "digest($self, /, length)\n--\n\nThe first length bytes of output of the message so far.");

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
  if (length > PY_SSIZE_T_MAX / 2) return PyErr_NoMemory();
  unsigned char *digest = PyMem_Malloc(length ? (size_t)length : 1);
  if (!digest) return PyErr_NoMemory();
  PyObject *hex = NULL;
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
  if (reader) snapshot(self, &reader->hasher);
  return (PyObject *)reader;
}

static PyObject *hash_get_name(hash_object *self, void *Py_UNUSED(closure)) {
  return Py_NewRef(state_of_object((PyObject *)self)->names[self->instance]);
}

static PyObject *hash_get_digest_size(hash_object *self, void *Py_UNUSED(closure)) {
  return PyLong_FromSize_t(crypthash_digest_size((enum crypthash_instance)self->instance));
}

static PyObject *hash_get_block_size(hash_object *self, void *Py_UNUSED(closure)) {
  return PyLong_FromSize_t(crypthash_block_size((enum crypthash_instance)self->instance));
}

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

#define COMMON_METHODS                                                                \
  {"update", (PyCFunction)hash_update, METH_O, update_doc},                           \
      {"update_bits", (PyCFunction)(void (*)(void))hash_update_bits, METH_FASTCALL,   \
       update_bits_doc},                                                              \
      {"copy", (PyCFunction)hash_copy, METH_NOARGS, copy_doc},                         \
      {"export", (PyCFunction)hash_export, METH_NOARGS, export_doc}

static PyMethodDef hash_methods[] = {
    COMMON_METHODS,
    {"digest", (PyCFunction)hash_digest, METH_NOARGS, digest_doc},
    {"hexdigest", (PyCFunction)hash_hexdigest, METH_NOARGS, hexdigest_doc},
    {NULL, NULL, 0, NULL}};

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

#define TYPE_FLAGS \
  (Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION)

static PyType_Spec hash_spec = {"crypthash.Hash", sizeof(hash_object), 0, TYPE_FLAGS, hash_slots};
static PyType_Spec xof_spec = {"crypthash.HashXOF", sizeof(hash_object), 0, TYPE_FLAGS,
                               xof_slots};

/* ---- Readers ---------------------------------------------------------------------------- */

/* The next `bytes` bytes of the stream, under the reader's lock. */
static int read_stream(hash_object *self, unsigned char *out, size_t bytes) {
  int rc;
  if (can_release_gil(self, (Py_ssize_t)bytes)) {
    Py_BEGIN_ALLOW_THREADS
    PyThread_acquire_lock(self->lock, WAIT_LOCK);
    rc = crypthash_squeeze(&self->hasher, out, bytes);
    PyThread_release_lock(self->lock);
    Py_END_ALLOW_THREADS
  } else {
    enter(self);
    rc = crypthash_squeeze(&self->hasher, out, bytes);
    leave(self);
  }
  return check(rc);
}

PyDoc_STRVAR(read_doc, "read($self, n, /)\n--\n\nThe next n bytes of output.");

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

static PyObject *reader_readinto(hash_object *self, PyObject *arg) {
  Py_buffer view;
  if (PyObject_GetBuffer(arg, &view, PyBUF_WRITABLE) < 0) {
    /* As the io classes word it. */
    PyErr_Format(PyExc_TypeError, "readinto() argument must be read-write bytes-like object, "
                 "not %s", Py_TYPE(arg)->tp_name);
    return NULL;
  }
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
  crypthash_hasher copy;
  snapshot(self, &copy);
  /* A reader read from nowhere yet still holds the open message: ending it here saves the stream
   * itself, so that resume() gives a reader back. */
  if (check(crypthash_squeeze(&copy, NULL, 0)) < 0) return NULL;
  return export_hasher(&copy);
}

static PyMethodDef reader_methods[] = {
    {"read", (PyCFunction)reader_read, METH_O, read_doc},
    {"readinto", (PyCFunction)reader_readinto, METH_O, readinto_doc},
    {"export", (PyCFunction)reader_export, METH_NOARGS, reader_export_doc},
    {NULL, NULL, 0, NULL}};

static PyGetSetDef reader_getset[] = {
    {"name", (getter)hash_get_name, NULL, "The instance's name.", NULL},
    {NULL, NULL, NULL, NULL, NULL}};

static PyType_Slot reader_slots[] = {
    {Py_tp_dealloc, object_dealloc},
    {Py_tp_repr, hash_repr},
    {Py_tp_methods, reader_methods},
    {Py_tp_getset, reader_getset},
    {Py_tp_doc, "The output stream of an extendable-output hash, from HashXOF.reader()."},
    {0, NULL}};

static PyType_Spec reader_spec = {"crypthash.XOFReader", sizeof(hash_object), 0, TYPE_FLAGS,
                                  reader_slots};

/* ---- Module functions ------------------------------------------------------------------- */

static const char *const constructor_kw[] = {"data", "string", "usedforsecurity"};

/* The arguments of a constructor: data=b'' (or string=, as hashlib also takes it) and the
 * keyword usedforsecurity, taken and ignored as hashlib takes it. */
static PyObject *construct(PyObject *module, int instance, PyObject *const *args,
                           Py_ssize_t nargs, PyObject *kwnames) {
  if (!kwnames && nargs <= 1)
    return make_hash(state_of_module(module), instance, nargs ? args[0] : NULL);
  PyObject *arg[3];
  const char *name = crypthash_instance_name((enum crypthash_instance)instance);
  if (parse_args(name, args, nargs, kwnames, constructor_kw, 3, 1, 0, arg) < 0) return NULL;
  if (arg[0] && arg[1]) {
    PyErr_SetString(PyExc_TypeError, "'data' and 'string' are mutually exclusive");
    return NULL;
  }
  return make_hash(state_of_module(module), instance, arg[0] ? arg[0] : arg[1]);
}

#define CONSTRUCTOR(name, instance)                                                          \
  static PyObject *new_##name(PyObject *module, PyObject *const *args, Py_ssize_t nargs,   \
                              PyObject *kwnames) {                                         \
    return construct(module, instance, args, nargs, kwnames);                              \
  }
#define INSTANCE_CONSTRUCTOR_(name, ENUM, Type, mode, rate, digest, rounds) \
  CONSTRUCTOR(name, CRYPTHASH_##ENUM)
CRYPTHASH_INSTANCE_LIST(INSTANCE_CONSTRUCTOR_)
#undef INSTANCE_CONSTRUCTOR_

/* The instance named by a str argument, or -1 with ValueError (as hashlib.new words it). */
static int instance_named(PyObject *name) {
  if (!PyUnicode_Check(name)) {
    PyErr_SetString(PyExc_TypeError, "name must be a string");
    return -1;
  }
  const char *utf8 = PyUnicode_AsUTF8(name);
  if (!utf8) return -1;
  /* A name with an embedded NUL would pass for its first part. */
  const int instance = crypthash_instance_by_name(utf8);
  if (instance < 0 || strlen(utf8) != (size_t)PyUnicode_GET_LENGTH(name)) {
    PyErr_Format(PyExc_ValueError, "unsupported hash type %U", name);
    return -1;
  }
  return instance;
}

static const char *const new_kw[] = {"name", "data", "string", "usedforsecurity"};

PyDoc_STRVAR(new_doc,
             "new(name, data=b'', *, usedforsecurity=True)\n--\n\n"
             "A new hash of the named instance (see algorithms_available) over data.");

static PyObject *module_new(PyObject *module, PyObject *const *args, Py_ssize_t nargs,
                            PyObject *kwnames) {
  PyObject *arg[4];
  if (parse_args("new", args, nargs, kwnames, new_kw, 4, 2, 1, arg) < 0) return NULL;
  if (arg[1] && arg[2]) {
    PyErr_SetString(PyExc_TypeError, "'data' and 'string' are mutually exclusive");
    return NULL;
  }
  const int instance = instance_named(arg[0]);
  if (instance < 0) return NULL;
  return make_hash(state_of_module(module), instance, arg[1] ? arg[1] : arg[2]);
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
  unsigned char saved[CRYPTHASH_EXPORT_SIZE];
  const Py_ssize_t size = view.len;
  if (size == CRYPTHASH_EXPORT_SIZE) memcpy(saved, view.buf, sizeof saved);
  PyBuffer_Release(&view);
  if (size != CRYPTHASH_EXPORT_SIZE)
    return PyErr_Format(PyExc_ValueError, "a saved state has %d bytes, not %zd",
                        CRYPTHASH_EXPORT_SIZE, size);
  crypthash_hasher hasher;
  int instance, phase;
  if (crypthash_import(&hasher, saved, sizeof saved) != CRYPTHASH_OK ||
      crypthash_saved_info(saved, sizeof saved, &instance, &phase) != CRYPTHASH_OK)
    return PyErr_Format(PyExc_ValueError, "not a saved state of crypthash, or a damaged one");
  module_state *st = state_of_module(module);
  PyTypeObject *type = phase == CRYPTHASH_SAVED_SQUEEZING ? st->reader_type
                       : is_xof(instance)                 ? st->xof_type
                                                          : st->hash_type;
  hash_object *self = new_object(type, instance);
  if (self) self->hasher = hasher;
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

static PyObject *module_kernels(PyObject *Py_UNUSED(module), PyObject *Py_UNUSED(ignored)) {
  PyObject *list = PyList_New(0);
  for (const char *const *k = crypthash_kernels(); list && *k; k++) {
    if (!crypthash_kernel_supported(*k)) continue;
    PyObject *name = PyUnicode_FromString(*k);
    if (!name || PyList_Append(list, name) < 0) Py_CLEAR(list);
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

static PyMethodDef module_methods[] = {
    {"new", (PyCFunction)(void (*)(void))module_new, METH_FASTCALL | METH_KEYWORDS, new_doc},
    CRYPTHASH_INSTANCE_LIST(CONSTRUCTOR_DEF)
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
  return *slot ? PyModule_AddType(module, *slot) : -1;
}

static int module_exec(PyObject *module) {
  module_state *st = state_of_module(module);
  if (add_type(module, &hash_spec, &st->hash_type) < 0 ||
      add_type(module, &xof_spec, &st->xof_type) < 0 ||
      add_type(module, &reader_spec, &st->reader_type) < 0)
    return -1;
  PyObject *names = PyFrozenSet_New(NULL);
  if (!names) return -1;
  for (int i = 0; i < CRYPTHASH_INSTANCE_COUNT; i++) {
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
  Py_VISIT(st->reader_type);
  return 0;
}

static int module_clear(PyObject *module) {
  module_state *st = state_of_module(module);
  Py_CLEAR(st->hash_type);
  Py_CLEAR(st->xof_type);
  Py_CLEAR(st->reader_type);
  for (int i = 0; i < CRYPTHASH_INSTANCE_COUNT; i++) Py_CLEAR(st->names[i]);
  return 0;
}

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

PyDoc_STRVAR(module_doc,
             "The crypthash family of hash functions, with the interface of hashlib.\n\n"
             "  crypthash.fsponge768(b'abc').hexdigest()\n"
             "  crypthash.new('xof128', b'abc').digest(64)\n\n"
             "Constructors of fixed output:" CRYPTHASH_INSTANCE_LIST(FIXED_NAME_) ".\n"
             "Of extendable output (digest(length) as hashlib's shake_256):"
             CRYPTHASH_INSTANCE_LIST(XOF_NAME_) ".");

static struct PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                                        "crypthash",
                                        module_doc,
                                        sizeof(module_state),
                                        module_methods,
                                        module_slots,
                                        module_traverse,
                                        module_clear,
                                        module_free};

PyMODINIT_FUNC PyInit_crypthash(void) { return PyModuleDef_Init(&module_def); }
