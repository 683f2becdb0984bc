# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Saved state: export() of a hash in progress (or of a reader mid-stream) and crypthash.resume()
go on to the output of the uninterrupted hash, on every kernel; a damaged, cut or foreign state
and a wrong type are refused."""
import pytest

import crypthash
from conftest import FIXED, INSTANCES, SHAPE, XOF

STATE_SIZE = 488  # CRYPTHASH_EXPORT_SIZE
XOF_OUT = 700     # output compared for extendable output: several blocks of every rate


def message(name):
    return bytes((13 * i + 7) % 256 for i in range(3 * SHAPE[name].rate + 21))


def output(h):
    return h.digest() if h.digest_size else h.digest(XOF_OUT)


def cuts(name):
    """Where the message is cut for the export: empty, inside, at and past a block, several."""
    rate = SHAPE[name].rate
    return (0, 1, rate - 1, rate, rate + 1, 3 * rate + 5)


def assert_same_kind(g, name):
    assert (g.name, g.digest_size, g.block_size) == (name, *SHAPE[name])
    assert type(g) is type(crypthash.new(name))


@pytest.mark.parametrize("name,cut", [(n, c) for n in INSTANCES for c in cuts(n)])
def test_resume_finishes_as_the_uninterrupted_hash(name, cut):
    data = message(name)
    want = output(crypthash.new(name, data))
    h = crypthash.new(name, data[:cut])
    output(h)  # digest() works on a copy: the object can still be saved and go on
    saved = h.export()
    assert type(saved) is bytes and len(saved) == STATE_SIZE
    for state in (saved, bytearray(saved), memoryview(saved)):
        g = crypthash.resume(state)
        assert_same_kind(g, name)
        g.update(data[cut:])
        assert output(g) == want
    h.update(data[cut:])  # the exported object itself is unchanged
    assert output(h) == want


@pytest.mark.parametrize("name", INSTANCES)
def test_resume_after_a_partial_byte(name):
    want = crypthash.new(name)
    want.update_bits(b"abc\xe0", 27)
    h = crypthash.new(name)
    h.update_bits(b"abc\xff", 27)  # the bits past the message are ignored, and not saved
    g = crypthash.resume(h.export())
    assert output(g) == output(want)
    with pytest.raises(ValueError):
        g.update(b"x")  # the message still ends inside a byte


@pytest.mark.parametrize("name,read", [(n, r) for n in XOF
                                       for r in (0, 1, SHAPE[n].rate, 2 * SHAPE[n].rate + 3)])
def test_reader_resumes_mid_stream(name, read):
    h = crypthash.new(name, message(name))
    stream = h.digest(read + XOF_OUT)
    r = h.reader()
    assert r.read(read) == stream[:read]
    g = crypthash.resume(r.export())
    assert type(g) is type(r) and g.name == name
    assert g.read(XOF_OUT) == stream[read:]
    assert r.read(XOF_OUT) == stream[read:]


def test_resume_under_another_kernel(kernel, clib):
    """States saved on the fixture's kernel, finished on each kernel this processor runs."""
    saved = {}
    for name in INSTANCES:
        data = message(name)
        cut = 2 * SHAPE[name].rate + 9
        saved[name] = (crypthash.new(name, data[:cut]).export(), data[cut:])
        if name in XOF:
            r = crypthash.new(name, data).reader()
            r.read(SHAPE[name].rate + 5)
            saved[name + " reader"] = (r.export(), None)
    for other in crypthash.kernels():
        crypthash.use_kernel(other)
        for label, (state, rest) in saved.items():
            name = label.split()[0]
            g = crypthash.resume(state)
            if rest is None:
                skip = SHAPE[name].rate + 5
                got = g.read(XOF_OUT)
                want = clib.hash(name, message(name), outbits=8 * (skip + XOF_OUT))[skip:]
            else:
                g.update(rest)
                got = output(g)
                want = clib.hash(name, message(name), outbits=8 * (len(got)))
            assert got == want, (label, kernel, other)


def saved_states():
    states = []
    for name in INSTANCES:
        data = message(name)
        states.append((name, crypthash.new(name, data[:SHAPE[name].rate + 3]).export()))
        if name in XOF:
            r = crypthash.new(name, data).reader()
            r.read(7)
            states.append((name + " reader", r.export()))
    return states


@pytest.mark.parametrize("label,saved", saved_states())
def test_every_damage_is_refused(label, saved):
    for i in range(len(saved)):
        damaged = bytearray(saved)
        damaged[i] ^= 0x01 << (i % 8)
        with pytest.raises(ValueError, match="damaged"):
            crypthash.resume(damaged)
    for n in range(len(saved)):
        with pytest.raises(ValueError, match="488 bytes"):
            crypthash.resume(saved[:n])
    with pytest.raises(ValueError, match="488 bytes"):
        crypthash.resume(saved + b"\0")


@pytest.mark.parametrize("state", [bytes(STATE_SIZE), b"\xff" * STATE_SIZE])
def test_foreign_state_is_refused(state):
    with pytest.raises(ValueError, match="not a saved state"):
        crypthash.resume(state)


@pytest.mark.parametrize("arg", ["crhstate", None, 488, [0] * STATE_SIZE])
def test_wrong_types_are_refused(arg):
    with pytest.raises(TypeError, match="bytes-like"):
        crypthash.resume(arg)


def test_export_takes_no_arguments():
    with pytest.raises(TypeError):
        crypthash.new(FIXED[0]).export(1)
    with pytest.raises(TypeError):
        crypthash.resume()
