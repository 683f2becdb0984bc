# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Threads: hashing at once gives the single-thread results, one object shared by threads stays
consistent, and a long update lets other threads run (the interpreter lock is released)."""
import os
import random
import threading
import time

import pytest

import crypthash
from conftest import INSTANCES


def run_threads(count, work):
    errors = []

    def guarded(i):
        try:
            work(i)
        except BaseException as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=guarded, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


def test_threads_at_once_get_the_single_thread_results():
    rng = random.Random(1)
    jobs = [(INSTANCES[i % len(INSTANCES)], rng.randbytes(rng.randrange(100, 300_000)))
            for i in range(24)]

    def digest(name, data, step):
        h = crypthash.new(name)
        for at in range(0, len(data), step):
            h.update(data[at:at + step])
        return h.digest() if h.digest_size else h.digest(5000)

    want = [digest(name, data, len(data) or 1) for name, data in jobs]
    got = [None] * len(jobs)

    def work(i):
        for j in range(i, len(jobs), 8):
            got[j] = digest(*jobs[j], step=[100, 4096, 65536][j % 3])

    run_threads(8, work)
    assert got == want


@pytest.mark.parametrize("name", ["fsponge768", "xof160"])
def test_one_object_shared_by_threads(name):
    # Readers take digests, copies and saved states (export) of the object. Every update adds the same chunk, so any order of the updates gives the same message, and
    # every digest seen must be that of a whole number of chunks: a torn update would not be.
    chunk = bytes(range(256)) * 256  # long enough for updates without the interpreter lock
    rounds, writers = 40, 4
    out = (lambda h: h.digest()) if name != "xof160" else (lambda h: h.digest(64))
    prefixes = {}
    h = crypthash.new(name)
    for k in range(rounds * writers + 1):
        prefixes[out(h)] = k
        h.update(chunk)

    shared = crypthash.new(name)
    seen, finished = [], []

    def work(i):
        if i < writers:
            try:
                for _ in range(rounds):
                    shared.update(chunk)
            finally:
                finished.append(i)
        else:  # read while any writer is at work
            while len(finished) < writers:
                seen.append(out(shared))
                seen.append(out(shared.copy()))
                seen.append(out(crypthash.resume(shared.export())))

    run_threads(writers + 2, work)
    assert all(d in prefixes for d in seen)
    assert prefixes[out(shared)] == rounds * writers


def usable_cpus():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def test_long_updates_release_the_interpreter_lock():
    if usable_cpus() < 2:
        pytest.skip("one processor: the other thread could not run during the hash anyway")
    data = bytes(64 << 20)
    span = []

    def work(_):
        h = crypthash.sponge512()
        begun = time.perf_counter()
        h.update(data)
        span.extend([begun, time.perf_counter()])

    # This thread runs Python code while the other hashes: with the lock held through the C call
    # it could run only at the call's two ends, never in its middle.
    seen = []
    worker = threading.Thread(target=run_threads, args=(1, work))
    worker.start()
    while worker.is_alive():
        seen.append(time.perf_counter())
        time.sleep(0.001)
    worker.join()
    begun, ended = span
    middle = (begun + 0.2 * (ended - begun), begun + 0.8 * (ended - begun))
    assert any(middle[0] < t < middle[1] for t in seen), \
        f"no Python code ran in the middle of a {ended - begun:.3f} s update"
