#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Release builds compile with -O2 unless the user set CMAKE_<LANG>_FLAGS_RELEASE, whose flags
# then reach the compile lines and stay through a reconfigure.
# usage: release_flags.sh CMAKE SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER
set -eu
cmake=$1 source=$2 work=$3 generator=$4 cc=$5 cxx=$6
fail() { echo "FAIL: $*"; exit 1; }

configure() {
  dir=$1
  shift
  "$cmake" -S "$source" -B "$work/$dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    -DCRYPTHASH_TESTS=OFF "$@" >"$work/$dir.log" 2>&1 || { cat "$work/$dir.log"; fail "configure $dir"; }
}
# The compile line of the reference library's source.
compile_line() {
  grep '"command"' "$work/$1/compile_commands.json" | grep 'forms/CryptHash_AlgorithmInstance.cpp' |
    grep -m1 'sponge384_ref'
}

rm -rf "$work"
mkdir -p "$work"
configure default
grep -qx 'CMAKE_CXX_FLAGS_RELEASE:STRING=-O2' "$work/default/CMakeCache.txt" || fail "C++ default is not -O2"
grep -qx 'CMAKE_C_FLAGS_RELEASE:STRING=-O2' "$work/default/CMakeCache.txt" || fail "C default is not -O2"
compile_line default | grep -q -- ' -O2 ' || fail "the default compile line has no -O2"

configure user -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DUSER_FLAGS" -DCMAKE_C_FLAGS_RELEASE=-O1
configure user
grep -qx 'CMAKE_CXX_FLAGS_RELEASE:STRING=-O1 -DUSER_FLAGS' "$work/user/CMakeCache.txt" || fail "the user's C++ flags were replaced"
grep -qx 'CMAKE_C_FLAGS_RELEASE:STRING=-O1' "$work/user/CMakeCache.txt" || fail "the user's C flags were replaced"
line=$(compile_line user)
case $line in
  *" -O1 -DUSER_FLAGS "*) ;;
  *) fail "the user's flags are not on the compile line: $line" ;;
esac
case $line in
  *" -O2 "*) fail "-O2 is on the compile line beside the user's flags: $line" ;;
esac
rm -rf "$work"
echo "release flags: -O2 by default, the user's when given"
