# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Run by cpack -G DEB after the packages are built (CPACK_POST_BUILD_SCRIPTS). CPack gives every
# package with a shared library below /usr/lib a postinst and a postrm that run ldconfig, with no
# switch against it. libcrypthash0 activates dpkg's ldconfig trigger instead (packaging/triggers),
# and a postrm would keep it in state rc after a removal, waiting for a purge that has nothing to
# do: so the two scripts come out of the package again, where they hold CPack's ldconfig call and
# nothing else.
# Then every package is built again by dpkg-deb so that the same sources give the same bytes:
# every file dated CPACK_CRYPTHASH_SOURCE_DATE_EPOCH, owned by root, in sorted order (the static
# archives lost their member dates in deb_docs.cmake, before CPack summed the files).
set(epoch ${CPACK_CRYPTHASH_SOURCE_DATE_EPOCH})
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "deb_finish: no source date (CPACK_CRYPTHASH_SOURCE_DATE_EPOCH '${epoch}')")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND dpkg-deb --ctrl-tarfile ${deb} COMMAND tar -t
                  OUTPUT_VARIABLE members COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(name ${deb} NAME)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/deb_finish/${name})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND dpkg-deb -R ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  set(triggers "")
  if(EXISTS ${tree}/DEBIAN/triggers)
    file(READ ${tree}/DEBIAN/triggers triggers)
  endif()
  if(members MATCHES "(^|\n)\\./post(inst|rm)\n" AND NOT triggers MATCHES "(^|\n)activate-noawait ldconfig\n")
    message(FATAL_ERROR "deb_finish: ${name} runs ldconfig from its scripts: give it packaging/triggers")
  endif()
  foreach(script postinst postrm)
    if(NOT EXISTS ${tree}/DEBIAN/${script})
      continue()
    endif()
    file(STRINGS ${tree}/DEBIAN/${script} lines)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|[ \t]*ldconfig|fi|)$")
        message(FATAL_ERROR "deb_finish: ${name}: ${script} does more than run ldconfig: ${line}")
      endif()
    endforeach()
    file(REMOVE ${tree}/DEBIAN/${script})
  endforeach()
  execute_process(COMMAND find ${tree} -exec touch -h -d @${epoch} {} +
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch}
                          dpkg-deb --root-owner-group -Zgzip --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
