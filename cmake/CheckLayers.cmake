# cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake
# The layers include downwards only: each folder below may include files of the folders named
# after it and nothing else (in particular no kernel or definition file includes the mode, a form
# or anything above them). The one exception is the instance list, include/crypthash_instances.h:
# plain data that the public C header shares with the definitions, and that includes nothing.
cmake_minimum_required(VERSION 3.25)

set(allowed_definition     definition platform include/crypthash_instances.h)
set(allowed_platform platform)
set(allowed_kernels  kernels definition platform)
set(allowed_sponge   sponge kernels definition platform)

set(failures 0)
foreach(layer definition platform kernels sponge)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    get_filename_component(dir ${file} DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${line}")
      get_filename_component(target ${name} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH target ${SOURCE_DIR} ${target})
      string(REGEX REPLACE "/.*" "" folder "${target}")
      file(RELATIVE_PATH from ${SOURCE_DIR} ${file})
      if(NOT EXISTS ${SOURCE_DIR}/${target} OR
         NOT (folder IN_LIST allowed_${layer} OR target IN_LIST allowed_${layer}))
        message(SEND_ERROR "${from} includes ${target}: ${layer}/ may include only ${allowed_${layer}}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
file(STRINGS ${SOURCE_DIR}/include/crypthash_instances.h lines REGEX "^[ \t]*#[ \t]*include")
if(lines)
  message(SEND_ERROR "include/crypthash_instances.h includes ${lines}: the instance list includes nothing")
  math(EXPR failures "${failures} + 1")
endif()
if(failures EQUAL 0)
  message(STATUS "every include of definition/, platform/, kernels/ and sponge/ points down")
endif()
