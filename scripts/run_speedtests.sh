#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Runs each speed-test program of a build whose processor level this machine has, and says which
# it skipped and why. Usage: scripts/run_speedtests.sh [build-dir]. Exits 1 if a program failed.
# The programs come from the build's generated list; whether this machine runs a level, the
# build's crypthash_cpu_level (the tool's CPUID and XGETBV check) says.
set -uo pipefail
build=${1:-build}
list="$build/generated/crypthash_programs.inc"
check="$build/bin/crypthash_cpu_level"
[ -r "$list" ] || { echo "no program list at $list: build first" >&2; exit 2; }
[ -x "$check" ] || { echo "no $check: build first" >&2; exit 2; }

status=0
ran=()
skipped=()
# CRYPTHASH_PROGRAM(name, instance, level)
while read -r program level; do
  missing=$("$check" "$level")
  case $? in
    0) ;;
    1)
      echo "Skipping $program: it is built for $level and this machine lacks $missing."
      skipped+=("$program")
      continue
      ;;
    *)
      echo "$program: cannot tell whether this machine runs level '$level'" >&2
      status=1
      continue
      ;;
  esac
  echo "---- $program ($level)"
  "$build/bin/$program"
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "$program failed (exit status $rc)" >&2
    status=1
  fi
  ran+=("$program")
done < <(sed -n 's/^CRYPTHASH_PROGRAM(\([A-Za-z0-9_]*\), *[A-Za-z0-9_]*, *\([A-Za-z0-9_]*\)).*/\1 \2/p' "$list")

echo "Ran: ${ran[*]:-none}. Skipped: ${skipped[*]:-none}."
exit $status
