# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

"""pip install ./python: the crypthash module, from a clone of the crypthash repository.

libcrypthash is built from the repository's own sources with CMake (the static library only,
position-independent) inside setuptools' build folder and linked into the module, which then
needs nothing but libc and the interpreter. Building needs cmake and a C++17 compiler.
"""
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
HEADER = ROOT / "include" / "libcrypthash.h"
PROJECT = ROOT / "CMakeLists.txt"

if not HEADER.is_file():
    raise SystemExit(f"{HEADER} not found: python/ builds only inside a clone of the crypthash "
                     "repository, whose sources it compiles")


def version():
    """The project's one version number, from project() in the top-level CMakeLists.txt."""
    match = re.search(r"^project\(crypthash\s+VERSION\s+([0-9.]+)", PROJECT.read_text(), re.M)
    if match is None:
        raise SystemExit(f"no project(crypthash VERSION ...) in {PROJECT}")
    return match.group(1)


class BuildWithLibrary(build_ext):
    """Builds libcrypthash.a with the repository's CMake build, then the module against it."""

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "libcrypthash"
        configure = ["cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
                     "-DCRYPTHASH_TESTS=OFF", "-DCRYPTHASH_PYTHON=OFF",
                     "-DCRYPTHASH_BENCHMARKS=OFF"]
        if shutil.which("ninja") and not (build / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "libcrypthash_static"],
                       check=True)
        archive = build / "lib" / "libcrypthash.a"
        if not archive.is_file():
            raise SystemExit(f"the CMake build did not produce {archive}")
        ext.extra_objects = [str(archive)]
        super().build_extension(ext)

    def run(self):
        super().run()
        # The types of the module (crypthash.pyi, made from the instance list by stubs.cmake)
        # beside it, for the checkers that look there, and as the stub package crypthash-stubs,
        # which mypy finds for a one-file module.
        out = Path(self.build_lib)
        stubs = out / "crypthash-stubs"
        stubs.mkdir(parents=True, exist_ok=True)
        subprocess.run(["cmake", f"-DOUTPUT={out / 'crypthash.pyi'}", "-P", str(HERE / "stubs.cmake")],
                       check=True)
        shutil.copyfile(out / "crypthash.pyi", stubs / "__init__.pyi")
        (stubs / "py.typed").write_text("")


# The Pythons the module is for: from the oldest whose C API it needs (Py_NewRef and
# PyModule_AddObjectRef came with 3.10).
PYTHONS = ["3.10", "3.11", "3.12"]

setup(
    name="crypthash",
    version=version(),
    description="The crypthash family of hash functions, with the interface of hashlib",
    long_description=(HERE / "README.md").read_text(encoding="utf-8"),
    long_description_content_type="text/markdown",
    author="The crypthash developers",
    license="MIT OR Apache-2.0",
    keywords=["hash", "sponge", "xof", "hashlib"],
    classifiers=["Development Status :: 3 - Alpha",
                 "License :: OSI Approved :: MIT License",
                 "License :: OSI Approved :: Apache Software License",
                 "Intended Audience :: Developers",
                 "Operating System :: POSIX :: Linux",
                 "Programming Language :: C",
                 "Programming Language :: Python :: 3 :: Only",
                 "Programming Language :: Python :: Implementation :: CPython",
                 "Topic :: Security :: Cryptography",
                 "Typing :: Typed"]
                + [f"Programming Language :: Python :: {v}" for v in PYTHONS],
    python_requires=f">={PYTHONS[0]}",
    ext_modules=[
        Extension(
            "crypthash",
            sources=["crypthash.c"],
            include_dirs=[str(ROOT / "include")],
            extra_compile_args=["-std=c11", "-fvisibility=hidden", "-Wall", "-Wextra"],
            # The library's names stay inside the module.
            extra_link_args=["-Wl,--exclude-libs,ALL", "-Wl,-z,noexecstack"],
        )
    ],
    # The one file of test vectors, at the place libcrypthash-dev installs it under its prefix.
    data_files=[("share/crypthash", [str(ROOT / "product" / "test_vectors.json")])],
    cmdclass={"build_ext": BuildWithLibrary},
)
