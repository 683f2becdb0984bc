// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

// The calls into libcrypthash, the only file that uses cgo. Every hasher lives in Go memory that
// holds no Go pointer (the C struct types, allocated by new), which cgo lets C use for the
// duration of a call; the library keeps no pointer after it returns.

/*
#cgo pkg-config: crypthash
#include <stdlib.h>
#include <libcrypthash.h>

// Clears a copy of a state before it goes out of scope; the volatile stores cannot be dropped.
static void ch_wipe(void *p, size_t n) {
	volatile unsigned char *v = (volatile unsigned char *)p;
	while (n--) *v++ = 0;
}

// The sums take the bytes still buffered in Go and finish a copy, so that the hash stays open:
// one call instead of three.
static int ch_sum(crypthash_hasher *h, const void *buf, size_t n, unsigned char *out, size_t bytes,
                  int extendable) {
	if (n) {
		int e = crypthash_update(h, buf, n);
		if (e) return e;
	}
	crypthash_hasher c = *h;
	int e = extendable ? crypthash_squeeze(&c, out, bytes) : crypthash_final(&c, out, bytes);
	ch_wipe(&c, sizeof c);
	return e;
}

static int ch_tree_sum(crypthash_tree_hasher *t, const void *buf, size_t n, unsigned char *out,
                       size_t bytes) {
	if (n) {
		int e = crypthash_tree_update(t, buf, n);
		if (e) return e;
	}
	crypthash_tree_hasher c = *t;
	int e = crypthash_tree_squeeze(&c, out, bytes);
	ch_wipe(&c, sizeof c);
	return e;
}

static int ch_hmac_sum(crypthash_hmac_hasher *m, const void *buf, size_t n, unsigned char *out,
                       size_t bytes) {
	if (n) {
		int e = crypthash_hmac_update(m, buf, n);
		if (e) return e;
	}
	crypthash_hmac_hasher c = *m;
	int e = crypthash_hmac_final(&c, out, bytes);
	ch_wipe(&c, sizeof c);
	return e;
}

// Up to four messages, each passed as its own argument: cgo forbids handing C an array of Go
// pointers, and the library's multi-message kernels take four at a time.
static int ch_hash_four(int instance, size_t count, const void *d0, const void *d1,
                        const void *d2, const void *d3, const uint64_t *bits, unsigned char *out,
                        size_t stride, uint64_t outbits) {
	const void *data[4] = {d0, d1, d2, d3};
	unsigned char *outs[4];
	for (size_t i = 0; i < count; ++i) outs[i] = out + i * stride;
	return crypthash_hash_many((enum crypthash_instance)instance, count, data, bits, outs, outbits);
}

static const char *ch_instance_name(int i) {
	return crypthash_instance_name((enum crypthash_instance)i);
}
static size_t ch_default_output_size(int i) {
	return crypthash_default_output_size((enum crypthash_instance)i);
}
static size_t ch_block_size(int i) { return crypthash_block_size((enum crypthash_instance)i); }
static int ch_extendable(int i) { return crypthash_extendable((enum crypthash_instance)i); }
static size_t ch_tree_chunk_size(int i) {
	return crypthash_tree_chunk_size((enum crypthash_instance)i);
}
static int ch_init(crypthash_hasher *h, int i) {
	return crypthash_init(h, (enum crypthash_instance)i);
}
static int ch_tree_init(crypthash_tree_hasher *t, int i, const void *custom, size_t bytes) {
	return crypthash_tree_init(t, (enum crypthash_instance)i, custom, bytes);
}
static int ch_hmac_init(crypthash_hmac_hasher *m, int i, const void *key, size_t bytes) {
	return crypthash_hmac_init(m, (enum crypthash_instance)i, key, bytes);
}
*/
import "C"

import (
	"fmt"
	"unsafe"
)

type cHasher = C.crypthash_hasher
type cTreeHasher = C.crypthash_tree_hasher
type cHMACHasher = C.crypthash_hmac_hasher

// The instances, numbered as the library's enum.
const (
	Sponge384   Instance = C.CRYPTHASH_SPONGE384
	Sponge512   Instance = C.CRYPTHASH_SPONGE512
	Fsponge768  Instance = C.CRYPTHASH_FSPONGE768
	Fsponge1024 Instance = C.CRYPTHASH_FSPONGE1024
	Xof128      Instance = C.CRYPTHASH_XOF128
	Xof160      Instance = C.CRYPTHASH_XOF160
	Tree128     Instance = C.CRYPTHASH_TREE128
	Tree160     Instance = C.CRYPTHASH_TREE160
)

// The library's error codes. Error() gives the library's description of each.
const (
	ErrNull        Error = C.CRYPTHASH_ERROR_NULL
	ErrInstance    Error = C.CRYPTHASH_ERROR_INSTANCE
	ErrHasher      Error = C.CRYPTHASH_ERROR_HASHER
	ErrFinished    Error = C.CRYPTHASH_ERROR_FINISHED
	ErrPartial     Error = C.CRYPTHASH_ERROR_PARTIAL
	ErrLength      Error = C.CRYPTHASH_ERROR_LENGTH
	ErrMode        Error = C.CRYPTHASH_ERROR_MODE
	ErrKernel      Error = C.CRYPTHASH_ERROR_KERNEL
	ErrUnsupported Error = C.CRYPTHASH_ERROR_UNSUPPORTED
	ErrState       Error = C.CRYPTHASH_ERROR_STATE
	ErrMismatch    Error = C.CRYPTHASH_ERROR_MISMATCH
)

// layoutError is set once, when the package loads, if the library loaded is not the one whose
// header this package was built with: the hashers would be of the wrong size.
var layoutError = checkLayout()

func checkLayout() error {
	if C.crypthash_hasher_size() != C.sizeof_crypthash_hasher ||
		C.crypthash_hmac_hasher_size() != C.sizeof_crypthash_hmac_hasher ||
		C.crypthash_tree_hasher_size() != C.sizeof_crypthash_tree_hasher {
		return fmt.Errorf("crypthash: libcrypthash %s does not match the header %s this package was built with",
			C.GoString(C.crypthash_version()), C.CRYPTHASH_VERSION_STRING)
	}
	return nil
}

func code(rc C.int) error {
	if rc == 0 {
		return nil
	}
	return Error(rc)
}

// ptr is the address of b's first byte, or nil for an empty b (the library takes NULL with 0).
func ptr(b []byte) unsafe.Pointer {
	if len(b) == 0 {
		return nil
	}
	return unsafe.Pointer(&b[0])
}

func uptr(b []byte) *C.uchar { return (*C.uchar)(ptr(b)) }

func errorText(e Error) string { return C.GoString(C.crypthash_strerror(C.int(e))) }

func errorName(e Error) string {
	if s := C.crypthash_error_name(C.int(e)); s != nil {
		return C.GoString(s)
	}
	return ""
}

func instanceName(i Instance) string {
	if s := C.ch_instance_name(C.int(i)); s != nil {
		return C.GoString(s)
	}
	return ""
}

func instanceByName(name string) Instance {
	s := C.CString(name)
	defer C.free(unsafe.Pointer(s))
	return Instance(C.crypthash_instance_by_name(s))
}

func defaultOutputSize(i Instance) int { return int(C.ch_default_output_size(C.int(i))) }
func blockSize(i Instance) int         { return int(C.ch_block_size(C.int(i))) }
func extendable(i Instance) int        { return int(C.ch_extendable(C.int(i))) }
func treeChunkSize(i Instance) int     { return int(C.ch_tree_chunk_size(C.int(i))) }
func exportSize() int                  { return int(C.crypthash_export_size()) }
func treeExportSize() int              { return int(C.crypthash_tree_export_size()) }

// ---- Sponge hashers -------------------------------------------------------------------------

func spongeInit(h *cHasher, i Instance) error { return code(C.ch_init(h, C.int(i))) }
func spongeReset(h *cHasher) error            { return code(C.crypthash_reset(h)) }
func spongeUpdate(h *cHasher, p []byte) error {
	return code(C.crypthash_update(h, ptr(p), C.size_t(len(p))))
}
func spongeSqueeze(h *cHasher, out []byte) error {
	return code(C.crypthash_squeeze(h, uptr(out), C.size_t(len(out))))
}
func spongeSum(h *cHasher, buffered, out []byte, xof bool) error {
	x := C.int(0)
	if xof {
		x = 1
	}
	return code(C.ch_sum(h, ptr(buffered), C.size_t(len(buffered)), uptr(out), C.size_t(len(out)), x))
}
func spongeExport(h *cHasher, buf []byte) error {
	return code(C.crypthash_export(h, uptr(buf), C.size_t(len(buf))))
}
func spongeImport(h *cHasher, buf []byte) error {
	return code(C.crypthash_import(h, uptr(buf), C.size_t(len(buf))))
}

// savedInstance is the instance of a saved state (a sponge hasher's or a tree's), checked as
// import checks it.
func savedInstance(buf []byte) (Instance, error) {
	var inst C.int
	if err := code(C.crypthash_saved_info(uptr(buf), C.size_t(len(buf)), &inst, nil)); err != nil {
		return 0, err
	}
	return Instance(inst), nil
}

// ---- Tree hashers ---------------------------------------------------------------------------

func treeInit(t *cTreeHasher, i Instance, custom []byte) error {
	return code(C.ch_tree_init(t, C.int(i), ptr(custom), C.size_t(len(custom))))
}
func treeUpdate(t *cTreeHasher, p []byte) error {
	return code(C.crypthash_tree_update(t, ptr(p), C.size_t(len(p))))
}
func treeSqueeze(t *cTreeHasher, out []byte) error {
	return code(C.crypthash_tree_squeeze(t, uptr(out), C.size_t(len(out))))
}
func treeSum(t *cTreeHasher, buffered, out []byte) error {
	return code(C.ch_tree_sum(t, ptr(buffered), C.size_t(len(buffered)), uptr(out), C.size_t(len(out))))
}
func treeExport(t *cTreeHasher, buf []byte) error {
	return code(C.crypthash_tree_export(t, uptr(buf), C.size_t(len(buf))))
}
func treeImport(t *cTreeHasher, buf []byte) error {
	return code(C.crypthash_tree_import(t, uptr(buf), C.size_t(len(buf))))
}

// ---- HMAC -----------------------------------------------------------------------------------

func hmacInit(m *cHMACHasher, i Instance, key []byte) error {
	return code(C.ch_hmac_init(m, C.int(i), ptr(key), C.size_t(len(key))))
}
func hmacUpdate(m *cHMACHasher, p []byte) error {
	return code(C.crypthash_hmac_update(m, ptr(p), C.size_t(len(p))))
}
func hmacSum(m *cHMACHasher, buffered, out []byte) error {
	return code(C.ch_hmac_sum(m, ptr(buffered), C.size_t(len(buffered)), uptr(out), C.size_t(len(out))))
}
func hmacReset(m *cHMACHasher) error { return code(C.crypthash_hmac_reset(m)) }

// ---- Many messages --------------------------------------------------------------------------

// hashFour hashes len(msgs) <= 4 messages into out, size bytes apart.
func hashFour(i Instance, msgs [][]byte, out []byte, size int) error {
	var d [4]unsafe.Pointer
	var bits [4]C.uint64_t
	for k, m := range msgs {
		d[k] = ptr(m)
		bits[k] = C.uint64_t(len(m)) * 8
	}
	return code(C.ch_hash_four(C.int(i), C.size_t(len(msgs)), d[0], d[1], d[2], d[3], &bits[0],
		uptr(out), C.size_t(size), C.uint64_t(size)*8))
}
