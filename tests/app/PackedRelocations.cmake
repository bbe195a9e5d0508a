# SPDX-License-Identifier: GPL-3.0-or-later
# Fails unless PROGRAM's relative relocations are packed (a DT_RELR table in
# its dynamic section, READELF reads it) and few are left unpacked.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE section RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT section MATCHES "NEEDED")
  message(FATAL_ERROR "Can't read the dynamic section of ${PROGRAM}")
endif()
if(NOT section MATCHES "\\(RELR\\)")
  message(FATAL_ERROR "${PROGRAM} has no packed relative relocations (DT_RELR)")
endif()
execute_process(COMMAND ${READELF} -rW ${PROGRAM} OUTPUT_VARIABLE relocations RESULT_VARIABLE status)
string(REGEX MATCHALL "R_X86_64_RELATIVE|R_AARCH64_RELATIVE" unpacked "${relocations}")
list(LENGTH unpacked count)
if(count GREATER 100)
  message(FATAL_ERROR "${PROGRAM} keeps ${count} relative relocations unpacked")
endif()
message(STATUS "${PROGRAM} packs its relative relocations (${count} left unpacked)")
