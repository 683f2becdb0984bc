#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The benchmark matrix: every library this processor can run against OpenSSL's hashes.
#
#   scripts/bench-matrix.sh short [OPTIONS]  a few seconds: 64 B to 1 MiB, 3 repetitions
#   scripts/bench-matrix.sh full [OPTIONS]   0 B to 100 MB, 5 repetitions, the speed-test programs
#       Both print the tables and the speed goals and write $BUILD_DIR/matrix/matrix-<mode>.csv,
#       .svg and .png. OPTIONS go to the program (crypthash_matrix --help lists them).
#   scripts/bench-matrix.sh table [CSV]      the markdown results section from a CSV
#   scripts/bench-matrix.sh readme [CSV]     put that section into bench/README.md
#   scripts/bench-matrix.sh chart [CSV]      redraw the chart of a CSV beside it
# CSV defaults to $BUILD_DIR/matrix/matrix-full.csv; BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
program=$build/bin/crypthash_matrix
begin='<!-- benchmark-matrix:begin -->'
end='<!-- benchmark-matrix:end -->'
readme=bench/README.md

build_all() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    scripts/setup.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$build" -j "$(nproc)"
}

csv_arg() {
  local csv=${1:-$build/matrix/matrix-full.csv}
  [ -f "$csv" ] || { echo "no $csv: run 'scripts/bench-matrix.sh full' first" >&2; exit 1; }
  printf '%s' "$csv"
}

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
  short|full)
    # The chart needs gnuplot; without it the CSV is still written.
    scripts/setup.sh gnuplot-nox || echo "gnuplot-nox could not be installed: no chart this time"
    build_all
    exec "$program" --mode="$mode" --out="$build/matrix" "$@"
    ;;
  table)
    [ -x "$program" ] || build_all
    exec "$program" --report="$(csv_arg "${1:-}")" --markdown
    ;;
  readme)
    [ -x "$program" ] || build_all
    csv=$(csv_arg "${1:-}")
    section=$(mktemp)
    trap 'rm -f "$section" "$section.readme"' EXIT
    "$program" --report="$csv" --markdown >"$section"
    grep -qF "$begin" "$readme" && grep -qF "$end" "$readme" ||
      { echo "$readme has no $begin ... $end section" >&2; exit 1; }
    awk -v begin="$begin" -v end="$end" -v section="$section" '
      $0 == begin { print; while ((getline line < section) > 0) print line; skip = 1; next }
      $0 == end { skip = 0 }
      !skip { print }
    ' "$readme" >"$section.readme"
    mv "$section.readme" "$readme"
    echo "$readme: benchmark table updated from $csv"
    ;;
  chart)
    [ -x "$program" ] || build_all
    csv=$(csv_arg "${1:-}")
    exec "$program" --report="$csv" --chart="${csv%.csv}"
    ;;
  *)
    sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
