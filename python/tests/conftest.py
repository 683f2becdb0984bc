# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Shared pieces of the module's tests: the instances as the module reports them, the C library
through ctypes, the test vectors of product/test_vectors.json, and the kernels this processor runs.

CTest sets CRYPTHASH_SHARED_LIBRARY (libcrypthash.so), CRYPTHASH_SOURCE_DIR and PYTHONPATH (the
built module); by hand, from the repository root after a build in build/:

    PYTHONPATH=build/python python3 -m pytest python/tests
"""
import ctypes
import os
import re
from dataclasses import dataclass
from pathlib import Path
from typing import NamedTuple

import pytest

import crypthash

SOURCE_DIR = Path(os.environ.get("CRYPTHASH_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SHARED_LIBRARY = Path(os.environ.get("CRYPTHASH_SHARED_LIBRARY",
                                     SOURCE_DIR / "build" / "lib" / "libcrypthash.so"))



class Shape(NamedTuple):
    digest: int  # digest bytes, 0 for extendable output
    rate: int    # bytes per block


# Every instance the module has, with its sizes as its hash objects report them. The tree
# instances (objects of their own type, whole bytes only) are kept apart from the sponge ones.
SHAPE = {name: Shape(crypthash.new(name).digest_size, crypthash.new(name).block_size)
         for name in sorted(crypthash.algorithms_available)}
TREES = tuple(name for name in SHAPE if type(crypthash.new(name)) is crypthash.HashTree)
FIXED = tuple(name for name, shape in SHAPE.items() if shape.digest)
XOF = tuple(name for name, shape in SHAPE.items() if not shape.digest and name not in TREES)
INSTANCES = FIXED + XOF


class CLibrary:
    """libcrypthash.so through ctypes: a second copy of the library, with its own kernel choice."""

    def __init__(self, path):
        self.lib = ctypes.CDLL(str(path))
        lib = self.lib
        lib.crypthash_hash.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_uint64,
                                       ctypes.c_char_p, ctypes.c_uint64]
        lib.crypthash_instance_by_name.argtypes = [ctypes.c_char_p]
        lib.crypthash_kernels.restype = ctypes.POINTER(ctypes.c_char_p)
        lib.crypthash_kernel_supported.argtypes = [ctypes.c_char_p]
        lib.crypthash_use_kernel.argtypes = [ctypes.c_char_p]
        lib.crypthash_kernel.restype = ctypes.c_char_p

    def kernels(self):
        names, k = [], self.lib.crypthash_kernels()
        while k[len(names)] is not None:
            names.append(k[len(names)].decode())
        return names

    def supported(self, kernel):
        return bool(self.lib.crypthash_kernel_supported(kernel.encode()))

    def use_kernel(self, kernel):
        assert self.lib.crypthash_use_kernel(kernel.encode()) == 0, kernel

    def hash(self, name, data, databitlen=None, outbits=None):
        """The one-shot crypthash_hash: the digest, or outbits of output for extendable output."""
        instance = self.lib.crypthash_instance_by_name(name.encode())
        assert instance >= 0, f"the C library has no instance {name}"
        if databitlen is None:
            databitlen = 8 * len(data)
        if outbits is None:
            outbits = 8 * SHAPE[name].digest
        out = ctypes.create_string_buffer((outbits + 7) // 8)
        rc = self.lib.crypthash_hash(instance, bytes(data), databitlen, out, outbits)
        assert rc == 0, f"crypthash_hash({name}) returned {rc}"
        return out.raw


@pytest.fixture(scope="session")
def clib():
    if not SHARED_LIBRARY.is_file():
        pytest.fail(f"{SHARED_LIBRARY} not found: build the project first "
                    "(or set CRYPTHASH_SHARED_LIBRARY)")
    lib = CLibrary(SHARED_LIBRARY)
    # The reference for every comparison: the plain C++ kernel, the last (slowest) of the list.
    lib.use_kernel(lib.kernels()[-1])
    return lib


def _build_kernels():
    if not SHARED_LIBRARY.is_file():
        return ["(library not built)"]
    return CLibrary(SHARED_LIBRARY).kernels()


@pytest.fixture(params=_build_kernels())
def kernel(request, clib):
    """Each kernel of the build in turn, in the module; one this processor cannot run is
    skipped, with its name."""
    name = request.param
    if not clib.supported(name):
        pytest.skip(f"this processor or operating system cannot run the {name} kernel")
    crypthash.use_kernel(name)
    assert crypthash.kernel() == name
    yield name
    crypthash.use_kernel(None)


@dataclass
class KnownAnswer:
    instance: str
    message: bytes
    databitlen: int
    outbits: int  # the instance's digest length, or the extendable output asked for
    at: int       # where `expected` starts in the output
    expected: bytes


def test_vectors():
    """product/test_vectors.json, the one file of test vectors."""
    import json
    return json.loads((SOURCE_DIR / "product" / "test_vectors.json").read_text())


def vector_bytes(pattern):
    """The ceil(bits / 8) bytes of a vector's message or key: its hex repeated, or i mod `mod`."""
    n = (pattern["bits"] + 7) // 8
    if "hex" in pattern:
        cycle = bytes.fromhex(pattern["hex"])
        return bytes(cycle[i % len(cycle)] for i in range(n))
    return bytes(i % pattern["mod"] for i in range(n))


def load_known_answers():
    """The digest vectors of product/test_vectors.json."""
    return [KnownAnswer(v["instance"], vector_bytes(v["message"]), v["message"]["bits"],
                        v["output_bits"], 0, bytes.fromhex(v["output"]))
            for v in test_vectors()["digests"]]


def needed_libraries(path):
    """The NEEDED entries of a shared object, read with readelf."""
    import subprocess
    dynamic = subprocess.run(["readelf", "-d", str(path)], check=True, capture_output=True,
                             text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
