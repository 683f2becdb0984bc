#!/usr/bin/env bash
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
         "$includedir/libcrypthash.h" "$libdir/libcrypthash.so.0" \
         "$libdir/cmake/crypthash/crypthashConfig.cmake" \
         "$libdir/cmake/crypthash/crypthashConfigVersion.cmake" \
         "$libdir/cmake/crypthash/crypthashTargets.cmake"; do
  [ -e "$moved/$f" ] || fail "missing $f"
done
# Every deliverable library of the build, and nothing the tests alone use.
list=$build/generated/crypthash_libraries.inc
count=0
while read -r name; do
  [ -f "$moved/$libdir/lib$name.so" ] || fail "missing $libdir/lib$name.so"
  count=$((count + 1))
done < <(sed -n 's/^CRYPTHASH_LIBRARY(\([A-Za-z0-9_]*\),.*/\1/p' "$list")
installed=$(find "$moved/$libdir" -maxdepth 1 -name 'lib*.so' ! -name libcrypthash.so | wc -l)
[ "$installed" -eq "$count" ] || fail "$installed libraries installed, $count deliverables"

tool=$moved/$bindir/crypthash
"$tool" --list | grep -q "library directory: $(realpath "$moved/$libdir")\$" ||
  fail "the moved tool does not load from its own tree"
"$tool" --selftest
echo "installed and moved $count libraries, the header, the package and the tool"
