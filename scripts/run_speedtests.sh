#!/usr/bin/env bash
# Runs each speed-test program of a build whose processor level this machine has, and says which
# it skipped and why. Usage: scripts/run_speedtests.sh [build-dir]. Exits 1 if a program failed.
set -uo pipefail
build=${1:-build}
list="$build/generated/crypthash_programs.txt"
[ -r "$list" ] || { echo "no program list at $list: build first" >&2; exit 2; }

flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "

# The processor flags each level's code needs.
needs() {
  case "$1" in
    sse2) echo "sse2" ;;
    avx) echo "avx" ;;
    avx2) echo "avx2" ;;
    avx512) echo "avx2 avx512f avx512vl" ;;
    *) echo "unknown-level-$1" ;;
  esac
}

status=0
ran=()
skipped=()
while read -r program level; do
  [ -n "$program" ] || continue
  missing=()
  for flag in $(needs "$level"); do
    [[ "$flags" == *" $flag "* ]] || missing+=("$flag")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Skipping $program: it is built for $level and this processor lacks ${missing[*]}."
    skipped+=("$program")
    continue
  fi
  echo "---- $program ($level)"
  "$build/bin/$program"
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "$program failed (exit status $rc)" >&2
    status=1
  fi
  ran+=("$program")
done < "$list"

echo "Ran: ${ran[*]:-none}. Skipped: ${skipped[*]:-none}."
exit $status
