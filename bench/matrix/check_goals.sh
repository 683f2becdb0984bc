#!/bin/sh
# Reports on a CSV of made-up figures and checks each goal's verdict: met at exactly the factor,
# missed just past it, the bound goals in TSC ticks per byte, goals waiting for absent subjects.
# usage: check_goals.sh PROGRAM FIXTURE.csv
set -eu
program=$1 fixture=$2
# Runs of spaces count as one, so the checks do not depend on column widths.
report=$("$program" --report="$fixture" | tr -s ' ')

status=0
expect() {
  if printf '%s\n' "$report" | grep -qF -- "$1"; then :; else
    echo "FAIL: the report lacks: $1"
    status=1
  fi
}
refuse() {
  if printf '%s\n' "$report" | grep -qF -- "$1"; then
    echo "FAIL: the report has: $1"
    status=1
  fi
}

expect '[ met ] #4 libsponge384_vec at 1.4 x SHA-512 or more: 1.40 x (500.0 against 357.1 MB/s, at 100 MB)'
expect '[missed] #4 libsponge384_vec at 2.2 x SHAKE256 or more: 2.10 x'
expect '[ met ] #3 speedtest_fsponge768 at 0.55 x SHA-512 or more: 0.93 x'
expect '[missed] #5 libsponge384_opt within 1.3 x the 128-bit AVX bound (3.89 TSC ticks/B): 5.50 TSC ticks/B = 1.41 x the bound'
expect '[ met ] #5 libfsponge768_opt within 1.3 x the 128-bit AVX bound (4.91 TSC ticks/B): 6.00 TSC ticks/B = 1.22 x the bound'
expect '[missed] #5 libfsponge768_opt at 1.2 x speedtest_fsponge768 or more (its speed-test driver): 1.15 x'
expect '[ met ] #5 libxof128_unrolled at 3.0 x libxof128_ref or more: 3.33 x'
expect '[ met ] #6 libfsponge768_fast within 1.2 x the 128-bit AVX bound (4.91 TSC ticks/B): 5.50 TSC ticks/B = 1.12 x the bound'
expect '[ met ] #6 libfsponge768_fast at 1.0 x libfsponge768_opt or more: 1.08 x'
expect '[ met ] #6 libfsponge768_fast at 2.4 x SHA3-512 or more: 3.21 x'
expect '[missed] #6 libsponge512_fast within 1.2 x the 128-bit AVX bound (4.86 TSC ticks/B): 6.00 TSC ticks/B = 1.23 x the bound (at 1 MiB; the goal is set at 100 MB'
expect 'Not judged (not built or not measured in this run): #3 speedtest_fsponge1024_avx512; #5 libsponge512_opt,'
expect '#6 libfsponge1024_fast, libfsponge1024_opt, libsponge512_opt.'
expect 'fsponge768 100 MB: libfsponge768_fast 417 MB/s 1.17 x SHA-512'
refuse 'libsponge512_opt at'
refuse 'libsponge512_opt within'

[ $status -eq 0 ] || printf '%s\n' "$report"
exit $status
