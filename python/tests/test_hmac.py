# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""libcrypthash's HMAC (crypthash_hmac, through ctypes) equals Python's hmac module over the
module's constructors, for every fixed-output instance and keys on and beside the block length
and past it. Where the digest is longer than the block (fsponge1024: 128 > 120), hmac keeps the
whole digest of a long key, which is what the library must do too."""
import ctypes
import hmac

import pytest

import crypthash
from conftest import FIXED, SHAPE, test_vectors, vector_bytes


def c_hmac(clib, name, key, message):
    instance = clib.lib.crypthash_instance_by_name(name.encode())
    digest = SHAPE[name].digest
    fn = clib.lib.crypthash_hmac
    fn.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p, ctypes.c_size_t,
                   ctypes.c_char_p, ctypes.c_size_t]
    out = ctypes.create_string_buffer(digest)
    assert fn(instance, key, len(key), message, len(message), out, digest) == 0
    return out.raw


@pytest.mark.parametrize("name", FIXED)
def test_equals_python_hmac(clib, name):
    rate = SHAPE[name].rate
    for key_bytes in (0, 16, rate - 1, rate, rate + 1, 300):
        key = bytes((7 * i + key_bytes) % 256 for i in range(key_bytes))
        for message in (b"", b"abc", bytes(range(256)) * 2):
            want = hmac.new(key, message, getattr(crypthash, name)).digest()
            assert c_hmac(clib, name, key, message) == want, (name, key_bytes, len(message))


def test_long_key_is_not_cut_to_the_block(clib):
    """The value a truncating implementation would give differs from the library's."""
    key = bytes(range(256)) + bytes(44)
    k0 = crypthash.fsponge1024(key).digest()
    assert len(k0) == 128 > crypthash.fsponge1024().block_size
    cut = hmac.new(k0[:120], b"abc", crypthash.fsponge1024).digest()
    assert c_hmac(clib, "fsponge1024", key, b"abc") != cut
    assert c_hmac(clib, "fsponge1024", key, b"abc") == hmac.new(key, b"abc", crypthash.fsponge1024).digest()


def test_vectors_equal_python_hmac(clib):
    """The HMAC vectors of product/test_vectors.json (the model's) are what Python's hmac gives over
    the module's hashes, and what libcrypthash's HMAC gives: the file's check from outside."""
    for v in test_vectors()["hmac"]:
        key, message = vector_bytes(v["key"]), vector_bytes(v["message"])
        want = bytes.fromhex(v["mac"])
        assert hmac.new(key, message, getattr(crypthash, v["instance"])).digest() == want, \
            (v["instance"], len(key), len(message))
        assert c_hmac(clib, v["instance"], key, message) == want, (v["instance"], len(key), len(message))
