// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

package crypthash

import (
	"crypto/sha512"
	"flag"
	"fmt"
	"hash"
	"os"
	"testing"
	"text/tabwriter"

	"crypthash/internal/ctest"
)

// go test -bench . -run '^$': writes of 64 bytes and 64 KiB and a 1 MiB one-shot for every
// instance, through this package ("go"), from C ("c": one update call per piece, the rate a C
// program gets), and crypto/sha512's.
// go test -run Speed -speed: the same as a table with the ratios.

var speed = flag.Bool("speed", false, "print the speed table (TestSpeed)")

type benchCase struct {
	name string
	size int // bytes per write or per one-shot
	run  func(b *testing.B)
}

func writes(size int, newHash func() hash.Hash) func(b *testing.B) {
	return func(b *testing.B) {
		buf := make([]byte, size)
		h := newHash()
		b.SetBytes(int64(size))
		b.ResetTimer()
		for i := 0; i < b.N; i++ {
			h.Write(buf)
		}
		h.Sum(nil)
	}
}

func cWrites(inst Instance, size int) func(b *testing.B) {
	return func(b *testing.B) {
		buf := make([]byte, size)
		b.SetBytes(int64(size))
		b.ResetTimer()
		if err := ctest.UpdateLoop(int(inst), buf, b.N); err != nil {
			b.Fatal(err)
		}
	}
}

func oneShots(size int, sum func([]byte)) func(b *testing.B) {
	return func(b *testing.B) {
		buf := make([]byte, size)
		b.SetBytes(int64(size))
		b.ResetTimer()
		for i := 0; i < b.N; i++ {
			sum(buf)
		}
	}
}

func newOf(inst Instance) func() hash.Hash { return func() hash.Hash { h, _ := New(inst); return h } }

// benchCases are the writes or one-shots of size bytes: per instance go then c, then sha512.
func benchCases(size int, oneShot bool) []benchCase {
	var cases []benchCase
	for _, inst := range Instances() {
		inst := inst
		if oneShot {
			cases = append(cases,
				benchCase{inst.String() + "/go", size, oneShots(size, func(p []byte) {
					h, _ := New(inst)
					h.Write(p)
					h.Sum(nil)
				})},
				benchCase{inst.String() + "/c", size, oneShots(size, func(p []byte) {
					ctest.Reference(int(inst), nil, p, inst.Size())
				})})
		} else {
			cases = append(cases, benchCase{inst.String() + "/go", size, writes(size, newOf(inst))},
				benchCase{inst.String() + "/c", size, cWrites(inst, size)})
		}
	}
	if oneShot {
		return append(cases, benchCase{"sha512", size, oneShots(size, func(p []byte) { sha512.Sum512(p) })})
	}
	return append(cases, benchCase{"sha512", size, writes(size, sha512.New)})
}

func runCases(b *testing.B, cases []benchCase) {
	for _, c := range cases {
		b.Run(c.name, c.run)
	}
}

func BenchmarkWrite64(b *testing.B)     { runCases(b, benchCases(64, false)) }
func BenchmarkWrite64KiB(b *testing.B)  { runCases(b, benchCases(64<<10, false)) }
func BenchmarkOneShot1MiB(b *testing.B) { runCases(b, benchCases(1<<20, true)) }

// TestSpeed prints MB/s of every case and the ratios go/c and go/sha512.
func TestSpeed(t *testing.T) {
	if !*speed {
		t.Skip("the speed table runs with -speed")
	}
	rate := func(c benchCase) float64 {
		r := testing.Benchmark(c.run)
		return float64(c.size) * float64(r.N) / r.T.Seconds() / 1e6
	}
	w := tabwriter.NewWriter(os.Stdout, 0, 0, 2, ' ', tabwriter.AlignRight)
	for _, kind := range []struct {
		title   string
		size    int
		oneShot bool
	}{{"64-byte writes", 64, false}, {"64 KiB writes", 64 << 10, false}, {"1 MiB one-shot", 1 << 20, true}} {
		cases := benchCases(kind.size, kind.oneShot)
		sha := rate(cases[len(cases)-1])
		fmt.Fprintf(w, "%s (MB/s)\tgo\tc\tgo/c\tgo/sha512\t\n", kind.title)
		for k := 0; k+1 < len(cases); k += 2 {
			g, c := rate(cases[k]), rate(cases[k+1])
			fmt.Fprintf(w, "%s\t%.0f\t%.0f\t%.2f\t%.2f\t\n", Instances()[k/2], g, c, g/c, g/sha)
		}
		fmt.Fprintf(w, "sha512\t%.0f\t\t\t\t\n\t\t\t\t\t\n", sha)
	}
	w.Flush()
}
