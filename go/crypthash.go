// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Package crypthash is the crypthash family of hash functions over libcrypthash, behind the
// standard library's hashing interfaces: every hasher is a hash.Hash whose Sum leaves the hash
// open, saves and resumes itself through encoding.BinaryMarshaler and BinaryUnmarshaler (the
// library's saved state, which any build of libcrypthash takes back), and clones. The
// extendable-output and tree instances are also an io.Reader of their output. NewHMAC gives the
// family's HMAC, which crypto/hmac does not compute for keys longer than a block (see NewHMAC).
//
// Sizes, names and errors come from the library loaded; small writes are gathered on the Go side
// so that each call into C carries many of them.
package crypthash

import "fmt"

// Instance is one member of the family, numbered as libcrypthash numbers it.
type Instance int

// Instances lists every instance the library has, in its order.
func Instances() []Instance {
	var all []Instance
	for i := Instance(0); instanceName(i) != ""; i++ {
		all = append(all, i)
	}
	return all
}

// InstanceByName is the instance of that name ("sponge384", ..., "tree160"), in any case.
func InstanceByName(name string) (Instance, error) {
	if i := instanceByName(name); i >= 0 {
		return i, nil
	}
	return 0, fmt.Errorf("crypthash: no instance named %q: %w", name, ErrInstance)
}

// String is the instance's name, or Instance(n) for a number the library does not know.
func (i Instance) String() string {
	if s := instanceName(i); s != "" {
		return s
	}
	return fmt.Sprintf("Instance(%d)", int(i))
}

// Size is the output length in bytes when the caller names none: the digest size of a
// fixed-output instance, the library's default for the others. 0 for an unknown instance.
func (i Instance) Size() int { return defaultOutputSize(i) }

// BlockSize is the instance's rate in bytes (a tree's is that of its sponge).
func (i Instance) BlockSize() int { return blockSize(i) }

// Extendable reports whether the instance gives output of any length (read through Read).
func (i Instance) Extendable() bool { return extendable(i) == 1 }

// Tree reports whether the instance is a tree instance, which takes a customization string.
func (i Instance) Tree() bool { return treeChunkSize(i) != 0 }

// Error is an error code of libcrypthash. errors.Is(err, ErrState) and the like tell them apart.
type Error int

func (e Error) Error() string { return "crypthash: " + errorText(e) }

// Name is the library's name of the code ("CRYPTHASH_ERROR_STATE", ...).
func (e Error) Name() string { return errorName(e) }
