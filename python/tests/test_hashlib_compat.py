# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Code written for hashlib works unchanged: one table of calls, each made on hashlib and on the
module side by side (hashlib.sha512 against the fixed-output instances, hashlib.shake_256
against the extendable-output ones), which must give the same results or raise the same
exception types (and, where hashlib's message is part of its interface, the same message).

Each case is a function of a `Side`: the constructor, hashlib.new's counterpart, the instance's
name and `out(h)`, the digest call of the kind (digest() or digest(32))."""
import array
import hashlib
import hmac
import io
from dataclasses import dataclass
from typing import Callable

import pytest

import crypthash

try:
    import numpy
except ImportError:
    numpy = None
from conftest import FIXED, XOF


@dataclass
class Side:
    cons: Callable
    new: Callable
    name: str
    available: frozenset
    xof: bool

    def out(self, h):
        return h.digest(32) if self.xof else h.digest()

    def hexout(self, h):
        return h.hexdigest(32) if self.xof else h.hexdigest()


def updated(side, *pieces):
    h = side.cons()
    for p in pieces:
        h.update(p)
    return side.out(h)


def digest_then_update(side):
    h = side.cons(b"a")
    side.out(h)
    h.update(b"b")
    return side.out(h) == updated(side, b"ab")


def copy_is_independent(side):
    h = side.cons(b"a")
    c = h.copy()
    h.update(b"b")
    return side.out(c) == updated(side, b"a") and side.out(h) == updated(side, b"ab")


def manual_hmac(side, key, msg):
    block = side.cons().block_size
    key = key.ljust(block, b"\0")
    inner = side.cons(bytes(k ^ 0x36 for k in key) + msg).digest()
    return side.cons(bytes(k ^ 0x5C for k in key) + inner).digest()


def file_digest(side, tmp_path):
    path = tmp_path / "message"
    path.write_bytes(bytes(range(256)) * 3000)
    with open(path, "rb") as f:
        from_file = side.out(hashlib.file_digest(f, side.cons))
    from_buffer = side.out(hashlib.file_digest(io.BytesIO(path.read_bytes()), side.cons))
    return from_file == from_buffer == side.out(side.cons(path.read_bytes()))


S = b"abc" * 1000  # longer than the size from which updates release the interpreter lock

# (case id, kinds it applies to, the call, whether the exception message must match)
CASES = [
    # Constructors and new()
    ("data positional", "fx", lambda s, _: s.out(s.cons(b"abc")) == updated(s, b"abc"), False),
    ("new(name)", "fx", lambda s, _: s.out(s.new(s.name)) == s.out(s.cons()), False),
    ("new(name, data)", "fx", lambda s, _: s.out(s.new(s.name, b"ab")) == updated(s, b"ab"),
     False),
    ("new(name, data=...)", "fx",
     lambda s, _: s.out(s.new(s.name, data=b"ab")) == updated(s, b"ab"), False),
    ("new(name=...)", "fx", lambda s, _: s.out(s.new(name=s.name)) == updated(s), False),
    ("string= keyword", "fx",
     lambda s, _: s.out(s.cons(string=b"ab")) == updated(s, b"ab"), False),
    ("usedforsecurity", "fx",
     lambda s, _: s.out(s.cons(b"ab", usedforsecurity=False)) == updated(s, b"ab"), False),
    ("name round trip", "fx", lambda s, _: s.out(s.new(s.cons().name, b"x")) == updated(s, b"x"),
     False),
    ("name available", "fx", lambda s, _: s.name in s.available, False),
    ("unknown name", "fx", lambda s, _: s.new("no-such-hash"), False),
    ("name not str", "fx", lambda s, _: s.new(1), True),
    ("new()", "fx", lambda s, _: s.new(), False),
    ("two positional", "fx", lambda s, _: s.cons(b"", b""), False),
    ("unknown keyword", "fx", lambda s, _: s.cons(nodata=b""), False),
    ("str data", "fx", lambda s, _: s.cons("abc"), True),
    ("None data", "fx", lambda s, _: s.cons(None), True),
    ("type not callable", "fx", lambda s, _: type(s.cons())(), False),
    # update() and the buffer protocol
    ("bytes", "fx", lambda s, _: updated(s, b"ab", b"c") == updated(s, b"abc"), False),
    ("bytearray", "fx", lambda s, _: updated(s, bytearray(S)) == updated(s, S), False),
    ("memoryview", "fx", lambda s, _: updated(s, memoryview(S)[1:]) == updated(s, S[1:]), False),
    ("array", "fx", lambda s, _: updated(s, array.array("I", [1, 2])) ==
     updated(s, array.array("I", [1, 2]).tobytes()), False),
    ("2-D memoryview", "fx", lambda s, _: updated(s, memoryview(S[:16]).cast("B", (4, 4))) ==
     updated(s, S[:16]), False),
    ("NumPy array", "fx", lambda s, _: updated(s, numpy.arange(99, dtype=numpy.uint32)) ==
     updated(s, numpy.arange(99, dtype=numpy.uint32).tobytes()), False),
    ("2-D NumPy array", "fx", lambda s, _: updated(s, numpy.ones((3, 4), dtype=numpy.uint8)) ==
     updated(s, bytes([1] * 12)), False),
    ("non-contiguous NumPy array", "fx", lambda s, _: updated(s, numpy.arange(9)[::2]), False),
    ("non-contiguous memoryview", "fx", lambda s, _: updated(s, memoryview(S)[::2]), False),
    ("long non-contiguous memoryview", "fx",
     lambda s, _: updated(s, memoryview(S * 10)[::2]), False),
    ("update(str)", "fx", lambda s, _: s.cons().update("abc"), True),
    ("update(int)", "fx", lambda s, _: s.cons().update(1), True),
    ("update(None)", "fx", lambda s, _: s.cons().update(None), True),
    ("update()", "fx", lambda s, _: s.cons().update(), False),
    ("update(a, b)", "fx", lambda s, _: s.cons().update(b"a", b"b"), False),
    # Output
    ("digest is bytes", "fx", lambda s, _: type(s.out(s.cons())), False),
    ("digest twice", "fx", lambda s, _: s.out(s.cons(b"a")) == s.out(s.cons(b"a")), False),
    ("update after digest", "fx", lambda s, _: digest_then_update(s), False),
    ("hexdigest", "fx", lambda s, _: s.hexout(s.cons(S)) == s.out(s.cons(S)).hex(), False),
    ("digest size", "f", lambda s, _: len(s.out(s.cons())) == s.cons().digest_size, False),
    ("digest_size of xof", "x", lambda s, _: s.cons().digest_size, False),
    ("block_size", "fx", lambda s, _: type(s.cons().block_size), False),
    ("digest(length) on fixed", "f", lambda s, _: s.cons().digest(16), False),
    ("hexdigest(length) on fixed", "f", lambda s, _: s.cons().hexdigest(16), False),
    ("digest() without length", "x", lambda s, _: s.cons().digest(), False),
    ("digest(length=)", "x", lambda s, _: s.cons(b"a").digest(length=9) == s.cons(b"a").digest(9),
     False),
    ("hexdigest(length=)", "x",
     lambda s, _: s.cons(b"a").hexdigest(length=9) == s.cons(b"a").digest(9).hex(), False),
    ("digest(0)", "x", lambda s, _: s.cons(b"a").digest(0), False),
    ("digest(float)", "x", lambda s, _: s.cons().digest(1.0), False),
    ("digest(huge)", "x", lambda s, _: s.cons().digest(2 ** 64), False),
    ("output prefixes", "x",
     lambda s, _: s.cons(b"a").digest(100)[:31] == s.cons(b"a").digest(31), False),
    # copy(), attributes, pickling
    ("copy", "fx", lambda s, _: copy_is_independent(s), False),
    ("copy type", "fx", lambda s, _: type(s.cons().copy()) is type(s.cons()), False),
    ("name read-only", "fx", lambda s, _: setattr(s.cons(), "name", "x"), False),
    ("no new attributes", "fx", lambda s, _: setattr(s.cons(), "spam", 1), False),
    # (hashlib's objects refuse pickle; ours pickle through their saved state: test_pickle.py)
    # Library code that takes a hashlib constructor
    ("hmac", "f", lambda s, _: hmac.new(b"key", b"msg", s.cons).digest() ==
     manual_hmac(s, b"key", b"msg"), False),
    ("hmac.digest", "f", lambda s, _: hmac.digest(b"key", b"msg", s.cons) ==
     manual_hmac(s, b"key", b"msg"), False),
    ("file_digest", "fx", lambda s, tmp: file_digest(s, tmp), False),
]

HASHLIB = {False: Side(hashlib.sha512, hashlib.new, "sha512", hashlib.algorithms_available,
                       False),
           True: Side(hashlib.shake_256, hashlib.new, "shake_256",
                      hashlib.algorithms_available, True)}


def outcome(call, side, tmp_path):
    try:
        return "value", call(side, tmp_path)
    except Exception as e:  # the exception is the result being compared
        return "raised", e


PAIRS = [(case, name) for case in CASES for name in FIXED + XOF
         if ("x" if name in XOF else "f") in case[1]]


@pytest.mark.parametrize("case, name", PAIRS, ids=[f"{c[0]}-{n}" for c, n in PAIRS])
def test_same_as_hashlib(case, name, tmp_path):
    what, _, call, same_message = case
    if "NumPy" in what and numpy is None:
        pytest.skip("NumPy is not installed")
    xof = name in XOF
    ours = Side(getattr(crypthash, name), crypthash.new, name, crypthash.algorithms_available,
                xof)
    theirs_kind, theirs = outcome(call, HASHLIB[xof], tmp_path)
    ours_kind, mine = outcome(call, ours, tmp_path)
    assert ours_kind == theirs_kind, f"hashlib: {theirs!r}, crypthash: {mine!r}"
    if ours_kind == "raised":
        assert type(mine) is type(theirs), f"hashlib: {theirs!r}, crypthash: {mine!r}"
        if same_message:
            assert str(mine) == str(theirs)
    else:
        assert mine == theirs


def after_partial_byte(name, then):
    h = crypthash.new(name)
    h.update_bits(b"\xff", 3)
    then(h)


# Beyond hashlib: what the module refuses, and how it says so.
ERRORS = [
    ("update after a partial byte",
     lambda: after_partial_byte("sponge384", lambda h: h.update(b"x")), ValueError,
     "update after update_bits"),
    ("update_bits after a partial byte",
     lambda: after_partial_byte("xof128", lambda h: h.update_bits(b"x", 8)), ValueError,
     "update after update_bits"),
    ("nbits past the data", lambda: crypthash.sponge384().update_bits(b"ab", 17), ValueError,
     "hold only 16 bits"),
    ("negative nbits", lambda: crypthash.sponge384().update_bits(b"ab", -1), ValueError,
     "must not be negative"),
    ("nbits beyond 64 bits", lambda: crypthash.sponge384().update_bits(b"ab", 2 ** 64),
     OverflowError, ""),
    ("nbits not an integer", lambda: crypthash.sponge384().update_bits(b"ab", 1.5), TypeError,
     ""),
    ("update_bits(str)", lambda: crypthash.sponge384().update_bits("ab", 8), TypeError,
     "Strings must be encoded before hashing"),
    ("update_bits one argument", lambda: crypthash.sponge384().update_bits(b"ab"), TypeError,
     "exactly 2 arguments"),
    ("negative length", lambda: crypthash.xof128().digest(-1), ValueError,
     "must not be negative"),
    ("negative hex length", lambda: crypthash.xof160().hexdigest(-5), ValueError,
     "must not be negative"),
    ("negative read", lambda: crypthash.xof160().reader().read(-1), ValueError,
     "must not be negative"),
    ("readinto bytes", lambda: crypthash.xof160().reader().readinto(b"12"), TypeError,
     "must be read-write bytes-like object, not bytes"),
    ("hash_many unknown name", lambda: crypthash.hash_many("sha512", [b""]), ValueError,
     "unsupported hash type sha512"),
    ("hash_many xof without length", lambda: crypthash.hash_many("xof128", [b""]), TypeError,
     "needs the length"),
    ("hash_many wrong fixed length", lambda: crypthash.hash_many("sponge384", [b""], 32),
     ValueError, "digest of 48 bytes"),
    ("hash_many str message", lambda: crypthash.hash_many("sponge384", [b"", "a"]), TypeError,
     "Strings must be encoded before hashing"),
    ("hash_many not iterable", lambda: crypthash.hash_many("sponge384", 3), TypeError,
     "iterable"),
    ("new with NUL in the name", lambda: crypthash.new("sponge384\0x"), ValueError,
     "unsupported hash type"),
    ("unknown kernel", lambda: crypthash.use_kernel("no-such-kernel"), ValueError,
     "no kernel named 'no-such-kernel'"),
    ("kernel name with NUL", lambda: crypthash.use_kernel("portable\0avx2"), ValueError,
     "no kernel named 'portable\\x00avx2'"),
    ("kernel name not str", lambda: crypthash.use_kernel(3), TypeError, "string or None"),
]


@pytest.mark.parametrize("call, error, words", [c[1:] for c in ERRORS],
                         ids=[c[0] for c in ERRORS])
def test_refusals(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert words in str(raised.value)


def test_unsupported_kernel(clib):
    missing = [k for k in clib.kernels() if not clib.supported(k)]
    if not missing:
        pytest.skip("this processor runs every kernel of the build")
    before = crypthash.kernel()
    with pytest.raises(ValueError, match="this processor cannot run"):
        crypthash.use_kernel(missing[0])
    assert crypthash.kernel() == before


def test_failed_update_leaves_the_hash():
    h = crypthash.fsponge768(b"a")
    h.update_bits(b"\xff", 3)
    want = h.digest()
    with pytest.raises(ValueError):
        h.update(b"b" * 10_000)
    assert h.digest() == want


WEIRD = [None, -1, 0, 2 ** 70, -2 ** 70, 1.5, "s", "\0", b"", bytearray(3), memoryview(b"ab")[::2],
         object(), [b"a"], crypthash]


def test_no_argument_crashes_anything():
    # Every entry point with every odd argument, once and twice: exceptions are fine, a crash
    # is not, and the objects still work afterwards.
    fixed, xof = crypthash.sponge512(b"x"), crypthash.xof128(b"x")
    calls = [crypthash.new, crypthash.sponge384, crypthash.xof160, crypthash.hash_many,
             crypthash.use_kernel, fixed.update, fixed.update_bits, xof.update, xof.update_bits,
             xof.digest, xof.hexdigest, xof.reader().read, xof.reader().readinto]
    for call in calls:
        for a in WEIRD:
            for args in ([a], [a, a], [b"ab", a], [a, 8]):
                try:
                    call(*args)
                except Exception:
                    pass
    crypthash.use_kernel(None)
    assert len(fixed.digest()) == 64 and len(xof.digest(10)) == 10


@pytest.mark.parametrize("given", ["SPONGE512", "Sponge512", "sPoNgE512"])
def test_names_in_any_case(given):
    # As hashlib.new takes "SHA512"; the name it reports stays lowercase.
    h = crypthash.new(given, b"abc")
    assert h.name == "sponge512"
    assert h.digest() == crypthash.sponge512(b"abc").digest()
    assert crypthash.hash_many(given, [b"abc"]) == [h.digest()]
