# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""Pickle (and copy) of hash objects, trees and readers, through their saved state: the object
that comes back goes on to the output of the uninterrupted hash, here, in the processes of a
multiprocessing pool and in a Dask task."""
import copy
import multiprocessing
import pickle

import pytest

import crypthash
from conftest import INSTANCES, SHAPE, TREES, XOF

CUSTOM = b"pickled"  # the trees' customization string, which the saved state must carry
OUT = 300            # extendable output compared: more than a block of every rate


def new(name, data=b""):
    return crypthash.new(name, data, custom=CUSTOM) if name in TREES else crypthash.new(name, data)


def message(name):
    # A tree's reaches past two 8192-byte chunks, so that its state holds chaining values.
    n = 2 * 8192 + 300 if name in TREES else 3 * SHAPE[name].rate + 21
    return bytes((13 * i + 7) % 256 for i in range(n))


def output(h):
    return h.digest() if h.digest_size else h.digest(OUT)


def finish(obj, more):
    """What follows the point: a reader reads `more` bytes; a hash takes `more` (None: nothing)
    and gives its output."""
    if isinstance(obj, crypthash.XOFReader):
        return obj.read(more)
    if more is not None:
        obj.update(more)
    return output(obj)


def begin(name, point):
    """The object at the point, what follows it, and what finish() gives when uninterrupted."""
    data = message(name)
    if point == "mid-message":
        cut = len(data) // 2 + 1  # inside a block; for a tree inside its second chunk
        return new(name, data[:cut]), data[cut:], output(new(name, data))
    if point == "partial byte":
        h, want = new(name), new(name)
        h.update_bits(b"ab\xff", 19)  # past the message the bits are ignored, and not saved
        want.update_bits(b"ab\xe0", 19)
        return h, None, output(want)
    skip = 100 if point == "mid-squeeze" else 0
    r = new(name, data).reader()
    r.read(skip)
    return r, 200, new(name, data).digest(skip + 200)[skip:]


CASES = ([(n, "mid-message") for n in INSTANCES + TREES]
         + [(n, "partial byte") for n in INSTANCES]
         + [(n, p) for n in XOF + TREES for p in ("unread reader", "mid-squeeze")])


def clones(obj):
    for protocol in (0, pickle.HIGHEST_PROTOCOL):
        yield pickle.loads(pickle.dumps(obj, protocol))
    yield copy.copy(obj)
    yield copy.deepcopy(obj)


@pytest.mark.parametrize("name,point", CASES)
def test_pickle_goes_on_as_the_uninterrupted_hash(name, point):
    obj, more, want = begin(name, point)
    for clone in clones(obj):
        assert type(clone) is type(obj) and clone.name == name
        assert finish(clone, more) == want
        if point == "partial byte":
            with pytest.raises(ValueError):
                clone.update(b"x")  # the message still ends inside its last byte
    assert finish(obj, more) == want  # pickling left the object as it was


@pytest.mark.parametrize("threads", (1, 3))
def test_tree_keeps_its_threads(threads):
    h = crypthash.tree160(b"x", threads=threads)
    for clone in clones(h):
        assert clone.threads == threads


def finish_elsewhere(obj, more):
    """In another process: finish() there, and the object as it is afterwards, sent back."""
    return finish(obj, more), obj


def check_came_back(name, point, results):
    got, back = results
    obj, more, want = begin(name, point)
    assert got == want
    assert type(back) is type(obj)
    if isinstance(obj, crypthash.XOFReader):  # back where the other process stopped reading
        obj.read(more)
        assert back.read(50) == obj.read(50)
    else:
        assert output(back) == want


def test_a_pool_continues_hashes_begun_here():
    # spawn: the workers start clean, as on every platform, with nothing inherited but pickles.
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        results = pool.starmap(finish_elsewhere, [begin(n, p)[:2] for n, p in CASES])
    for (name, point), result in zip(CASES, results):
        check_came_back(name, point, result)


def test_a_dask_task_continues_a_hash_begun_here():
    try:
        from distributed import Client, LocalCluster
    except ImportError:
        pytest.skip("Dask's distributed is not installed (Debian's python3-distributed): "
                    "no Dask LocalCluster to send hashes to")
    cases = [("sponge512", "mid-message"), ("xof128", "mid-squeeze"), ("tree128", "mid-message")]
    # One worker process: the objects cross a process boundary, and the cluster starts fast.
    with LocalCluster(n_workers=1, threads_per_worker=1, processes=True,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        futures = [client.submit(finish_elsewhere, *begin(n, p)[:2], pure=False)
                   for n, p in cases]
        results = client.gather(futures)
    for (name, point), result in zip(cases, results):
        check_came_back(name, point, result)
