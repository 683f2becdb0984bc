#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Installs what the build needs from Debian's packages, where it is missing.
#   scripts/setup.sh [--build-only] [PACKAGE...]
# --build-only: what building the libraries, the tool and the provider needs (./run.sh build), not
# the test, benchmark and cross-build tools; further arguments are packages to add.
set -euo pipefail

build_only=false
if [ "${1:-}" = --build-only ]; then
  build_only=true
  shift
fi

packages=(cmake ninja-build g++ gcc make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl binutils libsimde-dev
          clang libclang-rt-14-dev valgrind python3-dev python3-pip python3-pytest python3-venv python3-wheel
          python3-setuptools dpkg-dev lintian mypy strip-nondeterminism diffoscope-minimal reuse
          golang-go  # the Go package's tests (go 1.19, cgo, the standard library alone)
          wasi-libc libclang-rt-14-dev-wasm32 libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 lld-14
          chromium)  # headless, for the test of the browser module
# On x86-64, the aarch64 cross compiler, its emulator and GoogleTest's sources for the cross build.
[ "$(uname -m)" = x86_64 ] && packages+=(g++-aarch64-linux-gnu qemu-user googletest)
# The Rust crate's cargo test, offline: Debian's cargo and rustc, and its packaged crates.
packages+=(cargo librust-digest-dev librust-hmac-dev librust-serde-json-dev librust-sha2-dev)
# Node.js for the Node.js package, with npm (whose node-gyp builds the addon) and the Node-API
# headers; a Node.js installed otherwise (with its headers beside it) is used as it is.
command -v node >/dev/null || packages+=(nodejs npm libnode-dev node-gyp)
$build_only && packages=(cmake ninja-build g++ gcc make pkg-config libssl-dev)
[ $# -gt 0 ] && packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep "install ok installed" > /dev/null || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "Cannot install ${missing[*]}: run this as root or install them with apt-get." >&2
  exit 1
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
