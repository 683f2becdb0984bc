#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Reports on a CSV of made-up figures and checks each goal's verdict: met at exactly the factor,
# missed just past it, judged at a shorter message when 100 MB was not measured, and goals
# waiting for absent subjects. The same figures as a short run's: a goal missed short of 100 MB
# is left open there, the rest is judged alike.
# usage: check_goals.sh PROGRAM FIXTURE.csv
set -eu
program=$1 fixture=$2
short=$(mktemp)
trap 'rm -f "$short"' EXIT
sed 's/^# mode: full$/# mode: short/' "$fixture" >"$short"

status=0
# Runs of spaces count as one, so the checks do not depend on column widths.
run() { report=$("$program" --report="$1" | tr -s ' '); mode=$2; }
expect() {
  if printf '%s\n' "$report" | grep -qF -- "$1"; then :; else
    echo "FAIL ($mode): the report lacks: $1"
    status=1
  fi
}
refuse() {
  if printf '%s\n' "$report" | grep -qF -- "$1"; then
    echo "FAIL ($mode): the report has: $1"
    status=1
  fi
}
show_on_failure() { [ $status -eq 0 ] || printf '%s\n' "$report"; }

run "$fixture" full
expect '[ met ] libsponge384_vec at 1.4 x SHA-512 or more: 1.40 x (500.0 against 357.1 MB/s, at 100 MB)'
expect '[missed] libsponge384_vec at 2.2 x SHAKE256 or more: 2.10 x'
expect '[ met ] speedtest_fsponge768 at 0.55 x SHA-512 or more: 0.93 x'
expect '[missed] libfsponge768_opt at 1.2 x speedtest_fsponge768 or more (its speed-test driver): 1.15 x'
expect '[ met ] libxof128_unrolled at 3.0 x libxof128_ref or more: 3.33 x'
expect '[missed] libxof160_unrolled at 3.0 x libxof160_ref or more: 2.50 x (65.5 against 26.2 MB/s, at 1 MiB'
expect '[ met ] libfsponge768_fast at 1.0 x libfsponge768_opt or more: 1.08 x'
expect '[ met ] libfsponge768_fast at 2.4 x SHA3-512 or more: 3.21 x'
expect '[ met ] libsponge512_fast at 1.0 x libsponge512_opt or more: 1.05 x (349.5 against 332.9 MB/s, at 1 MiB; the goal is set at 100 MB'
expect '[ met ] libfsponge768_avx512 at 1.4 x libfsponge768_fast or more (the fastest library of another form): 1.50 x'
expect 'Not judged (not built or not measured in this run): speedtest_fsponge1024_avx512, libfsponge1024_opt,'
expect 'speedtest_fsponge1024_avx2, libfsponge1024_fast, libsponge384_avx512,'
expect 'fsponge768 100 MB: libfsponge768_avx512 625 MB/s 1.75 x SHA-512'
refuse 'libsponge512_opt at'
refuse 'short mode,'
# Every goal is a ratio measured in the run: no bound in timestamp ticks, no reference numbers.
refuse 'bound'
if printf '%s\n' "$report" | grep -q '#'; then
  echo "FAIL: the report has a '#'"
  status=1
fi
show_on_failure

run "$short" short
expect '[short ] libxof160_unrolled at 3.0 x libxof160_ref or more: not measured in short mode, 2.50 x (65.5 against 26.2 MB/s, at 1 MiB'
refuse '[missed] libxof160_unrolled'
# Met short of 100 MB, and anything measured at 100 MB, is judged as in a full run.
expect '[ met ] libsponge512_fast at 1.0 x libsponge512_opt or more: 1.05 x (349.5 against 332.9 MB/s, at 1 MiB'
expect '[missed] libsponge384_vec at 2.2 x SHAKE256 or more: 2.10 x (500.0 against 238.1 MB/s, at 100 MB)'
expect '[missed] libfsponge768_opt at 1.2 x speedtest_fsponge768 or more (its speed-test driver): 1.15 x'
"$program" --report="$short" --markdown | grep -qF -- \
  '- libxof160_unrolled at 3.0 x libxof160_ref or more: **not measured in short mode**, 2.50 x' ||
  { echo "FAIL (short): the markdown lacks the open goal"; status=1; }
show_on_failure

exit $status
