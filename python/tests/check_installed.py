# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""python3 check_installed.py SITE_DIR: the module that cmake --install put into SITE_DIR
imports from there and hashes."""
import sys

sys.path.insert(0, sys.argv[1])
import crypthash  # noqa: E402

assert crypthash.__file__.startswith(sys.argv[1]), crypthash.__file__
digest = crypthash.sponge384(b"abc").hexdigest()
assert digest.startswith("f3aa50e4542947c6"), digest
print(f"{crypthash.__file__}: sponge384('abc') = {digest}")
