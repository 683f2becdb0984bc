#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Builds the Python wheel of a source tree as ./run.sh package does, so that two trees of the same
# sources give the same bytes: every date SOURCE_DATE_EPOCH (the last commit's when unset, else
# CHANGELOG.md's), and the tree's path mapped to "." in the compiled code.
# usage: build_wheel.sh SOURCE_DIR OUT_DIR
set -euo pipefail
source=$(realpath "$1") out=$(realpath -m "$2")
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null || stat -c %Y "$source/CHANGELOG.md")
fi
export SOURCE_DATE_EPOCH
map="-ffile-prefix-map=$source=."
export CFLAGS="${CFLAGS:+$CFLAGS }$map" CXXFLAGS="${CXXFLAGS:+$CXXFLAGS }$map"
cd "$source"
/usr/bin/python3 -m pip wheel --no-build-isolation --no-index --no-deps -w "$out" ./python
