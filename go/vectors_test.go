// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

import (
	"bytes"
	"crypto/hmac"
	"encoding/hex"
	"encoding/json"
	"os"
	"path/filepath"
	"testing"
)

// The shared test vectors (product/test_vectors.json; CRYPTHASH_TEST_VECTORS names another copy).
type bitString struct {
	Bits int    `json:"bits"`
	Hex  string `json:"hex"`
	Mod  int    `json:"mod"`
}

func (b bitString) bytes(t *testing.T) []byte {
	out := make([]byte, (b.Bits+7)/8)
	if b.Mod != 0 {
		for i := range out {
			out[i] = byte(i % b.Mod)
		}
		return out
	}
	pattern, err := hex.DecodeString(b.Hex)
	if err != nil || len(pattern) == 0 {
		t.Fatalf("bad hex %q", b.Hex)
	}
	for i := range out {
		out[i] = pattern[i%len(pattern)]
	}
	return out
}

type vectors struct {
	Digests []struct {
		Instance   string    `json:"instance"`
		Message    bitString `json:"message"`
		OutputBits int       `json:"output_bits"`
		Output     string    `json:"output"`
	} `json:"digests"`
	HMAC []struct {
		Instance string    `json:"instance"`
		Key      bitString `json:"key"`
		Message  bitString `json:"message"`
		MAC      string    `json:"mac"`
	} `json:"hmac"`
	SavedStates []struct {
		Instance   string    `json:"instance"`
		Message    bitString `json:"message"`
		Squeezed   int       `json:"squeezed"`
		Saved      string    `json:"saved"`
		OutputBits int       `json:"output_bits"`
		Output     string    `json:"output"`
	} `json:"saved_states"`
}

func loadVectors(t *testing.T) *vectors {
	t.Helper()
	path := os.Getenv("CRYPTHASH_TEST_VECTORS")
	if path == "" {
		path = filepath.Join("..", "product", "test_vectors.json")
	}
	data, err := os.ReadFile(path)
	if err != nil {
		t.Fatal(err)
	}
	var v vectors
	if err := json.Unmarshal(data, &v); err != nil {
		t.Fatal(err)
	}
	return &v
}

func instance(t *testing.T, name string) Instance {
	t.Helper()
	i, err := InstanceByName(name)
	if err != nil {
		t.Fatal(err)
	}
	return i
}

func unhex(t *testing.T, s string) []byte {
	t.Helper()
	b, err := hex.DecodeString(s)
	if err != nil {
		t.Fatal(err)
	}
	return b
}

// writeUneven writes p in pieces of 1, 2, 3, ... bytes.
func writeUneven(t *testing.T, w interface{ Write([]byte) (int, error) }, p []byte) {
	t.Helper()
	for k := 1; len(p) > 0; k++ {
		n := k
		if n > len(p) {
			n = len(p)
		}
		if got, err := w.Write(p[:n]); err != nil || got != n {
			t.Fatalf("Write: %d, %v", got, err)
		}
		p = p[n:]
	}
}

// readUneven reads n bytes in pieces of 1, 7, 64, 3, 150 ... bytes.
func readUneven(t *testing.T, h *Hasher, n int) []byte {
	t.Helper()
	out := make([]byte, n)
	pieces := []int{1, 7, 64, 3, 150, 0, 500}
	for off, k := 0, 0; off < n; k++ {
		end := off + pieces[k%len(pieces)]
		if end > n {
			end = n
		}
		if got, err := h.Read(out[off:end]); err != nil || got != end-off {
			t.Fatalf("Read: %d, %v", got, err)
		}
		off = end
	}
	return out
}

// clearPast clears the bits of out past the first bits, as the one-shot vectors give them.
func clearPast(out []byte, bits int) []byte {
	if r := bits % 8; r != 0 {
		out[len(out)-1] &= 0xFF << (8 - r)
	}
	return out
}

func TestDigestVectors(t *testing.T) {
	skipped := 0
	for _, v := range loadVectors(t).Digests {
		if v.Message.Bits%8 != 0 {
			skipped++ // the hash.Hash interface takes whole bytes only
			continue
		}
		inst := instance(t, v.Instance)
		msg := v.Message.bytes(t)
		want := unhex(t, v.Output)
		h, err := New(inst)
		if err != nil {
			t.Fatal(err)
		}
		writeUneven(t, h, msg)
		if !inst.Extendable() {
			if got := h.Sum(nil); !bytes.Equal(got, want) {
				t.Errorf("%s, %d bits: Sum %x, want %x", inst, v.Message.Bits, got, want)
			}
			continue
		}
		if len(want) >= h.Size() {
			if got := h.Sum([]byte("prefix")); !bytes.Equal(got, append([]byte("prefix"), want[:h.Size()]...)) {
				t.Errorf("%s, %d bits: Sum %x, want the first %d output bytes", inst, v.Message.Bits, got, h.Size())
			}
		}
		if got := clearPast(readUneven(t, h, len(want)), v.OutputBits); !bytes.Equal(got, want) {
			t.Errorf("%s, %d bits, %d output bits: read %x, want %x", inst, v.Message.Bits, v.OutputBits, got, want)
		}
	}
	t.Logf("%d vectors of messages that end inside a byte left out", skipped)
}

func TestHashManyVectors(t *testing.T) {
	type group struct {
		inst Instance
		size int
	}
	messages := map[group][][]byte{}
	wants := map[group][][]byte{}
	for _, v := range loadVectors(t).Digests {
		if v.Message.Bits%8 != 0 || v.OutputBits%8 != 0 {
			continue
		}
		g := group{instance(t, v.Instance), v.OutputBits / 8}
		messages[g] = append(messages[g], v.Message.bytes(t))
		wants[g] = append(wants[g], unhex(t, v.Output))
	}
	for g, msgs := range messages {
		got, err := HashMany(g.inst, msgs, g.size)
		if err != nil {
			t.Fatalf("%s: %v", g.inst, err)
		}
		for k := range msgs {
			if !bytes.Equal(got[k], wants[g][k]) {
				t.Errorf("%s, message of %d bytes: %x, want %x", g.inst, len(msgs[k]), got[k], wants[g][k])
			}
		}
	}
}

func TestHMACVectors(t *testing.T) {
	for _, v := range loadVectors(t).HMAC {
		inst := instance(t, v.Instance)
		key, msg, want := v.Key.bytes(t), v.Message.bytes(t), unhex(t, v.MAC)
		m, err := NewHMAC(inst, key)
		if err != nil {
			t.Fatal(err)
		}
		writeUneven(t, m, msg)
		if got := m.Sum(nil); !bytes.Equal(got, want) {
			t.Errorf("%s, key %d bytes, message %d bytes: %x, want %x", inst, len(key), len(msg), got, want)
		}
		m.Reset()
		m.Write(msg)
		if got := m.Sum(nil); !bytes.Equal(got, want) {
			t.Errorf("%s, key %d bytes: after Reset %x, want %x", inst, len(key), got, want)
		}
	}
}

// crypto/hmac cuts the digest of a long key to the block. Only fsponge1024's digest is longer
// than its block, so the generic HMAC differs from the family's there, for keys over 120 bytes,
// and agrees everywhere else.
func TestStandardHMACDiffersOverLongKeys(t *testing.T) {
	var short, long int
	for _, v := range loadVectors(t).HMAC {
		inst := instance(t, v.Instance)
		key, msg, want := v.Key.bytes(t), v.Message.bytes(t), unhex(t, v.MAC)
		std := hmac.New(newOf(inst), key)
		std.Write(msg)
		same := bytes.Equal(std.Sum(nil), want)
		if inst == Fsponge1024 && len(key) > inst.BlockSize() {
			long++
			if same {
				t.Errorf("%s, key of %d bytes: crypto/hmac gave the family's MAC", inst, len(key))
			}
		} else {
			if inst == Fsponge1024 {
				short++
			}
			if !same {
				t.Errorf("%s, key of %d bytes: crypto/hmac differs from the family's MAC", inst, len(key))
			}
		}
	}
	if short == 0 || long == 0 {
		t.Fatalf("fsponge1024 vectors with %d short and %d long keys: want both", short, long)
	}
}

func TestSavedStateVectors(t *testing.T) {
	for _, v := range loadVectors(t).SavedStates {
		inst := instance(t, v.Instance)
		saved, want := unhex(t, v.Saved), unhex(t, v.Output)
		h, err := New(inst)
		if err != nil {
			t.Fatal(err)
		}
		if err := h.UnmarshalBinary(saved); err != nil {
			t.Fatalf("%s: %v", inst, err)
		}
		var got []byte
		if inst.Extendable() {
			got = clearPast(readUneven(t, h, len(want)), v.OutputBits)
		} else {
			got = h.Sum(nil)
		}
		if !bytes.Equal(got, want) {
			t.Errorf("%s, %d bits, %d read: resumed %x, want %x", inst, v.Message.Bits, v.Squeezed, got, want)
		}

		// Made here, the same state byte for byte.
		if v.Message.Bits%8 != 0 {
			continue
		}
		h, _ = New(inst)
		writeUneven(t, h, v.Message.bytes(t))
		if v.Squeezed > 0 {
			readUneven(t, h, v.Squeezed)
		}
		if mine, err := h.MarshalBinary(); err != nil || !bytes.Equal(mine, saved) {
			t.Errorf("%s, %d bits, %d read: MarshalBinary %x, %v; want the vector's", inst, v.Message.Bits, v.Squeezed, mine, err)
		}
	}
}
