#!/usr/bin/env bash
# Builds the Debian packages in a build of their own (prefix /usr, no tests or benchmarks),
# checks what each one holds against the table below, unpacks them all into one scratch root and
# uses them from there: the tool's self-test, the Python module, a C program built through the
# unpacked pkg-config file. lintian, where it is installed, runs over them: its errors fail.
# usage: deb_test.sh SOURCE_DIR WORK_DIR [cmake -D options for the package build...]
set -euo pipefail
source=$(realpath "$1") work=$(realpath -m "$2")
shift 2

fail() { echo "package test: $*" >&2; exit 1; }

mkdir -p "$work"
start=$(date +%s)
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCRYPTHASH_TESTS=OFF -DCRYPTHASH_BENCHMARKS=OFF "$@" >"$work/configure.log"
cmake --build "$work/build" >"$work/build.log" || { tail -n 30 "$work/build.log"; fail "build"; }
rm -f "$work"/build/*.deb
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
  "crypthash         ./usr/bin/crypthash$"
  "crypthash         ./usr/share/man/man1/crypthash\.1\.gz$"
  "crypthash         ./$lib/crypthash/libfsponge768_ref\.so$"
  "crypthash         ./$lib/cmake/crypthash/crypthashToolTargets\.cmake$"
  "python3-crypthash ./usr/lib/python3/dist-packages/crypthash\.cpython-[0-9]*-$multiarch\.so$"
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
  dpkg-deb -f "$(deb crypthash-openssl)" Description | grep -q -- '-provider crypthash -provider default' ||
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
dpkg-deb -f "$(deb crypthash)" Depends | grep -q 'libc6' || fail "crypthash: no libc6 from dpkg-shlibdeps"

# Everything unpacked into one root and used from there.
root=$work/root
rm -rf "$root"
for p in "${packages[@]}"; do dpkg-deb -x "$(deb "$p")" "$root"; done
tool=$root/usr/bin/crypthash
"$tool" --list | grep -q "library directory: $root/$lib/crypthash\$" ||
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
export PKG_CONFIG_PATH=$root/$lib/pkgconfig
# shellcheck disable=SC2046
cc -o "$work/pc_consumer" "$source/tools/tests/consumer/libcrypthash_consumer.c" \
   $(pkg-config --cflags --libs crypthash) || fail "pkg-config build"
LD_LIBRARY_PATH=$root/$lib "$work/pc_consumer" || fail "the pkg-config consumer"

if command -v lintian >/dev/null; then
  lintian --no-cfg --allow-root "$work"/build/*.deb >"$work/lintian.log" 2>&1 || true
  grep '^W: ' "$work/lintian.log" || true
  ! grep '^E: ' "$work/lintian.log" || fail "lintian reports errors"
else
  echo "lintian is not installed: the packages are not linted (apt-get install lintian)"
fi
echo "${#packages[@]} packages built, checked and used from an unpacked root in $(($(date +%s) - start)) s"
