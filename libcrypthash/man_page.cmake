# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Writes libcrypthash(3) from libcrypthash.3.in:
#   cmake -DTEMPLATE=<libcrypthash.3.in> -DHEADER=<libcrypthash.h> -DERRORS=<man_errors>
#         -DVERSION=<x.y.z> -DDATE=<YYYY-MM-DD> -DOUTPUT=<libcrypthash.3> -P man_page.cmake
# with -DEMULATOR=<program,argument,...> the error lister runs under that emulator (a cross build).
cmake_minimum_required(VERSION 3.25)  # the policies of the build: no @VAR@ in strings
string(REPLACE "," ";" EMULATOR "${EMULATOR}")
execute_process(COMMAND ${EMULATOR} ${ERRORS} OUTPUT_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR errors STREQUAL "")
  message(FATAL_ERROR "${ERRORS} failed: ${rc}")
endif()
string(REGEX REPLACE "\n$" "" errors "${errors}")

# The synopsis: every CRYPTHASH_API declaration of the header, one per line.
# the header's comments out first; long ones broken after a comma.
file(READ ${HEADER} header)
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" header "${header}")
string(REPLACE ";" "<semicolon>" header "${header}")  # out of CMake's lists
string(REGEX MATCHALL "\nCRYPTHASH_API [^<]*<semicolon>" declarations "${header}")
if(NOT declarations)
  message(FATAL_ERROR "${HEADER}: no CRYPTHASH_API declaration")
endif()
set(synopsis "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "^\nCRYPTHASH_API " "" declaration "${declaration}")
  string(REGEX REPLACE "[ \t\n]+" " " declaration "${declaration}")
  # Broken after the last comma that keeps a line within 78 columns, the rest indented.
  set(lines "")
  string(LENGTH "${declaration}" length)
  while(length GREATER 78)
    string(SUBSTRING "${declaration}" 0 78 head)
    string(FIND "${head}" ", " comma REVERSE)
    if(comma LESS 1)
      break()
    endif()
    math(EXPR rest "${comma} + 2")
    string(SUBSTRING "${declaration}" 0 ${comma} head)
    string(SUBSTRING "${declaration}" ${rest} -1 declaration)
    string(APPEND lines "${head},\n")
    set(declaration "    ${declaration}")
    string(LENGTH "${declaration}" length)
  endwhile()
  set(declaration "${lines}${declaration}")
  string(REPLACE "\\" "\\e" declaration "${declaration}")
  string(REPLACE "-" "\\-" declaration "${declaration}")
  string(APPEND synopsis "${declaration}\n")
endforeach()
string(REPLACE "<semicolon>" ";" synopsis "${synopsis}")
string(REGEX REPLACE "\n$" "" synopsis "${synopsis}")

file(READ ${TEMPLATE} page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATE@" "${DATE}" page "${page}")
string(REPLACE "@SYNOPSIS@" "${synopsis}" page "${page}")
string(REPLACE "@ERRORS@" "${errors}" page "${page}")
if(page MATCHES "@[A-Z]+@")
  message(FATAL_ERROR "${TEMPLATE}: a field is not filled in: ${CMAKE_MATCH_0}")
endif()
file(WRITE ${OUTPUT}.new "${page}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
