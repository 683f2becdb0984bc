#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Runs the matrix at its quickest and checks the CSV it writes: the header, a complete row for
# every deliverable library (or a note saying why it was skipped) and every peer at every length.
# usage: check_quick_run.sh PROGRAM OUT_DIR LIBRARY_LIST peers|nopeers
set -eu
program=$1 out=$2 list=$3 peers=$4

rm -rf "$out"
"$program" --mode=short --lengths=0,1000 --repetitions=1 --min-time=0.001 --no-chart \
  --speedtests=no --out="$out" >"$out.log" 2>&1 || { cat "$out.log"; echo "FAIL: the run failed"; exit 1; }
csv=$out/matrix-short.csv
[ -f "$csv" ] || { echo "FAIL: no $csv"; exit 1; }

awk -F, -v peers="$peers" '
  function fail(msg) { print "FAIL: " msg; failed = 1 }
  # The generated list: CRYPTHASH_LIBRARY(name, instance, form, level, output, ...)
  FNR == NR {
    if ($0 ~ /^CRYPTHASH_LIBRARY\(/) {
      name = $1; sub(/^CRYPTHASH_LIBRARY\(/, "", name)
      output = $5; gsub(/ /, "", output)
      expected["lib" name] = (output == "extendable") ? 2 : 1   # 64 B and 64 KiB out
    }
    next
  }
  /^# cpu: ./ { cpu = 1 }
  /^# date: [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] / { date = 1 }
  /^# tsc_mhz: / { if ($0 ~ /^# tsc_mhz: [0-9]+\.[0-9]$/ && substr($0, 12) + 0 > 0) tsc = 1 }
  /^# note: skipped lib/ { s = $0; sub(/^# note: skipped /, "", s); sub(/\.so:.*/, "", s); skipped[s] = 1 }
  /^#/ { next }
  !header {
    header = 1
    want = "subject,kind,instance,form,level,msg_bytes,out_bytes,counted_bytes,repetitions," \
           "ns_per_call,tsc_per_call,mb_per_s,tsc_per_byte,ratio_sha512,ratio_shake256"
    if ($0 != want) fail("header is " $0)
    next
  }
  {
    if (NF != 15) { fail("line " FNR " has " NF " fields"); next }
    if ($6 != 0 && $6 != 1000) fail("line " FNR ": unexpected length " $6)
    if (!($10 > 0) || !($11 > 0)) fail("line " FNR ": no time or ticks")
    if ($6 == 1000 && (!($12 > 0) || !($13 > 0))) fail("line " FNR ": no MB/s or ticks per byte")
    if ($6 == 0 && $7 != 65536 && ($12 != "" || $13 != "")) fail("line " FNR ": a rate for 0 bytes")
    if ($8 != $6 + ($7 == 65536 ? 65536 : 0)) fail("line " FNR ": counted bytes " $8)
    if (peers == "peers" && $14 == "") fail("line " FNR ": no ratio to SHA-512")
    if ($1 == "SHA-512" && $14 != "1.0000") fail("SHA-512 against itself is " $14)
    rows[$1 "," $6]++
  }
  END {
    if (!cpu || !date || !tsc) fail("missing cpu, date or tsc_mhz comment")
    n = 0
    for (lib in expected) {
      n++
      if (lib in skipped) continue
      for (len = 0; len <= 1000; len += 1000)
        if (rows[lib "," len] != expected[lib]) fail(lib " at " len " B: " rows[lib "," len] + 0 " rows")
    }
    if (n == 0) fail("the library list is empty")
    if (peers == "peers") {
      split("SHA-512 SHA3-512 SHA3-256 BLAKE2b-512 SHAKE256", names, " ")
      for (i = 1; i <= 5; i++)
        for (len = 0; len <= 1000; len += 1000)
          if (rows[names[i] "," len] != (names[i] == "SHAKE256" ? 2 : 1)) fail(names[i] " at " len " B missing")
    }
    exit failed
  }
' "$list" "$csv" || { cat "$out.log"; exit 1; }
echo "quick run: $(grep -vc '^#' "$csv") CSV lines, well formed"
