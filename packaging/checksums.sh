#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Writes SHA256SUMS and FSPONGE768SUMS of the release files into DIR (the files named relative to
# it, as sha256sum -c and crypthash -c read them there), and checks both: the second with the
# crypthash tool itself.
# usage: checksums.sh DIR TOOL FILE...
set -euo pipefail
dir=$1 tool=$(realpath "$2")
shift 2
cd "$dir"
[ $# -gt 0 ] || { echo "checksums: no files" >&2; exit 1; }
sha256sum -- "$@" >SHA256SUMS
"$tool" -a fsponge768 -- "$@" >FSPONGE768SUMS
sha256sum --quiet -c SHA256SUMS
"$tool" --quiet -c FSPONGE768SUMS
