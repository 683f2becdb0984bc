#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The command-line tool's speed, for the notes (not a test):
#  1. crypthash on a 1 GiB file in the page cache against libcrypthash hashing the same amount in
#     memory (same instance, same kernel), side by side with sha512sum and b2sum on that file;
#  2. crypthash -j 8 against -j 1 on 64 files of 16 MiB.
# Times are hyperfine's medians; the figures that matter are the ratios printed at the end.
#   scripts/bench-tool.sh [BUILD_DIR] [INSTANCE]     (default build, fsponge768)
set -euo pipefail
build=${1:-build}
instance=${2:-fsponge768}
tool=$build/bin/crypthash
rate=$build/bin/crypthash_memory_rate
command -v hyperfine >/dev/null || { echo "bench-tool: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
[ -x "$tool" ] && [ -x "$rate" ] || { echo "bench-tool: build $tool and $rate first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 1G /dev/urandom > "$work/1GiB"
cat "$work/1GiB" > /dev/null
for i in $(seq -w 1 64); do head -c 16M "$work/1GiB" > "$work/part$i"; done
cat "$work"/part* > /dev/null

median() { awk -F, 'NR == 2 { print $4 }' "$1"; }
echo "== 1 GiB file in the page cache ($(nproc) processors)"
hyperfine --warmup 1 --runs 5 --export-csv "$work/tool.csv" "$tool -a $instance $work/1GiB"
hyperfine --warmup 1 --runs 5 --export-csv "$work/sha512sum.csv" "sha512sum $work/1GiB"
hyperfine --warmup 1 --runs 5 --export-csv "$work/b2sum.csv" "b2sum $work/1GiB"
"$rate" "$instance" 1024 | tee "$work/rate.txt"
memory=$(awk '/^seconds/ { print $3 }' "$work/rate.txt")

echo "== 64 files of 16 MiB"
hyperfine --warmup 1 --runs 5 --export-csv "$work/j1.csv" "$tool -a $instance -j 1 $work/part*"
hyperfine --warmup 1 --runs 5 --export-csv "$work/j8.csv" "$tool -a $instance -j 8 $work/part*"

t=$(median "$work/tool.csv") s=$(median "$work/sha512sum.csv") b=$(median "$work/b2sum.csv")
j1=$(median "$work/j1.csv") j8=$(median "$work/j8.csv")
awk -v t="$t" -v m="$memory" -v s="$s" -v b="$b" -v j1="$j1" -v j8="$j8" -v i="$instance" 'BEGIN {
  printf "\n%s: the tool on the file at %.3f x the in-memory rate of libcrypthash (goal 0.9 or more)\n", i, m / t
  printf "  tool %.0f MB/s, in memory %.0f MB/s, sha512sum %.0f MB/s, b2sum %.0f MB/s\n", 1073.741824 / t, 1073.741824 / m, 1073.741824 / s, 1073.741824 / b
  printf "  tool / sha512sum %.2f x, tool / b2sum %.2f x (rates)\n", s / t, b / t
  printf "-j 8 at %.2f x the rate of -j 1 (goal 5 or more on 8 or more processors)\n", j1 / j8
}'
