#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The scripts' processor check: crypthash_cpu_level names the highest level, runs exactly the
# levels up to it (exit 0), names what a higher level lacks (exit 1) and refuses a level it does
# not know (exit 2).
# usage: cpu_level_helper.sh PROGRAM
set -u
program=$1
fail() { echo "FAIL: $*"; exit 1; }

highest=$("$program") || fail "no level printed"
levels=$("$program" --levels) || fail "no level list"
reached=no
for level in $levels; do
  lacks=$("$program" "$level")
  status=$?
  if [ "$reached" = no ]; then
    [ $status -eq 0 ] || fail "$level is not above $highest, yet exit status $status ($lacks)"
    [ -z "$lacks" ] || fail "$level runs, yet it printed '$lacks'"
  else
    [ $status -eq 1 ] || fail "$level is above $highest, yet exit status $status"
    [ -n "$lacks" ] || fail "$level is above $highest, yet nothing is named as missing"
  fi
  [ "$level" = "$highest" ] && reached=yes
done
[ "$reached" = yes ] || fail "the highest level '$highest' is not one of:" $levels
"$program" no-such-level >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown level does not give exit status 2"
echo "crypthash_cpu_level: $highest"
