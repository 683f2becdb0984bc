#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cargo test of the crate, offline from Debian's packaged crates; skipped (77) when one is missing.
# CTest sets the environment: the build's library and headers, the target folder inside the build.
cargo=$1
for pair in digest-0.10:digest hmac-0.12:hmac serde_json-1:serde-json sha2-0.10:sha2; do
  crate=${pair%%:*}
  if ! ls -d /usr/share/cargo/registry/"$crate".* >/dev/null 2>&1; then
    echo "skipped: the crate $crate is not in /usr/share/cargo/registry (apt-get install librust-${pair#*:}-dev)"
    exit 77
  fi
done
exec "$cargo" test --offline
