# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Speed of the crypthash module next to hashlib, in one sitting (a benchmark, not a test).

    PYTHONPATH=build/python python3 python/bench.py [--lib build/lib/libcrypthash.so]
                                                    [--repeat 7] [--instances NAME,...]

For 64 B, 1000 B and 1 MiB it times `crypthash.<instance>(data).digest()` (64 bytes of output
for the extendable-output instances) and `hashlib.sha512(data).digest()` and
`hashlib.blake2b(data).digest()`, and prints each as a ratio to the two. At 1 MiB it puts the
call next to the C library's own one-shot, crypthash_hash through ctypes (whose few hundred
nanoseconds of call cost are nothing against a millisecond). At 64 B it estimates each
binding's per-call overhead, the time of the Python call less that of the C work alone:
libcrypthash's work from crypthash_hash_many over many messages in one call, OpenSSL's from
EVP_Digest through ctypes less the cost of a ctypes call of the same shape. Figures are the
medians of --repeat runs, interleaved; machines are shared and noisy, so read the ratios.
"""
import argparse
import ctypes
import ctypes.util
import hashlib
import platform
import statistics
import timeit
from pathlib import Path

import crypthash

SIZES = [64, 1000, 1 << 20]
XOF_BYTES = 64


RUN_SECONDS = 0.02


def calibrated(fn):
    """A timeit.Timer of fn and the number of calls that take about RUN_SECONDS."""
    timer, number = timeit.Timer(fn), 1
    while True:
        elapsed = timer.timeit(number)
        if elapsed >= RUN_SECONDS:
            return timer, max(1, int(number * RUN_SECONDS / elapsed))
        number *= 2 if elapsed * 20 > RUN_SECONDS else 10


def interleaved(fns, repeat):
    """Seconds per call of each of fns: the median of `repeat` rounds, each round timing every fn
    once in turn, so that a change in the machine's speed falls on all of them alike."""
    timers = [calibrated(fn) for fn in fns]
    runs = [[] for _ in fns]
    for _ in range(repeat):
        for i, (timer, number) in enumerate(timers):
            runs[i].append(timer.timeit(number) / number)
    return [statistics.median(r) for r in runs]


def per_call(fn, repeat):
    return interleaved([fn], repeat)[0]


class CLibraries:
    """libcrypthash.so and OpenSSL's libcrypto through ctypes."""

    def __init__(self, path):
        self.crypthash = ctypes.CDLL(str(path))
        c = self.crypthash
        c.crypthash_hash.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_uint64,
                                     ctypes.c_char_p, ctypes.c_uint64]
        c.crypthash_hash_many.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_void_p,
                                          ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint64]
        c.crypthash_instance_by_name.argtypes = [ctypes.c_char_p]
        c.crypthash_kernel.restype = ctypes.c_char_p
        self.ssl = None
        name = ctypes.util.find_library("crypto")
        if name:
            self.ssl = ctypes.CDLL(name)
            self.ssl.EVP_MD_fetch.restype = ctypes.c_void_p
            self.ssl.EVP_MD_fetch.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p]
            self.ssl.EVP_Digest.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p,
                                            ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]

    def kernel(self):
        return self.crypthash.crypthash_kernel().decode()

    def one_shot(self, name, data, outbits):
        """A callable making the C library's one-shot call on data."""
        instance = self.crypthash.crypthash_instance_by_name(name.encode())
        out = ctypes.create_string_buffer(outbits // 8)
        call, bits = self.crypthash.crypthash_hash, 8 * len(data)
        return lambda: call(instance, data, bits, out, outbits)

    def many_per_message(self, name, data, outbits, count, repeat):
        """Seconds of C work per message: count copies of data in one crypthash_hash_many."""
        instance = self.crypthash.crypthash_instance_by_name(name.encode())
        outs = [ctypes.create_string_buffer(outbits // 8) for _ in range(count)]
        datas = (ctypes.c_void_p * count)(*[ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p)
                                            .value] * count)
        bits = (ctypes.c_uint64 * count)(*[8 * len(data)] * count)
        outp = (ctypes.c_void_p * count)(*[ctypes.addressof(o) for o in outs])
        many = self.crypthash.crypthash_hash_many
        return per_call(lambda: many(instance, count, datas, bits, outp, outbits),
                        repeat) / count

    def sha512_c(self, data, repeat):
        """Seconds of EVP_Digest on data, less the cost of a six-argument ctypes call. The
        digest is fetched once, as hashlib does."""
        md = self.ssl.EVP_MD_fetch(None, b"SHA512", None)
        out, evp = ctypes.create_string_buffer(64), self.ssl.EVP_Digest
        many = self.crypthash.crypthash_hash_many
        with_call, call_only = interleaved(
            [lambda: evp(data, len(data), out, None, md, None),
             lambda: many(0, 0, None, None, None, 0)], repeat)
        return with_call - call_only


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    root = Path(__file__).resolve().parent.parent
    parser.add_argument("--lib", default=root / "build" / "lib" / "libcrypthash.so",
                        help="libcrypthash.so, for the C library's own figures")
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--instances", default=",".join(sorted(crypthash.algorithms_available)))
    args = parser.parse_args()
    names = args.instances.split(",")
    clib = CLibraries(args.lib)

    subjects = {"sha512": lambda d: (lambda: hashlib.sha512(d).digest()),
                "blake2b": lambda d: (lambda: hashlib.blake2b(d).digest())}
    for name in names:
        cons = getattr(crypthash, name)
        if cons().digest_size:
            subjects[name] = lambda d, cons=cons: (lambda: cons(d).digest())
        else:
            subjects[name] = lambda d, cons=cons: (lambda: cons(d).digest(XOF_BYTES))

    print(f"crypthash {crypthash.__version__}, kernel {crypthash.kernel()} (C library: "
          f"{clib.kernel()}); Python {platform.python_version()}, {hashlib.sha512().name} and "
          f"blake2b from hashlib; median of {args.repeat}")
    times = {}
    for size in SIZES:
        data = pattern(size)
        for subject, t in zip(subjects, interleaved([make(data) for make in subjects.values()],
                                                    args.repeat)):
            times[subject, size] = t

    print(f"\n{'':12}" + "".join(f"| {_size(s):<35}" for s in SIZES))
    print(f"{'':12}" + f"| {'us/call':>9} {'MB/s':>6} {'x sha512':>8} {'x blake2b':>9} " *
          len(SIZES))
    for subject in subjects:
        row = f"{subject:12}"
        for size in SIZES:
            t = times[subject, size]
            row += (f"| {t * 1e6:>9.3f} {size / t / 1e6:>6.0f} {times['sha512', size] / t:>8.2f}"
                    f" {times['blake2b', size] / t:>9.2f} ")
        print(row)

    big = SIZES[-1]
    data = pattern(big)
    print(f"\nAt {_size(big)}, the module against the C library's one-shot (goal: within 1.05x):")
    for name in names:
        outbits = 8 * (getattr(crypthash, name)().digest_size or XOF_BYTES)
        t_py, t_c = interleaved([subjects[name](data), clib.one_shot(name, data, outbits)],
                                args.repeat)
        print(f"  {name:12} module {t_py * 1e3:8.3f} ms, C {t_c * 1e3:8.3f} ms: "
              f"{t_py / t_c:.3f}x")

    small = SIZES[0]
    data = pattern(small)
    print(f"\nAt {_size(small)}, the per-call overhead (the Python call less the C work), against"
          " hashlib.sha512's (goal: at most 1.2x):")
    sha_py = per_call(subjects["sha512"](data), args.repeat)
    if clib.ssl:
        sha_c = clib.sha512_c(data, args.repeat)
        sha_over = sha_py - sha_c
        print(f"  {'sha512':12} call {sha_py * 1e6:6.3f} us, C {sha_c * 1e6:6.3f} us (estimate): "
              f"overhead {sha_over * 1e6:6.3f} us")
    for name in names:
        outbits = 8 * (getattr(crypthash, name)().digest_size or XOF_BYTES)
        t_c = clib.many_per_message(name, data, outbits, 4096, args.repeat)
        t_py = per_call(subjects[name](data), args.repeat)
        line = (f"  {name:12} call {t_py * 1e6:6.3f} us, C {t_c * 1e6:6.3f} us: overhead "
                f"{(t_py - t_c) * 1e6:6.3f} us")
        if clib.ssl:
            line += f" = {(t_py - t_c) / sha_over:.2f}x sha512's"
        print(line + f"; whole call {t_py / sha_py:.2f}x sha512's")


def pattern(n):
    return (bytes(range(251)) * (n // 251 + 1))[:n]


def _size(n):
    return f"{n >> 20} MiB" if n >= 1 << 20 else f"{n} B"


if __name__ == "__main__":
    main()
