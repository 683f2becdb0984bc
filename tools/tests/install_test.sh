#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Installs the build tree into a temporary prefix, moves the installed tree elsewhere (it must
# not depend on where it was installed), and checks the files and the tool there.
# usage: install_test.sh BUILD_DIR WORK_DIR MOVED_PREFIX BINDIR LIBDIR INCLUDEDIR MANDIR
set -euo pipefail
build=$1 work=$2 moved=$3 bindir=$4 libdir=$5 includedir=$6 mandir=$7

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/staging" >"$work/install.log"
mv "$work/staging" "$moved"

fail() { echo "install test: $*" >&2; exit 1; }
for f in "$bindir/crypthash" "$mandir/man1/crypthash.1" "$includedir/crypthash.h" \
         "$includedir/libcrypthash.h" "$includedir/crypthash.hpp" "$includedir/crypthash_instances.h" \
         "$libdir/libcrypthash.so.0" "$libdir/libcrypthash.so" "$libdir/libcrypthash.a" \
         "$libdir/pkgconfig/crypthash.pc" \
         "$libdir/cmake/crypthash/crypthashConfig.cmake" \
         "$libdir/cmake/crypthash/crypthashConfigVersion.cmake" \
         "$libdir/cmake/crypthash/crypthashTargets.cmake"; do
  [ -e "$moved/$f" ] || fail "missing $f"
done
# Every deliverable library of the build in the tool's own folder, and nothing the tests alone
# use; the public library folder holds libcrypthash alone.
private=$libdir/crypthash
list=$build/generated/crypthash_libraries.inc
count=0
while read -r name; do
  [ -f "$moved/$private/lib$name.so" ] || fail "missing $private/lib$name.so"
  count=$((count + 1))
done < <(sed -n 's/^CRYPTHASH_LIBRARY(\([A-Za-z0-9_]*\),.*/\1/p' "$list")
installed=$(find "$moved/$private" -maxdepth 1 -name 'lib*.so' | wc -l)
[ "$installed" -eq "$count" ] || fail "$installed libraries installed, $count deliverables"
public=$(find "$moved/$libdir" -maxdepth 1 -name 'lib*.so*' ! -name 'libcrypthash.so*' -printf '%f ')
[ -z "$public" ] || fail "in the public library folder: $public"

# libcrypthash through pkg-config on the moved tree, shared and static (a plain C program cannot
# link the instrumented library of a sanitizer build).
consumer=$(dirname "$0")/consumer/libcrypthash_consumer.c
export PKG_CONFIG_PATH=$moved/$libdir/pkgconfig
[ "$(pkg-config --modversion crypthash)" = "$(sed -n 's/^#define CRYPTHASH_VERSION_STRING "\(.*\)"/\1/p' "$moved/$includedir/libcrypthash.h")" ] ||
  fail "pkg-config reports another version than the header"
if nm -D --undefined-only "$moved/$libdir/libcrypthash.so.0" | grep ' __[a-z]*san_' > /dev/null; then
  echo "libcrypthash is instrumented: no pkg-config consumer"
else
  # shellcheck disable=SC2046
  cc -o "$work/pc_consumer" "$consumer" $(pkg-config --cflags --libs crypthash) || fail "pkg-config build"
  LD_LIBRARY_PATH=$moved/$libdir "$work/pc_consumer" || fail "the pkg-config consumer"
  # shellcheck disable=SC2046
  cc -o "$work/pc_consumer_static" "$consumer" $(pkg-config --cflags crypthash) \
    "$(pkg-config --variable=libdir crypthash)/libcrypthash.a" || fail "static build"
  "$work/pc_consumer_static" || fail "the static consumer"
fi

tool=$moved/$bindir/crypthash
"$tool" --list | grep "library directory: $(realpath "$moved/$private")\$" > /dev/null ||
  fail "the moved tool does not load from its own tree"
"$tool" --selftest
echo "installed and moved $count libraries, libcrypthash, the headers, the package and the tool"
