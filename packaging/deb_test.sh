#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Builds the Debian packages in a build of their own (prefix /usr, no tests or benchmarks),
# checks what each one holds against the table below and their control files (no maintainer
# scripts, libcrypthash0's symbols file against its exports), unpacks them all into one scratch
# root and uses them from there: the checksum files of checksums.sh checked by sha256sum and the
# unpacked tool, the hardening of every binary, the tool's self-test, the Python
# module, C programs built through the unpacked pkg-config file and linked with a one-instance
# library; libcrypthash0 is installed and removed in a scratch dpkg database. lintian, where it is
# installed, runs over them: its errors fail, and so does a tag packaging/README.md does not explain.
# usage: deb_test.sh SOURCE_DIR WORK_DIR [cmake -D options for the package build...]
set -euo pipefail
source=$(realpath "$1") work=$(realpath -m "$2")
shift 2

fail() { echo "package test: $*" >&2; exit 1; }

mkdir -p "$work"
start=$(date +%s)
# Built as ./run.sh package builds them (reproducible_test.sh builds them again elsewhere).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source/CHANGELOG.md")
fi
export SOURCE_DATE_EPOCH
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCRYPTHASH_TESTS=OFF -DCRYPTHASH_BENCHMARKS=OFF -DCRYPTHASH_REPRODUCIBLE=ON "$@" >"$work/configure.log"
cmake --build "$work/build" >"$work/build.log" || { tail -n 30 "$work/build.log"; fail "build"; }
rm -f "$work"/build/*.deb "$work"/build/*SUMS
(cd "$work/build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { tail -n 30 "$work/cpack.log"; fail "cpack"; }
echo "package build: $(($(date +%s) - start)) s"

version=$(sed -n 's/^project(crypthash VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=usr/lib/$multiarch
deb() { echo "$work/build/${1}_${version}_${arch}.deb"; }

# package            a path it holds (a regular expression over dpkg-deb -c)
table=(
  "libcrypthash0     ./$lib/libcrypthash\.so\.0\.[0-9.]*$"
  "libcrypthash0     ./$lib/libcrypthash\.so\.0 -> "
  "libcrypthash-dev  ./$lib/libcrypthash\.so -> libcrypthash\.so\.0$"
  "libcrypthash-dev  ./$lib/libcrypthash\.a$"
  "libcrypthash-dev  ./usr/include/libcrypthash\.h$"
  "libcrypthash-dev  ./usr/include/crypthash\.hpp$"
  "libcrypthash-dev  ./$lib/pkgconfig/crypthash\.pc$"
  "libcrypthash-dev  ./$lib/cmake/crypthash/crypthashConfig\.cmake$"
  "libcrypthash-dev  ./usr/share/man/man3/libcrypthash\.3\.gz$"
  "crypthash         ./usr/bin/crypthash$"
  "crypthash         ./usr/share/man/man1/crypthash\.1\.gz$"
  "crypthash         ./$lib/crypthash/libfsponge768_ref\.so$"
  "crypthash         ./$lib/cmake/crypthash/crypthashToolTargets\.cmake$"
  "python3-crypthash ./usr/lib/python3/dist-packages/crypthash\.cpython-[0-9]*-$multiarch\.so$"
  "python3-crypthash ./usr/lib/python3/dist-packages/crypthash\.pyi$"
  "python3-crypthash ./usr/lib/python3/dist-packages/crypthash-stubs/__init__\.pyi$"
  "python3-crypthash ./usr/lib/python3/dist-packages/crypthash-stubs/py\.typed$"
  "crypthash-bench   ./usr/lib/crypthash/bench/speedtest_fsponge768$"
)
packages=(libcrypthash0 libcrypthash-dev crypthash python3-crypthash crypthash-bench)
# The OpenSSL provider, where the build had OpenSSL's headers.
if [ -f "$(deb crypthash-openssl)" ]; then
  packages+=(crypthash-openssl)
  table+=("crypthash-openssl ./$lib/ossl-modules/crypthash\.so$"
          "crypthash-openssl ./usr/share/doc/crypthash-openssl/README\.Debian$"
          "crypthash-openssl ./usr/share/doc/crypthash-openssl/examples/crypthash\.cnf$"
          "crypthash-openssl ./usr/share/doc/crypthash-openssl/examples/crypthash-long\.cnf$")
  [ "$(dpkg-deb -f "$(deb crypthash-openssl)" Recommends)" = openssl ] ||
    fail "crypthash-openssl recommends: $(dpkg-deb -f "$(deb crypthash-openssl)" Recommends)"
  dpkg-deb -f "$(deb crypthash-openssl)" Description | grep -- '-provider crypthash -provider default' > /dev/null ||
    fail "crypthash-openssl: the description does not say how to load the provider"
fi
for p in "${packages[@]}"; do
  [ -f "$(deb "$p")" ] || fail "no $(basename "$(deb "$p")")"
  dpkg-deb -c "$(deb "$p")" | awk '{$1=$2=$3=$4=$5=""; sub(/^ +/, ""); print}' >"$work/$p.list"
  grep -qx "\./usr/share/doc/$p/copyright" "$work/$p.list" || fail "$p: no copyright file"
  # No uncompressed man page, nothing in /usr/bin but the tool, no library in the public folder
  # but libcrypthash.
  ! grep -E '^\./usr/share/man/.*[^z]$' "$work/$p.list" | grep -v '/$' || fail "$p: man page not gzipped"
  ! grep -E '^\./usr/bin/.' "$work/$p.list" | grep -vx './usr/bin/crypthash' || fail "$p: in /usr/bin"
  ! grep -E "^\./(usr/)?lib/($multiarch/)?[^/]*\.so" "$work/$p.list" | grep -v "/libcrypthash\.so" ||
    fail "$p: a library in the public folder"
  ! grep -E '/(site-packages|python3\.[0-9]+)/' "$work/$p.list" || fail "$p: module off Debian's path"
done
for row in "${table[@]}"; do
  read -r p pattern <<<"$row"
  grep -qE "^$pattern" "$work/$p.list" || fail "$p lacks $pattern"
done
[ "$(dpkg-deb -f "$(deb libcrypthash-dev)" Depends)" = "libcrypthash0 (= $version)" ] ||
  fail "libcrypthash-dev depends on: $(dpkg-deb -f "$(deb libcrypthash-dev)" Depends)"
[ "$(dpkg-deb --info "$(deb libcrypthash0)" shlibs)" = "libcrypthash 0 libcrypthash0 (>= $version)" ] ||
  fail "libcrypthash0: shlibs file"
dpkg-deb -f "$(deb crypthash)" Depends | grep 'libc6' > /dev/null || fail "crypthash: no libc6 from dpkg-shlibdeps"
# No maintainer script anywhere: libcrypthash0 has ldconfig's trigger instead.
for p in "${packages[@]}"; do
  ! dpkg-deb --ctrl-tarfile "$(deb "$p")" | tar -t | grep -E '^\./(pre|post)(inst|rm)$' ||
    fail "$p has maintainer scripts"
done
[ "$(dpkg-deb --info "$(deb libcrypthash0)" triggers)" = "activate-noawait ldconfig" ] ||
  fail "libcrypthash0: no ldconfig trigger"

# Everything unpacked into one root and used from there.
root=$work/root
rm -rf "$root"
for p in "${packages[@]}"; do dpkg-deb -x "$(deb "$p")" "$root"; done

# The symbols file names exactly what the library exports, each name at its version node, and
# dpkg-gensymbols finds nothing new in the library.
control=$work/libcrypthash0.control
rm -rf "$control"
dpkg-deb -e "$(deb libcrypthash0)" "$control"
shared=$(echo "$root/$lib"/libcrypthash.so.0.*)
sed -n 's/^ \([^ ]*\) .*/\1/p' "$control/symbols" | sort >"$work/symbols.listed"
objdump -T "$shared" | awk '!/\*UND\*/ && NF >= 6 {print $NF "@" $(NF - 1)}' | sort >"$work/symbols.exported"
diff "$work/symbols.listed" "$work/symbols.exported" >&2 ||
  fail "libcrypthash0's symbols file (<) differs from the library's exports (>)"
(cd "$work" && dpkg-gensymbols -plibcrypthash0 -v"$version" -a"$arch" -e"$shared" -I"$control/symbols" \
   -O"$work/symbols.generated" -c4 >"$work/gensymbols.log" 2>&1) || { cat "$work/gensymbols.log"; fail "dpkg-gensymbols"; }

# Every ELF file bound at load (BIND_NOW) with read-only relocations, and without the compiler's
# .comment section; the tool with glibc's checked calls.
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ] || continue
  name=${file#"$root"/}
  readelf -dW "$file" | grep -E 'BIND_NOW|\(FLAGS_1\).*\bNOW\b' > /dev/null || fail "$name: not bound at load"
  readelf -lW "$file" | grep GNU_RELRO > /dev/null || fail "$name: no read-only relocations"
  ! readelf -SW "$file" | grep '\.comment' > /dev/null || fail "$name: .comment section"
done < <(find "$root" -type f -print0)
nm -D "$root/usr/bin/crypthash" | grep '__[a-z]*_chk@' > /dev/null || fail "the tool has no checked glibc call"

tool=$root/usr/bin/crypthash
# The checksum files of the release, as ./run.sh package writes them, checked by sha256sum and by
# the unpacked tool.
(cd "$work/build" && "$source/packaging/checksums.sh" . "$work/build/bin/crypthash" ./*.deb) ||
  fail "checksums.sh"
(cd "$work/build" && sha256sum --quiet -c SHA256SUMS && "$tool" --quiet -c FSPONGE768SUMS) ||
  fail "the checksum files do not check"
[ "$(wc -l <"$work/build/FSPONGE768SUMS")" = "${#packages[@]}" ] || fail "FSPONGE768SUMS: not every package"
"$tool" --list | grep "library directory: $root/$lib/crypthash\$" > /dev/null ||
  fail "the unpacked tool does not load from $root/$lib/crypthash"
"$tool" --selftest >"$work/selftest.log" || { cat "$work/selftest.log"; fail "selftest"; }
from_tool=$(printf abc | "$tool" -a fsponge768 | cut -d' ' -f1)
from_python=$(PYTHONPATH=$root/usr/lib/python3/dist-packages PYTHONNOUSERSITE=1 /usr/bin/python3 -c \
  'import crypthash; print(crypthash.fsponge768(b"abc").hexdigest())')
[ "$from_tool" = "$from_python" ] || fail "the tool and the module differ: $from_tool $from_python"
if [ -f "$root/$lib/ossl-modules/crypthash.so" ] && command -v openssl >/dev/null; then
  from_openssl=$(printf abc | openssl dgst -provider-path "$root/$lib/ossl-modules" -provider crypthash \
                 -provider default -sponge512 | sed 's/.*= //')
  [ "$from_openssl" = "$(printf abc | "$tool" -a sponge512 | cut -d' ' -f1)" ] ||
    fail "the unpacked provider and the tool differ: $from_openssl"
  # The example configurations as installed: sponge512, and the tool's default fsponge768 with
  # long_digests.
  examples=$root/usr/share/doc/crypthash-openssl/examples
  for run in "crypthash.cnf sponge512" "crypthash-long.cnf fsponge768"; do
    read -r config name <<<"$run"
    from_openssl=$(printf abc | OPENSSL_CONF=$examples/$config OPENSSL_MODULES=$root/$lib/ossl-modules \
                   openssl dgst "-$name" | sed 's/.*= //') || fail "openssl dgst -$name under the installed $config"
    [ "$from_openssl" = "$(printf abc | "$tool" -a "$name" | cut -d' ' -f1)" ] ||
      fail "the provider under the installed $config and the tool differ on $name: $from_openssl"
  done
fi
# crypthash.pc names the system's folders as they are, and reaches the unpacked root as a sysroot.
export PKG_CONFIG_LIBDIR=$root/$lib/pkgconfig
[ "$(pkg-config --variable=includedir crypthash)" = /usr/include ] &&
  [ "$(pkg-config --variable=libdir crypthash)" = "/$lib" ] ||
  fail "crypthash.pc: $(grep dir= "$PKG_CONFIG_LIBDIR/crypthash.pc" | tr '\n' ' ')"
# shellcheck disable=SC2046
cc -o "$work/pc_consumer" "$source/tools/tests/consumer/libcrypthash_consumer.c" \
   $(PKG_CONFIG_SYSROOT_DIR=$root pkg-config --cflags --libs crypthash) || fail "pkg-config build"
LD_LIBRARY_PATH=$root/$lib "$work/pc_consumer" || fail "the pkg-config consumer"
unset PKG_CONFIG_LIBDIR
# A one-instance library linked as forms/README.md shows for the packages (the root in front).
private=$root/$lib/crypthash
cc -o "$work/linked_consumer" "$source/tools/tests/consumer/main.c" -I"$root/usr/include" \
   -L"$private" -Wl,-rpath,"$private" -lfsponge768_ref || fail "linking libfsponge768_ref"
"$work/linked_consumer" >/dev/null || fail "the program linked with libfsponge768_ref"

# Installed into a dpkg database of its own and removed again, libcrypthash0 leaves nothing
# behind: no state rc, which a postrm would keep until a purge.
if [ "$(id -u)" = 0 ]; then
  admin=$work/dpkg-root/var/lib/dpkg
  rm -rf "$work/dpkg-root"
  mkdir -p "$admin/info" "$admin/updates"
  : >"$admin/status"
  dpkg --root="$work/dpkg-root" --force-depends -i "$(deb libcrypthash0)" >"$work/dpkg.log" 2>&1 &&
    dpkg --root="$work/dpkg-root" -r libcrypthash0 >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg"; }
  ! dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' libcrypthash0 2>/dev/null ||
    fail "libcrypthash0 is still known to dpkg after its removal"
else
  echo "not root: libcrypthash0 is not installed and removed in a scratch dpkg database"
fi

# lintian: no error, and every tag it still gives (info, pedantic and experimental ones too) is
# explained in the section "What lintian still says" of packaging/README.md.
if command -v lintian >/dev/null; then
  lintian --no-cfg --allow-root -I -E --pedantic "$work"/build/*.deb >"$work/lintian.log" 2>&1 || true
  grep -v '^[IPX]: ' "$work/lintian.log" || true
  ! grep '^E: ' "$work/lintian.log" || fail "lintian reports errors"
  sed -n '/^## What lintian still says/,/^## [^W]/p' "$source/packaging/README.md" >"$work/lintian.explained"
  for tag in $(sed -n 's/^[A-Z]: [^ ]*: \([a-z0-9-]*\).*/\1/p' "$work/lintian.log" | sort -u); do
    grep -q "^- \`$tag\`" "$work/lintian.explained" ||
      fail "lintian's $tag is not explained in packaging/README.md (or fix it): $(grep -m1 "$tag" "$work/lintian.log")"
  done
else
  echo "lintian is not installed: the packages are not linted (apt-get install lintian)"
fi
echo "${#packages[@]} packages built, checked and used from an unpacked root in $(($(date +%s) - start)) s"
