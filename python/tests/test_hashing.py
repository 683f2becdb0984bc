# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Digests and output of the module against the known answers and the C library's one-shot."""
import ctypes
import random

import pytest

import crypthash
from conftest import FIXED, INSTANCES, SHAPE, TREES, XOF, load_known_answers

KNOWN_ANSWERS = load_known_answers()


def masked(out, outbits):
    """out with the bits past outbits in its last byte cleared, as the one-shot writes it."""
    if outbits % 8 == 0:
        return out
    return out[:-1] + bytes([out[-1] & (0xFF00 >> (outbits % 8)) & 0xFF])


def module_output(name, message, databitlen, outbits):
    h = crypthash.new(name)
    h.update_bits(message, databitlen)
    if name in FIXED:
        assert outbits == 8 * h.digest_size
        return h.digest()
    return masked(h.digest((outbits + 7) // 8), outbits)


def test_known_answers(kernel):
    for case in KNOWN_ANSWERS:
        out = module_output(case.instance, case.message, case.databitlen, case.outbits)
        assert out[case.at:case.at + len(case.expected)] == case.expected, (
            f"{case.instance}, {case.databitlen} message bits, output at {case.at}")


def random_pieces(rng, data):
    """data cut at random places, empty pieces included."""
    cuts = sorted(rng.randrange(len(data) + 1) for _ in range(rng.randrange(5)))
    return [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]


@pytest.mark.parametrize("name", INSTANCES)
def test_random_messages_match_the_one_shot(kernel, clib, name):
    rng = random.Random(f"{name}-{kernel}")
    rate = SHAPE[name].rate
    lengths = [0, 1, rate - 1, rate, rate + 1, 2 * rate + 7, 5000] + \
        [rng.randrange(4 * rate) for _ in range(6)]
    for n in lengths:
        data = rng.randbytes(n)
        # A final partial byte, half of the time.
        databitlen = 8 * (n - 1) + rng.randrange(1, 8) if n and rng.random() < 0.5 else 8 * n
        h = crypthash.new(name)
        whole = databitlen // 8
        for piece in random_pieces(rng, data[:whole]):
            h.update(piece)
        if databitlen % 8:
            h.update_bits(data[whole:], databitlen % 8)
        outbits = 8 * SHAPE[name].digest if name in FIXED else 8 * rng.choice([1, 33, 3 * rate + 5])
        want = clib.hash(name, data, databitlen, outbits)
        got = h.digest() if name in FIXED else h.digest(outbits // 8)
        assert got == want, f"{name}, {databitlen} bits"
        assert (h.hexdigest() if name in FIXED else h.hexdigest(outbits // 8)) == want.hex()


@pytest.mark.parametrize("name", INSTANCES)
def test_copy_mid_message(clib, name):
    rng = random.Random(name)
    head, tail_a, tail_b = rng.randbytes(300), rng.randbytes(200), rng.randbytes(3000)
    a = crypthash.new(name, head)
    b = a.copy()
    a.update(tail_a)
    b.update(tail_b)
    c = b.copy()  # a copy of a copy, then the copy changed: the original stays
    c.update(b"more")
    out = (lambda h: h.digest()) if name in FIXED else (lambda h: h.digest(200))
    outbits = 8 * SHAPE[name].digest if name in FIXED else 1600
    assert out(a) == clib.hash(name, head + tail_a, outbits=outbits)
    assert out(b) == clib.hash(name, head + tail_b, outbits=outbits)
    assert out(c) == clib.hash(name, head + tail_b + b"more", outbits=outbits)


@pytest.mark.parametrize("name", XOF)
def test_long_output_read_in_pieces(clib, name):
    rng = random.Random(name)
    h = crypthash.new(name, b"abc")
    total = 300_000
    want = clib.hash(name, b"abc", outbits=8 * total)
    reader = h.reader()
    h.update(b"later")  # the reader keeps the message it was made from
    got, buffer = bytearray(), bytearray(5000)
    while len(got) < total:
        n = min(rng.choice([0, 1, 7, SHAPE[name].rate, 4999, 70_000]), total - len(got))
        if rng.random() < 0.5:
            got += reader.read(n)
        else:
            view = memoryview(buffer)[:min(n, len(buffer))]
            got += buffer[:reader.readinto(view)]
    assert got == want
    assert h.copy().reader().read(100) == clib.hash(name, b"abclater", outbits=800)
    assert h.digest(total // 3) == clib.hash(name, b"abclater", outbits=8 * (total // 3))


@pytest.mark.parametrize("name", INSTANCES)
def test_final_partial_byte(clib, name):
    rng = random.Random(name)
    outbits = 8 * SHAPE[name].digest or 512
    out = (lambda h: h.digest()) if name in FIXED else (lambda h: h.digest(64))
    head = rng.randbytes(10)
    for nbits in (1, 7, 9, 15):
        tail = rng.randbytes(2)
        # The bits past nbits are not part of the message: flipping them changes nothing.
        ignored = ((1 << (16 - nbits)) - 1).to_bytes(2, "big")
        flipped = bytes(a ^ b for a, b in zip(tail, ignored))
        want = clib.hash(name, head + tail, 80 + nbits, outbits)
        for t in (tail, flipped):
            h = crypthash.new(name, head)
            h.update_bits(t[:(nbits + 7) // 8], nbits)
            assert out(h) == want, f"{nbits} bits"
    h = crypthash.new(name)
    h.update_bits(b"\xff", 8)  # whole bytes: more updates may follow
    h.update(b"a")
    assert out(h) == clib.hash(name, b"\xffa", outbits=outbits)


@pytest.mark.parametrize("name", INSTANCES)
def test_hash_many(clib, name):
    rng = random.Random(name)
    messages = [rng.randbytes(rng.randrange(1000)) for _ in range(9)] + [b"", bytearray(5000)]
    length = None if name in FIXED else 77
    outbits = 8 * SHAPE[name].digest if name in FIXED else 8 * 77
    assert crypthash.hash_many(name, messages, length) == [
        clib.hash(name, m, outbits=outbits) for m in messages]
    assert crypthash.hash_many(name, [], length) == []


def test_instances_are_the_c_librarys(clib):
    # The module's instances, in the enum's order, are those of libcrypthash with the same
    # sizes, each with a constructor of its name that its docstrings describe.
    lib = clib.lib
    lib.crypthash_instance_name.restype = ctypes.c_char_p
    lib.crypthash_digest_size.restype = lib.crypthash_block_size.restype = ctypes.c_size_t
    names = []
    while (name := lib.crypthash_instance_name(len(names))) is not None:
        names.append(name.decode())
    assert sorted(names) == sorted(INSTANCES + TREES)
    for value, name in enumerate(names):
        assert (lib.crypthash_digest_size(value), lib.crypthash_block_size(value)) == SHAPE[name]
        assert bool(lib.crypthash_tree_chunk_size(value)) == (name in TREES)
        constructor = getattr(crypthash, name)
        assert constructor(b"abc").digest(*([] if name in FIXED else [64])) == \
            clib.hash(name, b"abc", outbits=None if name in FIXED else 512)
        assert constructor.__doc__.startswith(f"A new {name} hash (")
        kind = f"{SHAPE[name].digest}-byte digest" if name in FIXED else "extendable output"
        shape = "tree over" if name in TREES else f"rate {SHAPE[name].rate} bytes"
        assert kind in constructor.__doc__ and shape in constructor.__doc__
        assert f" {name}" in crypthash.__doc__


def test_kernels(clib):
    assert crypthash.kernels() == tuple(k for k in clib.kernels() if clib.supported(k))
    crypthash.use_kernel(None)
    automatic = crypthash.kernel()
    assert automatic in crypthash.kernels()
    for name in crypthash.kernels():
        crypthash.use_kernel(name)
        assert crypthash.kernel() == name
    crypthash.use_kernel(None)
    assert crypthash.kernel() == automatic
