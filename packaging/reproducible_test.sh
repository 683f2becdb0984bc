#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The packages are reproducible: the Debian packages of the package test's build (FIRST_BUILD,
# made by deb_test.sh) are built again from a copy of the sources in another folder, with another
# build folder, and must be the same bytes; the wheel is built from two such copies and must be
# the same too. diffoscope, where it is installed, shows what differs.
# usage: reproducible_test.sh SOURCE_DIR FIRST_BUILD WORK_DIR [cmake -D options of deb_test.sh...]
set -euo pipefail
source=$(realpath "$1") first=$(realpath "$2") work=$(realpath -m "$3")
shift 3

fail() { echo "reproducible test: $*" >&2; exit 1; }
compare() {  # compare A B: cmp's verdict, and diffoscope's report when they differ
  cmp "$1" "$2" && return 0
  if command -v diffoscope >/dev/null; then
    diffoscope --no-progress --max-report-size 200000 "$1" "$2" >&2 || true
  else
    echo "(install diffoscope to see what differs)" >&2
  fi
  return 1
}
copy_tree() {  # copy_tree DEST: the sources as a clone has them (no build folders)
  mkdir -p "$1"
  if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
       while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
       tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    tar -C "$source" --exclude='./build*' --exclude=./python/build --exclude='*.egg-info' -cf - . |
      tar -xf - -C "$1"
  fi
}

ls "$first"/*.deb >/dev/null 2>&1 || fail "no packages in $first (run package.deb first)"
# The first build's date, which a copy without the history cannot find itself.
SOURCE_DATE_EPOCH=$(sed -n 's/^set(CPACK_CRYPTHASH_SOURCE_DATE_EPOCH "\([0-9]*\)")$/\1/p' \
                    "$first/CPackConfig.cmake")
[ -n "$SOURCE_DATE_EPOCH" ] || fail "no CPACK_CRYPTHASH_SOURCE_DATE_EPOCH in $first/CPackConfig.cmake"
export SOURCE_DATE_EPOCH

start=$(date +%s)
rm -rf "$work"
# Another path of another length for the sources and for the build folder.
second_source=$work/elsewhere/crypthash-sources
second=$second_source/out/second-package-build
copy_tree "$second_source"
cmake -S "$second_source" -B "$second" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCRYPTHASH_TESTS=OFF -DCRYPTHASH_BENCHMARKS=OFF -DCRYPTHASH_REPRODUCIBLE=ON "$@" >"$work/configure.log"
cmake --build "$second" >"$work/build.log" || { tail -n 30 "$work/build.log"; fail "build"; }
(cd "$second" && cpack -G DEB >"$work/cpack.log" 2>&1) || { tail -n 30 "$work/cpack.log"; fail "cpack"; }
differ=()
for deb in "$first"/*.deb; do
  name=$(basename "$deb")
  [ -f "$second/$name" ] || fail "the second build made no $name"
  compare "$deb" "$second/$name" || differ+=("$name")
done
[ "$(ls "$first"/*.deb | wc -l)" = "$(ls "$second"/*.deb | wc -l)" ] || fail "the builds made other packages"
echo "packages built twice: $(($(date +%s) - start)) s"

# The wheel, as ./run.sh package builds it, from the second copy and from a third one.
third_source=$work/t/src
copy_tree "$third_source"
for tree in "$second_source" "$third_source"; do
  "$source/packaging/build_wheel.sh" "$tree" "$tree/wheel-out" >"$work/wheel.log" 2>&1 ||
    { tail -n 30 "$work/wheel.log"; fail "pip wheel in $tree"; }
done
wheels=("$second_source"/wheel-out/*.whl)
[ ${#wheels[@]} = 1 ] || fail "not one wheel: ${wheels[*]}"
name=$(basename "${wheels[0]}")
compare "${wheels[0]}" "$third_source/wheel-out/$name" || differ+=("$name")

[ ${#differ[@]} = 0 ] || fail "built twice, these differ: ${differ[*]}"
echo "$(ls "$first"/*.deb | wc -l) packages and the wheel are the same bytes built twice ($(($(date +%s) - start)) s)"
