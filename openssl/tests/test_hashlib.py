# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""CPython's hashlib and hmac through the crypthash provider, loaded by OPENSSL_CONF
(openssl/crypthash.cnf; CTest sets OPENSSL_CONF, OPENSSL_MODULES and CRYPTHASH_SHARED_LIBRARY).
The digests equal libcrypthash's; fsponge768 and fsponge1024, not offered by that configuration,
are refused by name instead of overrunning hashlib's 64-byte digest buffer."""
import ctypes
import hashlib
import hmac
import os
import subprocess
import sys

import pytest

LIB = ctypes.CDLL(os.environ["CRYPTHASH_SHARED_LIBRARY"])
LIB.crypthash_hash.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_uint64, ctypes.c_char_p, ctypes.c_uint64]
LIB.crypthash_hmac.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t,
                               ctypes.c_char_p, ctypes.c_size_t]
LIB.crypthash_instance_by_name.argtypes = [ctypes.c_char_p]
LIB.crypthash_block_size.argtypes = [ctypes.c_int]
LIB.crypthash_block_size.restype = ctypes.c_size_t
LIB.crypthash_instance_name.argtypes = [ctypes.c_int]
LIB.crypthash_instance_name.restype = ctypes.c_char_p
LIB.crypthash_digest_size.argtypes = [ctypes.c_int]
LIB.crypthash_digest_size.restype = ctypes.c_size_t
LIB.crypthash_extendable.argtypes = [ctypes.c_int]

MESSAGE = bytes(range(256)) * 5

# OpenSSL's EVP_MAX_MD_SIZE, the size of hashlib's digest buffer.
EVP_MAX_MD_SIZE = 64


def library_instances():
    """(name, digest size, extendable) of each instance, as the library lists them."""
    found, i = [], 0
    while (name := LIB.crypthash_instance_name(i)) is not None:
        found.append((name.decode(), LIB.crypthash_digest_size(i), LIB.crypthash_extendable(i) == 1))
        i += 1
    return found


INSTANCES = library_instances()
SHORT_FIXED = [(name, size) for name, size, xof in INSTANCES if not xof and size <= EVP_MAX_MD_SIZE]
EXTENDABLE = [name for name, _, xof in INSTANCES if xof]
LONG = [name for name, size, _ in INSTANCES if size > EVP_MAX_MD_SIZE]


def instance(name):
    return LIB.crypthash_instance_by_name(name.encode())


def libcrypthash(name, data, nbytes):
    out = ctypes.create_string_buffer(nbytes)
    assert LIB.crypthash_hash(instance(name), data, 8 * len(data), out, 8 * nbytes) == 0
    return out.raw


@pytest.mark.parametrize("name,size", SHORT_FIXED)
def test_fixed_output(name, size):
    h = hashlib.new(name)
    h.update(MESSAGE[:100])
    copy = h.copy()
    h.update(MESSAGE[100:])
    assert h.digest() == libcrypthash(name, MESSAGE, size)
    assert copy.digest() == libcrypthash(name, MESSAGE[:100], size)
    assert (h.digest_size, h.block_size) == (size, LIB.crypthash_block_size(instance(name)))


@pytest.mark.parametrize("name", EXTENDABLE)
def test_extendable_output(name):
    h = hashlib.new(name, MESSAGE)
    for n in (1, 64, 200, 1000):
        assert h.digest(n) == libcrypthash(name, MESSAGE, n), n
    # Zero bytes, as shake_128(...).digest(0): an empty result, not a ValueError.
    assert (h.digest(0), h.hexdigest(0)) == (b"", "")


def test_hmac_over_sponge512():
    """Python's hmac goes to OpenSSL's HMAC with the provider's digest; libcrypthash's HMAC agrees."""
    for key in (b"", b"k" * 16, b"k" * 300):
        out = ctypes.create_string_buffer(64)
        assert LIB.crypthash_hmac(instance("sponge512"), key, len(key), MESSAGE, len(MESSAGE), out, 64) == 0
        assert hmac.new(key, MESSAGE, "sponge512").digest() == out.raw


@pytest.mark.parametrize("name", LONG)
def test_long_digests_are_refused_not_overrun(name):
    # In a child process, so that an overrun shows as a failure here rather than ending the run.
    code = f"import hashlib\ntry:\n    hashlib.new({name!r})\nexcept ValueError:\n    print('refused')\n"
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert (child.returncode, child.stdout.strip()) == (0, "refused"), child.stderr
