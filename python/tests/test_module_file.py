# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""The built module needs only libc (the interpreter provides the rest) and exports only its
entry point."""
import subprocess

import crypthash
from conftest import needed_libraries


def test_needs_only_libc():
    assert needed_libraries(crypthash.__file__) == ["libc.so.6"]


def test_exports_only_the_entry_point():
    symbols = subprocess.run(["nm", "-D", "--defined-only", crypthash.__file__], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    assert [line.split()[-1] for line in symbols if line] == ["PyInit_crypthash"]
