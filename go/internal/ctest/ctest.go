// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Package ctest calls libcrypthash from C for the package's tests and benchmarks: answers
// computed without the Go binding, saved states made and resumed by C, and C's own call rate.
package ctest

/*
#cgo pkg-config: crypthash
#include <libcrypthash.h>

static int is_tree(int i) { return crypthash_tree_chunk_size((enum crypthash_instance)i) != 0; }

// The output of a one-shot hash, or of a tree hash with a customization string.
static int reference(int i, int tree, const void *custom, size_t cbytes, const void *data,
                     size_t n, unsigned char *out, size_t outn) {
	if (!tree)
		return crypthash_hash((enum crypthash_instance)i, data, 8 * (uint64_t)n, out, 8 * (uint64_t)outn);
	crypthash_tree_hasher t;
	int e = crypthash_tree_init(&t, (enum crypthash_instance)i, custom, cbytes);
	if (!e) e = crypthash_tree_update(&t, data, n);
	if (!e) e = crypthash_tree_final(&t, out, outn);
	return e;
}

static int save(int i, const void *custom, size_t cbytes, const void *data, size_t n,
                unsigned char *buf, size_t size) {
	if (is_tree(i)) {
		crypthash_tree_hasher t;
		int e = crypthash_tree_init(&t, (enum crypthash_instance)i, custom, cbytes);
		if (!e) e = crypthash_tree_update(&t, data, n);
		if (!e) e = crypthash_tree_export(&t, buf, size);
		return e;
	}
	crypthash_hasher h;
	int e = crypthash_init(&h, (enum crypthash_instance)i);
	if (!e) e = crypthash_update(&h, data, n);
	if (!e) e = crypthash_export(&h, buf, size);
	return e;
}

// Resumes a saved state, absorbs n more bytes and writes outn bytes of output.
static int resume(int i, const unsigned char *buf, size_t size, const void *data, size_t n,
                  unsigned char *out, size_t outn) {
	if (is_tree(i)) {
		crypthash_tree_hasher t;
		int e = crypthash_tree_import(&t, buf, size);
		if (!e && n) e = crypthash_tree_update(&t, data, n);
		if (!e) e = crypthash_tree_final(&t, out, outn);
		return e;
	}
	crypthash_hasher h;
	int e = crypthash_import(&h, buf, size);
	if (!e && n) e = crypthash_update(&h, data, n);
	if (!e) e = crypthash_extendable((enum crypthash_instance)i) == 1 ? crypthash_squeeze(&h, out, outn)
	                                                               : crypthash_final(&h, out, outn);
	return e;
}

// count updates of n bytes each from C, as a C program hashing in pieces of n bytes calls.
static int update_loop(int i, const void *data, size_t n, size_t count) {
	unsigned char out[64];
	if (is_tree(i)) {
		crypthash_tree_hasher t;
		int e = crypthash_tree_init(&t, (enum crypthash_instance)i, NULL, 0);
		for (size_t k = 0; !e && k < count; ++k) e = crypthash_tree_update(&t, data, n);
		return e ? e : crypthash_tree_final(&t, out, sizeof out);
	}
	crypthash_hasher h;
	int e = crypthash_init(&h, (enum crypthash_instance)i);
	for (size_t k = 0; !e && k < count; ++k) e = crypthash_update(&h, data, n);
	if (e) return e;
	if (crypthash_extendable((enum crypthash_instance)i) == 1) return crypthash_squeeze(&h, out, sizeof out);
	return crypthash_final(&h, out, crypthash_digest_size((enum crypthash_instance)i));
}
*/
import "C"

import (
	"fmt"
	"unsafe"
)

func ptr(b []byte) unsafe.Pointer {
	if len(b) == 0 {
		return nil
	}
	return unsafe.Pointer(&b[0])
}

func check(rc C.int, what string) error {
	if rc != 0 {
		return fmt.Errorf("%s in C: %s", what, C.GoString(C.crypthash_strerror(rc)))
	}
	return nil
}

// Reference is the first outn output bytes of data: a one-shot hash when custom is nil, else a
// tree hash with that customization string.
func Reference(instance int, custom, data []byte, outn int) ([]byte, error) {
	out := make([]byte, outn)
	tree := C.int(0)
	if custom != nil {
		tree = 1
	}
	rc := C.reference(C.int(instance), tree, ptr(custom), C.size_t(len(custom)), ptr(data), C.size_t(len(data)),
		(*C.uchar)(ptr(out)), C.size_t(outn))
	return out, check(rc, "hash")
}

// Save is the saved state of a hash of data (a tree's with the customization string custom).
func Save(instance int, custom, data []byte, size int) ([]byte, error) {
	buf := make([]byte, size)
	rc := C.save(C.int(instance), ptr(custom), C.size_t(len(custom)), ptr(data), C.size_t(len(data)),
		(*C.uchar)(ptr(buf)), C.size_t(size))
	return buf, check(rc, "export")
}

// Resume imports a saved state, absorbs more and gives outn bytes of output.
func Resume(instance int, saved, more []byte, outn int) ([]byte, error) {
	out := make([]byte, outn)
	rc := C.resume(C.int(instance), (*C.uchar)(ptr(saved)), C.size_t(len(saved)), ptr(more),
		C.size_t(len(more)), (*C.uchar)(ptr(out)), C.size_t(outn))
	return out, check(rc, "import")
}

// UpdateLoop hashes count pieces of data, each in its own update call, entirely in C.
func UpdateLoop(instance int, data []byte, count int) error {
	return check(C.update_loop(C.int(instance), ptr(data), C.size_t(len(data)), C.size_t(count)), "update")
}
