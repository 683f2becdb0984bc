# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""The tree instances: their output against libcrypthash's (the one-shot crypthash_hash, and its
tree hasher for a customization string) at lengths about the 8192-byte chunk, streamed, copied,
on several threads, saved and resumed, through hashlib.file_digest, and their misuse."""
import ctypes
import hashlib
import io
import random

import pytest

import crypthash
from conftest import SHAPE, TREES

B = 8192  # the chunk
LENGTHS = (0, 1, B - 2, B - 1, B, B + 1, 2 * B, 4 * B - 1, 4 * B, 4 * B + 1, 5 * B + 17)
CUSTOMS = (b"", b"c", bytes(range(256)))
OUT = 300  # output bytes compared: several blocks of either rate


def data(n, seed=0):
    return random.Random(seed).randbytes(n)


def library_tree(clib, name, message, custom=b"", out=OUT):
    """libcrypthash's streaming tree hasher through ctypes, one update."""
    lib = clib.lib
    lib.crypthash_tree_init.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p,
                                        ctypes.c_size_t]
    lib.crypthash_tree_update.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.crypthash_tree_final.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    hasher = (ctypes.c_uint64 * 1024)()  # more room than the hasher needs, aligned
    result = ctypes.create_string_buffer(out)
    instance = lib.crypthash_instance_by_name(name.encode())
    assert lib.crypthash_tree_init(hasher, instance, custom, len(custom)) == 0
    assert lib.crypthash_tree_update(hasher, message, len(message)) == 0
    assert lib.crypthash_tree_final(hasher, result, out) == 0
    return result.raw


@pytest.mark.parametrize("name", TREES)
def test_lengths_about_the_chunk_on_every_kernel(clib, kernel, name):
    for n in LENGTHS:
        m = data(n, n)
        assert crypthash.new(name, m).digest(OUT) == clib.hash(name, m, outbits=8 * OUT), n
        for custom in CUSTOMS[1:]:
            assert getattr(crypthash, name)(m, custom=custom).digest(OUT) == \
                library_tree(clib, name, m, custom), (n, len(custom))


@pytest.mark.parametrize("name", TREES)
def test_streamed_copied_and_threaded_give_the_one_shot_output(clib, name):
    rng = random.Random(name)
    m = data(37 * B + 1234, 7)  # enough whole chunks for several threads
    for custom in (b"", b"use"):
        want = library_tree(clib, name, m, custom)
        for threads in (1, 2, 3, 4, 10**9):
            h = crypthash.new(name, custom=custom, threads=threads)
            at, copy = 0, None
            while at < len(m):
                step = rng.choice((1, 100, B - 1, B, 5 * B + 3, 40 * B))
                h.update(memoryview(m)[at:at + step])
                at += step
                if copy is None and at >= len(m) // 2:
                    copy, copied_at = h.copy(), min(at, len(m))
            assert h.digest(OUT) == want, (custom, threads)
            assert h.hexdigest(OUT) == want.hex()
            copy.update(b"!")  # the copy goes on alone
            assert copy.digest(OUT) == library_tree(clib, name, m[:copied_at] + b"!", custom)
            assert h.digest(OUT) == want
            # One buffer of all, after an update that leaves the chunk boundary behind.
            g = crypthash.new(name, m[:100], custom=custom, threads=threads)
            g.update(m[100:])
            assert g.digest(OUT) == want, (custom, threads)


def test_sizes_names_and_output_as_shake():
    for name in TREES:
        h = crypthash.new(name.upper(), b"abc")
        assert (type(h), h.name, h.digest_size, h.block_size, h.threads) == \
            (crypthash.HashTree, name, 0, SHAPE[name].rate, 1)
        long = h.digest(1000)
        assert h.digest(10) == long[:10] and h.digest(0) == b"" and h.digest(length=5) == long[:5]
        r = h.reader()
        assert r.read(7) + r.read(993) == long and type(r) is crypthash.XOFReader
        h.threads = 8
        assert h.threads == 8 and h.copy().threads == 8


@pytest.mark.parametrize("name", TREES)
def test_saved_state_resumes(name):
    m = data(6 * B + 99, 3)
    want = crypthash.new(name, m, custom=b"k").digest(OUT)
    for cut in (0, 1, B - 1, B, B + 1, 3 * B + 5):
        saved = crypthash.new(name, m[:cut], custom=b"k").export()
        g = crypthash.resume(bytearray(saved))
        assert (type(g), g.name) == (crypthash.HashTree, name)
        g.threads = 3  # the chunk boundaries of the resumed input are where they were
        g.update(m[cut:])
        assert g.digest(OUT) == want, cut
    r = crypthash.new(name, m, custom=b"k").reader()
    r.read(150)
    resumed = crypthash.resume(r.export())
    assert type(resumed) is crypthash.XOFReader and resumed.read(OUT - 150) == want[150:]
    damaged = bytearray(saved)
    damaged[600] ^= 1
    with pytest.raises(ValueError, match="damaged"):
        crypthash.resume(damaged)
    with pytest.raises(ValueError, match="1168"):
        crypthash.resume(saved[:-1])


def test_file_digest(clib):
    m = data(3 * 2**18 + 5, 9)  # several of file_digest's reads
    for threads in (1, 4):
        h = hashlib.file_digest(io.BytesIO(m), lambda: crypthash.tree160(threads=threads))
        assert h.digest(64) == clib.hash("tree160", m, outbits=512)


@pytest.mark.parametrize("call,error", [
    (lambda: crypthash.tree128("text"), TypeError),
    (lambda: crypthash.tree128().update("text"), TypeError),
    (lambda: crypthash.tree128(custom="text"), TypeError),
    (lambda: crypthash.tree128(custom=bytes(257)), ValueError),
    (lambda: crypthash.tree128(threads=0), ValueError),
    (lambda: crypthash.tree128(threads=-3), ValueError),
    (lambda: crypthash.tree128(threads=2.0), TypeError),
    (lambda: crypthash.tree128(threads="2"), TypeError),
    (lambda: setattr(crypthash.tree128(), "threads", 0), ValueError),
    (lambda: crypthash.tree128(b"", b"x"), TypeError),
    (lambda: crypthash.tree128(nonesuch=1), TypeError),
    (lambda: crypthash.tree128().digest(), TypeError),
    (lambda: crypthash.tree128().digest(-1), ValueError),
    (lambda: crypthash.tree128().update_bits(b"\x80", 1), AttributeError),
    (lambda: crypthash.new("sponge512", custom=b"x"), TypeError),
    (lambda: crypthash.xof128(threads=2), TypeError),
    (lambda: crypthash.hash_many("tree128", [b"a"], 64), ValueError),
])
def test_misuse_is_refused_as_hashlib_refuses_it(call, error):
    with pytest.raises(error):
        call()
