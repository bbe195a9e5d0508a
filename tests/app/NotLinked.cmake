# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when PROGRAM names a library matching LIBRARIES (a regular
# expression of file names) among the libraries it needs (READELF reads its
# dynamic section); WHAT says what they are.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE section RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT section MATCHES "NEEDED")
  message(FATAL_ERROR "Can't read the libraries ${PROGRAM} needs")
endif()
string(REGEX MATCHALL "\\[(${LIBRARIES})\\.so[^]]*\\]" linked "${section}")
if(linked)
  message(FATAL_ERROR "${PROGRAM} links ${WHAT} directly: ${linked}")
endif()
message(STATUS "${PROGRAM} needs none of ${WHAT}")
