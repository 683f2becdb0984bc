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


setup(
    name="crypthash",
    version=version(),
    description="The crypthash family of hash functions, with the interface of hashlib",
    python_requires=">=3.8",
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
    cmdclass={"build_ext": BuildWithLibrary},
)
