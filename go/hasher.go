// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

import (
	"fmt"
	"hash"
)

// Writes shorter than the buffer are gathered in Go and passed to C a buffer at a time: a call
// into C costs about as much as hashing a hundred bytes. A tree's buffer holds four chunks,
// which the library hashes side by side when they arrive in one call.
const (
	spongeBuffer = 4096
	treeChunks   = 4
)

// Hasher is a hash in progress of one instance. It is a hash.Hash, an
// encoding.BinaryMarshaler and BinaryUnmarshaler, and for the extendable-output and tree
// instances an io.Reader of the output. Make one with New or a New<Instance> function; a
// Hasher must not be used by two goroutines at once.
type Hasher struct {
	inst    Instance
	s       *cHasher     // a sponge instance's state
	t       *cTreeHasher // a tree instance's state
	custom  []byte       // a tree's customization string, for Reset
	buf     []byte       // written bytes not yet passed to C; its capacity is the buffer's size
	bufSize int
	size    int
	block   int
	xof     bool
	reading bool  // Read has begun: the message is ended
	refuse  error // what Write returns instead of taking bytes, nil while it may take them
}

var (
	_ hash.Hash = (*Hasher)(nil)
	_ hash.Hash = (*MAC)(nil)
)

// New starts a hash of the instance (a tree instance with no customization string).
func New(instance Instance) (*Hasher, error) {
	if instance.Tree() {
		return NewTree(instance, nil)
	}
	if layoutError != nil {
		return nil, layoutError
	}
	h := &Hasher{inst: instance, s: new(cHasher), bufSize: spongeBuffer}
	if err := spongeInit(h.s, instance); err != nil {
		return nil, err
	}
	h.setFacts()
	return h, nil
}

// NewTree starts a hash of a tree instance with the customization string custom, which
// separates one use from another (at most 256 bytes; nil or empty for none). A sponge instance
// is refused with ErrMode.
func NewTree(instance Instance, custom []byte) (*Hasher, error) {
	if layoutError != nil {
		return nil, layoutError
	}
	h := &Hasher{inst: instance, t: new(cTreeHasher), custom: append([]byte(nil), custom...)}
	if err := treeInit(h.t, instance, custom); err != nil {
		return nil, err
	}
	h.bufSize = treeChunks * treeChunkSize(instance)
	h.setFacts()
	return h, nil
}

func (h *Hasher) setFacts() {
	h.size = h.inst.Size()
	h.block = h.inst.BlockSize()
	h.xof = h.inst.Extendable()
}

func mustNew(instance Instance) *Hasher {
	h, err := New(instance)
	if err != nil {
		panic(err)
	}
	return h
}

// NewSponge384 and the functions below start a hash of one instance. They panic only if the
// library loaded does not match this package's header.
func NewSponge384() hash.Hash   { return mustNew(Sponge384) }
func NewSponge512() hash.Hash   { return mustNew(Sponge512) }
func NewFsponge768() hash.Hash  { return mustNew(Fsponge768) }
func NewFsponge1024() hash.Hash { return mustNew(Fsponge1024) }
func NewXof128() *Hasher        { return mustNew(Xof128) }
func NewXof160() *Hasher        { return mustNew(Xof160) }

// NewTree128 and NewTree160 start a tree hash with a customization string, as NewTree does.
func NewTree128(custom []byte) (*Hasher, error) { return NewTree(Tree128, custom) }
func NewTree160(custom []byte) (*Hasher, error) { return NewTree(Tree160, custom) }

// Instance is the instance the Hasher hashes.
func (h *Hasher) Instance() Instance { return h.inst }

// Size is the length of Sum's output: the digest size, or for the extendable-output and tree
// instances the library's default output length.
func (h *Hasher) Size() int { return h.size }

// BlockSize is the instance's rate in bytes.
func (h *Hasher) BlockSize() int { return h.block }

func (h *Hasher) usable() error {
	if h.s == nil && h.t == nil {
		return ErrHasher
	}
	return nil
}

func (h *Hasher) update(p []byte) error {
	if h.t != nil {
		return treeUpdate(h.t, p)
	}
	return spongeUpdate(h.s, p)
}

// flush passes the buffered bytes to C.
func (h *Hasher) flush() error {
	if len(h.buf) == 0 {
		return nil
	}
	err := h.update(h.buf)
	h.buf = h.buf[:0]
	return err
}

// Write absorbs p. It fails only after Read (ErrFinished), on a hash resumed from a saved state
// whose message ended inside a byte (ErrPartial), and on a Hasher not made by this package.
func (h *Hasher) Write(p []byte) (int, error) {
	if err := h.usable(); err != nil {
		return 0, err
	}
	if h.refuse != nil {
		return 0, h.refuse
	}
	n := len(p)
	if len(h.buf) > 0 {
		k := copy(h.buf[len(h.buf):cap(h.buf)], p)
		h.buf = h.buf[:len(h.buf)+k]
		p = p[k:]
		if len(h.buf) < cap(h.buf) {
			return n, nil
		}
		if err := h.flush(); err != nil {
			return 0, err
		}
	}
	if len(p) >= h.bufSize {
		if err := h.update(p); err != nil {
			return 0, err
		}
		return n, nil
	}
	if len(p) > 0 {
		if h.buf == nil {
			h.buf = make([]byte, 0, h.bufSize)
		}
		h.buf = append(h.buf, p...)
	}
	return n, nil
}

// Sum appends Size() bytes of output to b and leaves the hash open: writes may follow, and a
// later Sum covers them too. On the extendable-output and tree instances after Read, it appends
// the next Size() bytes that Read would give, without taking them from the reader. It panics
// on a Hasher not made by this package, having no error to return.
func (h *Hasher) Sum(b []byte) []byte {
	if err := h.usable(); err != nil {
		panic(err)
	}
	ret, out := sliceForAppend(b, h.size)
	var err error
	if h.t != nil {
		err = treeSum(h.t, h.buf, out)
	} else {
		err = spongeSum(h.s, h.buf, out, h.xof)
	}
	h.buf = h.buf[:0]
	if err != nil {
		panic(err)
	}
	return ret
}

// Read ends the message at its first call and fills p with the next bytes of the output, which
// never ends: any split of the reads gives one byte stream. Only the extendable-output and tree
// instances have one; the others give ErrMode. Write is refused from then on.
func (h *Hasher) Read(p []byte) (int, error) {
	if err := h.usable(); err != nil {
		return 0, err
	}
	if !h.xof {
		return 0, ErrMode
	}
	if !h.reading {
		if err := h.flush(); err != nil {
			return 0, err
		}
		h.reading = true
		h.refuse = ErrFinished
	}
	if len(p) == 0 {
		return 0, nil
	}
	var err error
	if h.t != nil {
		err = treeSqueeze(h.t, p)
	} else {
		err = spongeSqueeze(h.s, p)
	}
	if err != nil {
		return 0, err
	}
	return len(p), nil
}

// Reset starts the hash again from the empty message (a tree with the customization string it
// was made with).
func (h *Hasher) Reset() {
	if h.usable() != nil {
		return
	}
	h.buf = h.buf[:0]
	h.reading = false
	h.refuse = nil
	if h.t != nil {
		_ = treeInit(h.t, h.inst, h.custom)
	} else {
		_ = spongeReset(h.s)
	}
}

// Clone is an independent copy of the hash in progress.
func (h *Hasher) Clone() *Hasher {
	c := *h
	if h.s != nil {
		s := *h.s
		c.s = &s
	}
	if h.t != nil {
		t := *h.t
		c.t = &t
	}
	if h.buf != nil {
		c.buf = append(make([]byte, 0, cap(h.buf)), h.buf...)
	}
	return &c
}

// MarshalBinary is the library's saved state of the hash in progress, which UnmarshalBinary
// here, crypthash_import in C, or any other binding of the library resumes, on any machine.
func (h *Hasher) MarshalBinary() ([]byte, error) {
	if err := h.usable(); err != nil {
		return nil, err
	}
	if err := h.flush(); err != nil {
		return nil, err
	}
	if h.t != nil {
		buf := make([]byte, treeExportSize())
		if err := treeExport(h.t, buf); err != nil {
			return nil, err
		}
		return buf, nil
	}
	buf := make([]byte, exportSize())
	if err := spongeExport(h.s, buf); err != nil {
		return nil, err
	}
	return buf, nil
}

// UnmarshalBinary makes the Hasher the hash in progress that b saved, which must be of the
// Hasher's own instance (ErrState otherwise, as for a damaged or foreign b, and the Hasher is
// left as it was). A tree's saved state carries its customization string; Reset afterwards
// returns to the one the Hasher was made with.
func (h *Hasher) UnmarshalBinary(b []byte) error {
	if err := h.usable(); err != nil {
		return err
	}
	inst, err := savedInstance(b)
	if err != nil {
		return err
	}
	if inst != h.inst {
		return fmt.Errorf("crypthash: a saved state of %s, not %s: %w", inst, h.inst, ErrState)
	}
	if h.t != nil {
		err = treeImport(h.t, b)
	} else {
		err = spongeImport(h.s, b)
	}
	if err != nil {
		return err
	}
	h.buf = h.buf[:0]
	// An empty update tells what the state takes: nothing after squeezing began (ErrFinished),
	// nothing but the end after a message that ended inside a byte (ErrPartial).
	h.refuse = h.update(nil)
	h.reading = h.refuse == ErrFinished
	return nil
}

// sliceForAppend extends in by n bytes, reusing its capacity where it can: the whole slice and
// the new bytes.
func sliceForAppend(in []byte, n int) (head, tail []byte) {
	if total := len(in) + n; cap(in) >= total {
		head = in[:total]
	} else {
		head = make([]byte, total)
		copy(head, in)
	}
	return head, head[len(in):]
}
