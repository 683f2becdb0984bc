# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# The tool's tests in a build for another architecture than x86-64, under the emulator of a cross
# build or natively: its --selftest (under the emulator on processors with and without SHA3), the
# processor check, and the end-to-end suite, which starts the tool through a script that runs it
# under the emulator too. Left out: what needs the host to run target code itself (the man page
# generator, preloaded fault shims), address-space limits (the emulator reserves much of its
# own), and the 1 GiB inputs.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(qemu ${CMAKE_CROSSCOMPILING_EMULATOR})
  list(REMOVE_AT qemu -1 -2)  # the emulator without its "-cpu max"

  foreach(cpu max cortex-a72)
    add_test(NAME tool.selftest.${cpu} COMMAND ${qemu} -cpu ${cpu} $<TARGET_FILE:crypthash> --selftest)
    set_tests_properties(tool.selftest.${cpu} PROPERTIES LABELS emulated TIMEOUT 600
      PASS_REGULAR_EXPRESSION "\nselftest: [1-9][0-9]* passed, 0 failed, [0-9]+ skipped\n$")
  endforeach()
  # The probe reports each processor: the highest level, and its features.
  add_test(NAME platform.probe.max COMMAND ${qemu} -cpu max $<TARGET_FILE:crypthash_cpu_level>)
  add_test(NAME platform.probe.cortex_a72 COMMAND ${qemu} -cpu cortex-a72 $<TARGET_FILE:crypthash_cpu_level>)
  add_test(NAME platform.probe.features.max
           COMMAND ${qemu} -cpu max $<TARGET_FILE:crypthash_cpu_level> --features)
  add_test(NAME platform.probe.features.cortex_a72
           COMMAND ${qemu} -cpu cortex-a72 $<TARGET_FILE:crypthash_cpu_level> --features)
  set_tests_properties(platform.probe.max PROPERTIES PASS_REGULAR_EXPRESSION "^armv8_sha3\n$")
  set_tests_properties(platform.probe.cortex_a72 PROPERTIES PASS_REGULAR_EXPRESSION "^armv8\n$")
  set_tests_properties(platform.probe.features.max PROPERTIES
    PASS_REGULAR_EXPRESSION "\nfeatures: Advanced SIMD, SHA3 \\(EOR3, BCAX\\)\n$")
  set_tests_properties(platform.probe.features.cortex_a72 PROPERTIES
    PASS_REGULAR_EXPRESSION "\nfeatures: Advanced SIMD\n$")
  set_tests_properties(platform.probe.max platform.probe.cortex_a72 platform.probe.features.max
    platform.probe.features.cortex_a72 PROPERTIES LABELS emulated)
else()
  # Natively: the machine's own processor.
  add_test(NAME tool.selftest COMMAND $<TARGET_FILE:crypthash> --selftest)
  set_tests_properties(tool.selftest PROPERTIES TIMEOUT 600
    PASS_REGULAR_EXPRESSION "\nselftest: [1-9][0-9]* passed, 0 failed, [0-9]+ skipped\n$")
  add_test(NAME platform.probe COMMAND $<TARGET_FILE:crypthash_cpu_level> --features)
  set_tests_properties(platform.probe PROPERTIES PASS_REGULAR_EXPRESSION "\nfeatures: Advanced SIMD")
endif()

# The tool under the emulator, for the end-to-end suite, itself emulated, to start.
set(wrapper ${CMAKE_CURRENT_BINARY_DIR}/emulated/crypthash)
set(emulator_words "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND emulator_words "\"${word}\" ")
endforeach()
file(GENERATE OUTPUT ${wrapper}
  CONTENT "#!/bin/sh\nexec ${emulator_words}\"$<TARGET_FILE:crypthash>\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
set(end_to_end
  Tool.DigestsEqualTheLibraries Tool.KnownAnswersAndTheDefaultInstance
  Tool.LengthOfExtendableOutput Tool.RefusedCommandLines
  Tool.UnreadableInputsAreReportedAndTheRestHashed Tool.CheckBehavesAsSha512sum
  Tool.CheckRefusesANameHoldingANul Tool.HelpNamesTheInstancesFormsAndLevelsOfTheBuild
  Tool.FormNotBuiltGivesAClearError Tool.ListNamesEveryLibrary Tool.SelftestPasses
  Tool.ListAndSelftestShowARefusedKernel Tool.JobsKeepTheOrderOfTheFiles
  Tool.RawAndStreamedLongOutput Check.*)
list(JOIN end_to_end ":" filter)
add_test(NAME tool.end_to_end
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:crypthash_tool_end_to_end>
                 --gtest_filter=${filter} --gtest_brief=1)
set_tests_properties(tool.end_to_end PROPERTIES LABELS emulated TIMEOUT 1200
  ENVIRONMENT "CRYPTHASH_TOOL=${wrapper}")
