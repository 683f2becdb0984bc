# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""pip install ./python into a fresh virtual environment, from a copy of the source tree as a
clone has it, with the setuptools that Debian ships and nothing downloaded."""
import json
import os
import shutil
import subprocess
import sys
from pathlib import Path

import crypthash
from conftest import INSTANCES, SOURCE_DIR, needed_libraries

CHECK = """
import importlib.metadata, json, sys, crypthash
print(json.dumps({"file": crypthash.__file__, "prefix": sys.prefix,
                  "versions": [importlib.metadata.version("crypthash"), crypthash.__version__],
                  "digests": {n: crypthash.new(n, b"abc" * 100).hexdigest(*([] if
                              crypthash.new(n).digest_size else [200])) for n in %r}}))
""" % (INSTANCES,)


def not_in_a_clone(folder, names):
    """What a fresh clone lacks: build trees and what builds and test runs leave behind."""
    top = Path(folder) == SOURCE_DIR
    return [n for n in names if (top and n.startswith("build")) or n == ".git" or
            n.endswith(".egg-info") or n in ("__pycache__", ".pytest_cache") or
            (Path(folder).name == "python" and n == "build")]


def clean_copy(work):
    """A copy of the source tree as a clone has it, in work/src, and the environment pip runs in
    there: nothing of the build tree's module or of the test settings."""
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(SOURCE_DIR, work / "src", ignore=not_in_a_clone)
    env = {k: v for k, v in os.environ.items()
           if k != "PYTHONPATH" and not k.startswith("CRYPTHASH_")}
    env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
    return env


def test_pip_install_into_a_fresh_venv(tmp_path):
    work = Path(os.environ.get("CRYPTHASH_TEST_DIR", tmp_path)) / "pip"
    env = clean_copy(work)

    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", work / "venv"],
                   check=True)
    python = work / "venv" / "bin" / "python"
    subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                    "./python"], cwd=work / "src", env=env, check=True)

    result = subprocess.run([python, "-c", CHECK], cwd=work, env=env, check=True,
                            capture_output=True, text=True)
    seen = json.loads(result.stdout)
    assert Path(seen["file"]).is_relative_to(work / "venv"), seen["file"]
    assert needed_libraries(seen["file"]) == ["libc.so.6"]
    # The package and the library inside it carry the one version of the build.
    assert seen["versions"] == [crypthash.__version__] * 2, seen["versions"]
    # The same digests as the module of the CMake build.
    for name, digest in seen["digests"].items():
        h = crypthash.new(name, b"abc" * 100)
        assert digest == (h.hexdigest() if h.digest_size else h.hexdigest(200)), name
