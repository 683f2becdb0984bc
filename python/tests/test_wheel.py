# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""The wheel that pip wheel makes from ./python: its metadata and tags, installed into a fresh
virtual environment without the system's packages, its digests against the tool's, and its
stubs against the module (mypy, where Debian's is installed)."""
import email.parser
import json
import os
import shutil
import subprocess
import sys
import sysconfig
import zipfile
from pathlib import Path

import pytest

import crypthash
from conftest import INSTANCES
from test_pip_install import clean_copy

CHECK = """
import json, crypthash
print(json.dumps({"file": crypthash.__file__, "digests": {n: crypthash.new(n, b"abc" * 100)
                  .hexdigest(*([] if crypthash.new(n).digest_size else [64])) for n in %r}}))
""" % (INSTANCES,)

# Typed use of the whole interface: mypy --strict passes it.
TYPED_USE = """
import crypthash
h: crypthash.Hash = crypthash.fsponge768(b"ab")
h.update(memoryview(b"c"))
h.update_bits(b"\\xe0", 3)
x: crypthash.HashXOF = crypthash.xof128(data=b"abc", usedforsecurity=False)
out: bytes = x.copy().digest(length=64) + h.copy().digest()
r: crypthash.XOFReader = x.reader()
n: int = r.readinto(bytearray(8)) + len(r.read(8)) + h.digest_size + x.block_size
any_hash = crypthash.new("sponge384")
text: str = any_hash.name + crypthash.kernel() + crypthash.__version__
kernels: tuple[str, ...] = crypthash.kernels()
crypthash.use_kernel(None)
digests: list[bytes] = crypthash.hash_many("xof160", [b"a", bytearray(b"b")], length=32)
names: frozenset[str] = crypthash.algorithms_available
t: crypthash.HashTree = crypthash.tree128(b"ab", custom=b"use", threads=4)
t.update(bytearray(b"c"))
tree_out: bytes = t.copy().digest(64) + crypthash.tree160(threads=None).reader().read(8)
"""
# Misuse that the stubs must catch, one error each.
MISUSE = """
import crypthash
crypthash.fsponge768(b"x").digest(64)
crypthash.xof128(b"x").digest()
crypthash.sponge512("text")
crypthash.new("sponge384").reader()
crypthash.tree160(b"x").update_bits(b"x", 3)
"""


@pytest.fixture(scope="module")
def wheel(tmp_path_factory):
    """The wheel built from a copy of the source tree as a clone has it."""
    work = Path(os.environ.get("CRYPTHASH_TEST_DIR") or tmp_path_factory.mktemp("wheel")) / "wheel"
    env = clean_copy(work)
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-index",
                    "--no-deps", "-w", work / "dist", "./python"], cwd=work / "src", env=env,
                   check=True)
    (path,) = (work / "dist").glob("*.whl")
    return work, env, path


def test_metadata_and_tags(wheel):
    _, _, path = wheel
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        info = f"crypthash-{crypthash.__version__}.dist-info"
        meta = email.parser.Parser().parsestr(z.read(f"{info}/METADATA").decode())
        tags = email.parser.Parser().parsestr(z.read(f"{info}/WHEEL").decode()).get_all("Tag")
    abi = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = sysconfig.get_platform().replace("-", "_")
    assert tags == [f"{abi}-{abi}-{platform}"] and platform.startswith("linux_"), tags
    assert meta["Name"] == "crypthash" and meta["Version"] == crypthash.__version__
    assert meta["License"] == "MIT OR Apache-2.0"
    assert meta["Description-Content-Type"] == "text/markdown"
    assert meta.get_payload().startswith("# crypthash for Python")
    assert meta["Requires-Python"] == ">=3.10"
    versions = {c.rsplit(" ", 1)[1] for c in meta.get_all("Classifier")
                if c.startswith("Programming Language :: Python :: 3.")}
    assert f"{sys.version_info.major}.{sys.version_info.minor}" in versions
    assert {"crypthash.pyi", "crypthash-stubs/__init__.pyi", "crypthash-stubs/py.typed",
            f"crypthash-{crypthash.__version__}.data/data/share/crypthash/test_vectors.json"} <= names


def test_installs_into_a_fresh_venv(wheel):
    work, env, path = wheel
    subprocess.run([sys.executable, "-m", "venv", "--clear", work / "venv"], check=True)
    python = work / "venv" / "bin" / "python"
    subprocess.run([python, "-m", "pip", "install", "--no-index", path], env=env, check=True)
    seen = json.loads(subprocess.run([python, "-c", CHECK], cwd=work, env=env, check=True,
                                     capture_output=True, text=True).stdout)
    assert Path(seen["file"]).is_relative_to(work / "venv"), seen["file"]
    vectors = work / "venv" / "share" / "crypthash" / "test_vectors.json"
    assert vectors.read_bytes() == (work / "src" / "product" / "test_vectors.json").read_bytes()
    tool = os.environ["CRYPTHASH_TOOL"]
    for name, digest in seen["digests"].items():
        args = [tool, "-a", name] + (["-l", "512"] if name.startswith("xof") else [])
        line = subprocess.run(args, input=b"abc" * 100, capture_output=True, check=True).stdout
        assert line.split()[0].decode() == digest, name


def mypy(*args):
    return subprocess.run(["/usr/bin/python3", "-m", "mypy", "--no-incremental",
                           "--cache-dir", os.devnull, *map(str, args)],
                          capture_output=True, text=True)


def test_stubs_match_the_module(wheel):
    if subprocess.run(["/usr/bin/python3", "-c", "import mypy"]).returncode != 0:
        pytest.skip("Debian's mypy is not installed (apt-get install mypy): stubs not checked")
    work, env, _ = wheel
    python = work / "venv" / "bin" / "python"
    if not python.exists():
        pytest.skip("no virtual environment: test_installs_into_a_fresh_venv failed")
    # Every name, signature and type of the stubs against the installed module itself.
    # (mypy takes no stubs from a site-packages folder on MYPYPATH: the installed file is copied.)
    site = Path(subprocess.run([python, "-c", "import crypthash, os; print(os.path.dirname("
                                "crypthash.__file__))"], env=env, cwd=work, capture_output=True,
                               text=True, check=True).stdout.strip())
    (work / "stubs").mkdir(exist_ok=True)
    shutil.copyfile(site / "crypthash.pyi", work / "stubs" / "crypthash.pyi")
    result = subprocess.run(["/usr/bin/python3", "-m", "mypy.stubtest", "crypthash"],
                            env={**env, "PYTHONPATH": str(site), "MYPYPATH": str(work / "stubs")},
                            cwd=work, capture_output=True, text=True)
    assert result.returncode == 0, result.stdout + result.stderr
    (work / "use.py").write_text(TYPED_USE)
    (work / "misuse.py").write_text(MISUSE)
    result = mypy("--strict", "--python-executable", python, work / "use.py")
    assert result.returncode == 0, result.stdout + result.stderr
    result = mypy("--python-executable", python, work / "misuse.py")
    errors = [line for line in result.stdout.splitlines() if ": error:" in line]
    assert len(errors) == len(MISUSE.strip().splitlines()) - 1, result.stdout
