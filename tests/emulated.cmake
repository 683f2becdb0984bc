# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The suites of a build for another architecture than x86-64, run under the emulator of a cross
# build (CMAKE_CROSSCOMPILING_EMULATOR) or natively: a part
# chosen for what it tells within a small budget, each a single run of one program with a filter
# rather than a CTest test per case (every run starts the emulator anew).
#   libcrypthash.*       the streaming library's suites, every kernel of the build in turn (the
#                        suites force each one that the processor runs)
#   reference.*          the reference libraries: known answers, equivalence with libcrypthash
#                        and the byte-at-a-time model, refusals
#   *.cortex_a72         the kernel choice and the suites on a processor without SHA3
# Left out: the address-space limit of the padded copy (the emulator reserves much of its own),
# the ELF and code-shape checks (x86-64 facts, read with the host's tools) and the 256 MiB output.
# Natively the processor is the machine's: the runs on a named processor are the emulator's alone.
set(qemu "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(qemu ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(REMOVE_AT qemu -1 -2)  # the emulator without its "-cpu max"
endif()

function(crypthash_emulated_test name cpu filter)
  if(qemu)
    set(run ${qemu} -cpu ${cpu})
  elseif(NOT cpu STREQUAL "max")
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${run} $<TARGET_FILE:crypthash_tests> --gtest_filter=${filter}
                   --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 1200 LABELS emulated)
endfunction()

crypthash_emulated_test(libcrypthash.kernels max "Kernels/*:LibcrypthashKernels.*")
crypthash_emulated_test(libcrypthash.interface max
  "LibcrypthashCpp*:LibcrypthashRefusals.*:LibcrypthashQueries.*:LibcrypthashConcurrent.*")
crypthash_emulated_test(reference.known_answers max
  "Libraries/KnownAnswers.*:Libraries/PermutationAnswers.*:Libraries/RoundCounts.*:CrossInstance.*")
crypthash_emulated_test(reference.equivalence max
  "Libraries/Equivalence.*:Libraries/Refusals.*:Libraries/FixedDriver.*:Libraries/ExtendableDriver.*:Libraries/PaddedCopy.*:-*AllocationFailure*")
crypthash_emulated_test(libcrypthash.kernels.cortex_a72 cortex-a72
  "Kernels/LibcrypthashKernel.*:LibcrypthashKernels.*")
