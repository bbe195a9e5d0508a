# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when PROGRAM names one of FFmpeg's libraries among the libraries it
# needs (READELF reads its dynamic section).
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE section RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT section MATCHES "NEEDED")
  message(FATAL_ERROR "Can't read the libraries ${PROGRAM} needs")
endif()
string(REGEX MATCHALL "\\[(libav[a-z]*|libsw[a-z]*|libpostproc)\\.so[^]]*\\]" linked "${section}")
if(linked)
  message(FATAL_ERROR "${PROGRAM} links FFmpeg directly: ${linked}")
endif()
message(STATUS "${PROGRAM} needs none of FFmpeg's libraries")
