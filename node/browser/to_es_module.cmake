# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# cmake -DINPUT=node/lib/wasm.js -DOUTPUT=<dir>/wasm_backend.mjs -P to_es_module.cmake
# The wasm backend and the argument checks are written once, as CommonJS; the browser module
# imports the same code as ES modules, whose only difference is the trailer:
# `module.exports = { a, b };` becomes `export { a, b };`.
file(READ ${INPUT} source)
string(REGEX MATCH "\nmodule\\.exports = {([^}]*)};\n*$" trailer "${source}")
if(NOT trailer)
  message(FATAL_ERROR "${INPUT} does not end in `module.exports = { ... };`")
endif()
string(REGEX REPLACE "\nmodule\\.exports = {([^}]*)};\n*$" "\nexport {\\1};\n" source "${source}")
string(REPLACE "'use strict';\n" "" source "${source}")
get_filename_component(name ${INPUT} NAME)
file(WRITE ${OUTPUT} "// Generated from node/lib/${name} by node/browser/to_es_module.cmake.\n${source}")
