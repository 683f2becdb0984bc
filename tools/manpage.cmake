# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Writes the man page of the tool from its --help and --version:
#   cmake -DTOOL=<crypthash> -DGENERATOR=<crypthash_manpage> -DOUTPUT=<crypthash.1>
#         -DSECTIONS=<manpage_sections.roff> -DDATE=<YYYY-MM-DD> -P manpage.cmake
# with -DEMULATOR=<program,argument,...> both run under that emulator (a cross build).
string(REPLACE "," ";" EMULATOR "${EMULATOR}")
execute_process(COMMAND ${EMULATOR} ${TOOL} --version OUTPUT_VARIABLE version RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} --version failed: ${rc}")
endif()
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
execute_process(COMMAND ${EMULATOR} ${TOOL} --help COMMAND ${EMULATOR} ${GENERATOR} ${SECTIONS} ${DATE} ${version}
                OUTPUT_FILE ${OUTPUT}.new RESULTS_VARIABLE results)
foreach(rc IN LISTS results)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "generating ${OUTPUT} failed: ${results}")
  endif()
endforeach()
file(RENAME ${OUTPUT}.new ${OUTPUT})
