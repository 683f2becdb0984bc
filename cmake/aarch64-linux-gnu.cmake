# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Cross build for aarch64 Linux with Debian's cross compilers (g++-aarch64-linux-gnu), its
# libraries and headers under /usr/aarch64-linux-gnu, and the test programs run through qemu's
# user-mode emulator (qemu-user): cmake --preset aarch64, or -DCMAKE_TOOLCHAIN_FILE=<this file>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CRYPTHASH_SYSROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${CRYPTHASH_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Libraries and headers are looked for under the target's root only, never the host's. Debian
# puts no OpenSSL there, so this cross build leaves the OpenSSL provider out and says so.

# Every test program (and the test discovery) runs under the emulator, with the target's
# dynamic loader and libraries. "-cpu max" has every extension qemu knows, SHA3 among them, so
# every kernel runs; the probe's own tests name other processors.
find_program(CRYPTHASH_QEMU qemu-aarch64)
if(CRYPTHASH_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CRYPTHASH_QEMU} -L ${CRYPTHASH_SYSROOT} -cpu max)
endif()

# GoogleTest built for the target from Debian's googletest sources (apt-get install googletest).
set(CRYPTHASH_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
