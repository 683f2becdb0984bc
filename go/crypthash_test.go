// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

import (
	"bytes"
	"errors"
	"math/rand"
	"strings"
	"testing"

	"crypthash/internal/ctest"
)

// Every instance, the trees both with no customization (against C's one-shot) and with one.
type variant struct {
	inst   Instance
	custom []byte
}

func variants() []variant {
	var all []variant
	for _, i := range Instances() {
		all = append(all, variant{inst: i})
		if i.Tree() {
			all = append(all, variant{i, []byte("go test")})
		}
	}
	return all
}

func (v variant) new(t *testing.T) *Hasher {
	t.Helper()
	var h *Hasher
	var err error
	if v.custom != nil {
		h, err = NewTree(v.inst, v.custom)
	} else {
		h, err = New(v.inst)
	}
	if err != nil {
		t.Fatal(err)
	}
	return h
}

// output is the hasher's Size() bytes, or for the readers 200 bytes read in pieces.
func (v variant) output(t *testing.T, h *Hasher) []byte {
	t.Helper()
	if v.inst.Extendable() {
		return readUneven(t, h, 200)
	}
	return h.Sum(nil)
}

func (v variant) reference(t *testing.T, msg []byte) []byte {
	t.Helper()
	n := v.inst.Size()
	if v.inst.Extendable() {
		n = 200
	}
	want, err := ctest.Reference(int(v.inst), v.custom, msg, n)
	if err != nil {
		t.Fatal(err)
	}
	return want
}

// Random writes around the Go buffer and the tree's chunks, a Sum and a Clone midway, against C's
// answer for the whole message.
func TestSplitsAndClone(t *testing.T) {
	rng := rand.New(rand.NewSource(1))
	msg := make([]byte, 3*treeChunks*8192+77)
	rng.Read(msg)
	for _, v := range variants() {
		for _, n := range []int{0, 1, v.inst.BlockSize(), spongeBuffer + 1, len(msg)} {
			want := v.reference(t, msg[:n])
			h := v.new(t)
			half := n / 2
			for off := 0; off < half; {
				k := off + rng.Intn(2*v.inst.BlockSize()+1)
				if rng.Intn(8) == 0 {
					k = off + rng.Intn(2*spongeBuffer)
				}
				if k > half {
					k = half
				}
				h.Write(msg[off:k])
				off = k
			}
			if !v.inst.Extendable() {
				h.Sum(nil) // leaves the hash open
			}
			c := h.Clone()
			h.Write(msg[half:n])
			c.Write([]byte("a wrong turn"))
			if got := v.output(t, h); !bytes.Equal(got, want) {
				t.Errorf("%s %q, %d bytes: %x, want %x", v.inst, v.custom, n, got, want)
			}
			c.Reset()
			c.Write(msg[:n])
			if got := v.output(t, c); !bytes.Equal(got, want) {
				t.Errorf("%s %q, %d bytes: clone reset and rewritten %x, want %x", v.inst, v.custom, n, got, want)
			}
		}
	}
}

// A saved state made in Go is resumed by C, and one made by C is resumed in Go.
func TestSavedStateAcrossC(t *testing.T) {
	msg := make([]byte, 2*8192+300)
	rand.New(rand.NewSource(2)).Read(msg)
	for _, v := range variants() {
		half := len(msg)/2 + 1
		want := v.reference(t, msg)
		outn := len(want)

		h := v.new(t)
		h.Write(msg[:half])
		saved, err := h.MarshalBinary()
		if err != nil {
			t.Fatal(err)
		}
		if got, err := ctest.Resume(int(v.inst), saved, msg[half:], outn); err != nil || !bytes.Equal(got, want) {
			t.Errorf("%s %q: Go's state resumed in C: %x, %v; want %x", v.inst, v.custom, got, err, want)
		}

		saved, err = ctest.Save(int(v.inst), v.custom, msg[:half], len(saved))
		if err != nil {
			t.Fatal(err)
		}
		g := v.new(t)
		g.Write([]byte("replaced by the saved state"))
		if err := g.UnmarshalBinary(saved); err != nil {
			t.Fatalf("%s: %v", v.inst, err)
		}
		g.Write(msg[half:])
		if got := v.output(t, g); !bytes.Equal(got, want) {
			t.Errorf("%s %q: C's state resumed in Go: %x, want %x", v.inst, v.custom, got, want)
		}
	}

	// Midway through the output: the rest of the stream follows in C, and in Go, which refuses
	// further writes.
	for _, inst := range []Instance{Xof160, Tree128} {
		want, err := ctest.Reference(int(inst), nil, msg, 400)
		if err != nil {
			t.Fatal(err)
		}
		h, _ := New(inst)
		h.Write(msg)
		first := readUneven(t, h, 300)
		saved, err := h.MarshalBinary()
		if err != nil {
			t.Fatal(err)
		}
		rest, err := ctest.Resume(int(inst), saved, nil, 100)
		if err != nil || !bytes.Equal(first, want[:300]) || !bytes.Equal(rest, want[300:]) {
			t.Errorf("%s: output resumed in C after 300 bytes: %x, %v; want %x", inst, rest, err, want[300:])
		}
		g, _ := New(inst)
		if err := g.UnmarshalBinary(saved); err != nil {
			t.Fatal(err)
		}
		if _, err := g.Write([]byte{1}); !errors.Is(err, ErrFinished) {
			t.Errorf("%s: Write after a saved state mid-output: %v, want ErrFinished", inst, err)
		}
		if got := readUneven(t, g, 100); !bytes.Equal(got, want[300:]) {
			t.Errorf("%s: output resumed in Go after 300 bytes: %x, want %x", inst, got, want[300:])
		}
	}
}

func TestInstanceNames(t *testing.T) {
	all := Instances()
	if len(all) != int(Tree160)+1 {
		t.Fatalf("Instances() = %v", all)
	}
	for k, i := range all {
		if i != Instance(k) {
			t.Errorf("Instances()[%d] = %d", k, i)
		}
		if got, err := InstanceByName(strings.ToUpper(i.String())); err != nil || got != i {
			t.Errorf("InstanceByName(%q) = %v, %v", strings.ToUpper(i.String()), got, err)
		}
		h := variant{inst: i}.new(t)
		if h.Size() != len(h.Sum(nil)) || h.Size() == 0 || h.BlockSize() == 0 {
			t.Errorf("%s: Size %d, BlockSize %d", i, h.Size(), h.BlockSize())
		}
	}
	if Instance(99).String() != "Instance(99)" {
		t.Errorf("Instance(99).String() = %q", Instance(99).String())
	}
}

// Misuse is an error of the library's kind, never a crash, and a refused call changes nothing.
func TestMisuse(t *testing.T) {
	sponge384, _ := New(Sponge384)
	sponge384.Write([]byte("abc"))
	saved384, _ := sponge384.MarshalBinary()
	tree160, _ := NewTree(Tree160, nil)
	savedTree160, _ := tree160.MarshalBinary()
	damaged := append([]byte(nil), saved384...)
	damaged[40] ^= 1
	var partial []byte // a saved state whose message ended inside a byte
	for _, v := range loadVectors(t).SavedStates {
		if v.Message.Bits%8 != 0 && v.Instance == Fsponge768.String() {
			partial = unhex(t, v.Saved)
		}
	}

	cases := []struct {
		name string
		want error
		call func() error
	}{
		{"New of an unknown instance", ErrInstance, func() error { _, err := New(Instance(99)); return err }},
		{"InstanceByName of no instance", ErrInstance, func() error { _, err := InstanceByName("sha512"); return err }},
		{"NewTree of a sponge instance", ErrMode, func() error { _, err := NewTree(Sponge512, nil); return err }},
		{"a customization over 256 bytes", ErrLength, func() error { _, err := NewTree128(make([]byte, 257)); return err }},
		{"NewHMAC of an extendable instance", ErrMode, func() error { _, err := NewHMAC(Xof128, []byte("k")); return err }},
		{"NewHMAC of a tree", ErrMode, func() error { _, err := NewHMAC(Tree128, []byte("k")); return err }},
		{"Read of a fixed-output instance", ErrMode, func() error { _, err := NewSponge512().(*Hasher).Read(make([]byte, 8)); return err }},
		{"Write after Read", ErrFinished, func() error {
			h := NewXof128()
			h.Read(make([]byte, 8))
			_, err := h.Write([]byte("more"))
			return err
		}},
		{"Write after a state that ended inside a byte", ErrPartial, func() error {
			h, _ := New(Fsponge768)
			if err := h.UnmarshalBinary(partial); err != nil {
				return err
			}
			_, err := h.Write([]byte("more"))
			return err
		}},
		{"a state of zeros", ErrState, func() error { return NewSponge384().(*Hasher).UnmarshalBinary(make([]byte, len(saved384))) }},
		{"a damaged state", ErrState, func() error { return NewSponge384().(*Hasher).UnmarshalBinary(damaged) }},
		{"a short state", ErrState, func() error { return NewSponge384().(*Hasher).UnmarshalBinary(saved384[:100]) }},
		{"another instance's state", ErrState, func() error { return NewSponge512().(*Hasher).UnmarshalBinary(saved384) }},
		{"another tree's state", ErrState, func() error { h, _ := NewTree128(nil); return h.UnmarshalBinary(savedTree160) }},
		{"a tree's state in a sponge", ErrState, func() error { return NewXof128().UnmarshalBinary(savedTree160) }},
		{"a sponge's state in a tree", ErrState, func() error { h, _ := NewTree128(nil); return h.UnmarshalBinary(saved384) }},
		{"HashMany of a tree", ErrMode, func() error { _, err := HashMany(Tree128, [][]byte{nil}, 64); return err }},
		{"HashMany with another length", ErrLength, func() error { _, err := HashMany(Sponge512, [][]byte{nil}, 48); return err }},
		{"HashMany of no length", ErrLength, func() error { _, err := HashMany(Xof128, [][]byte{nil}, 0); return err }},
		{"Write to a Hasher not made by New", ErrHasher, func() error { _, err := new(Hasher).Write([]byte("x")); return err }},
		{"Read from a Hasher not made by New", ErrHasher, func() error { _, err := new(Hasher).Read(make([]byte, 1)); return err }},
		{"MarshalBinary of a Hasher not made by New", ErrHasher, func() error { _, err := new(Hasher).MarshalBinary(); return err }},
		{"Write to a MAC not made by NewHMAC", ErrHasher, func() error { _, err := new(MAC).Write([]byte("x")); return err }},
	}
	for _, c := range cases {
		err := c.call()
		if !errors.Is(err, c.want) {
			t.Errorf("%s: %v, want %v", c.name, err, c.want)
		}
	}

	// The refused imports left the hashers as they were.
	before := sponge384.Sum(nil)
	if sponge384.UnmarshalBinary(damaged) == nil || sponge384.UnmarshalBinary(savedTree160) == nil {
		t.Fatal("a bad state was taken")
	}
	if got := sponge384.Sum(nil); !bytes.Equal(got, before) {
		t.Errorf("after refused imports: %x, want %x", got, before)
	}

	// Errors speak the library's words.
	if e := ErrState; !strings.HasPrefix(e.Error(), "crypthash: ") || len(e.Error()) < 20 || e.Name() != "CRYPTHASH_ERROR_STATE" {
		t.Errorf("ErrState: %q, %q", e.Error(), e.Name())
	}

	// Sum, which has no error to return, panics in Go on a Hasher not made by New.
	func() {
		defer func() {
			if r := recover(); r != ErrHasher {
				t.Errorf("Sum of a zero Hasher: recovered %v, want ErrHasher", r)
			}
		}()
		new(Hasher).Sum(nil)
	}()
}
