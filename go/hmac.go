// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

// MAC is an HMAC in progress over one of the fixed-output instances, a hash.Hash whose Sum
// leaves the message open and whose Reset starts another message under the same key.
type MAC struct {
	inst  Instance
	m     *cHMACHasher
	buf   []byte
	size  int
	block int
}

// NewHMAC starts an HMAC of the instance under key, with the instance's rate as the block. A
// key longer than the block is replaced by its digest, kept whole: fsponge1024's 128-byte
// digest is longer than its 120-byte block. crypto/hmac.New(NewFsponge1024, key) cuts that
// digest to the block and so gives other MACs for such keys; use this function instead. The
// extendable-output and tree instances are refused with ErrMode.
//
// The MAC holds the key's hashes (not the key) in Go memory until it is collected.
func NewHMAC(instance Instance, key []byte) (*MAC, error) {
	if layoutError != nil {
		return nil, layoutError
	}
	m := &MAC{inst: instance, m: new(cHMACHasher)}
	if err := hmacInit(m.m, instance, key); err != nil {
		return nil, err
	}
	m.size = instance.Size()
	m.block = instance.BlockSize()
	return m, nil
}

// Size is the MAC's length, the instance's digest size.
func (m *MAC) Size() int { return m.size }

// BlockSize is the instance's rate in bytes.
func (m *MAC) BlockSize() int { return m.block }

// Write absorbs message bytes; it fails only on a MAC not made by NewHMAC.
func (m *MAC) Write(p []byte) (int, error) {
	if m.m == nil {
		return 0, ErrHasher
	}
	n := len(p)
	if len(m.buf) > 0 {
		k := copy(m.buf[len(m.buf):cap(m.buf)], p)
		m.buf = m.buf[:len(m.buf)+k]
		p = p[k:]
		if len(m.buf) < cap(m.buf) {
			return n, nil
		}
		err := hmacUpdate(m.m, m.buf)
		m.buf = m.buf[:0]
		if err != nil {
			return 0, err
		}
	}
	if len(p) >= spongeBuffer {
		if err := hmacUpdate(m.m, p); err != nil {
			return 0, err
		}
		return n, nil
	}
	if len(p) > 0 {
		if m.buf == nil {
			m.buf = make([]byte, 0, spongeBuffer)
		}
		m.buf = append(m.buf, p...)
	}
	return n, nil
}

// Sum appends the MAC of the message so far to b; the message stays open.
func (m *MAC) Sum(b []byte) []byte {
	if m.m == nil {
		panic(ErrHasher)
	}
	ret, out := sliceForAppend(b, m.size)
	err := hmacSum(m.m, m.buf, out)
	m.buf = m.buf[:0]
	if err != nil {
		panic(err)
	}
	return ret
}

// Reset starts another message under the same key.
func (m *MAC) Reset() {
	if m.m == nil {
		return
	}
	m.buf = m.buf[:0]
	_ = hmacReset(m.m)
}

// Clone is an independent copy of the MAC in progress.
func (m *MAC) Clone() *MAC {
	c := *m
	if m.m != nil {
		s := *m.m
		c.m = &s
	}
	if m.buf != nil {
		c.buf = append(make([]byte, 0, cap(m.buf)), m.buf...)
	}
	return &c
}
