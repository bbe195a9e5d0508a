# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers for Kavio's targets.

# Sanitizer builds (scripts/test.sh --asan / --tsan): every target of the
# build, test programs and add-ons included, gets the same -fsanitize= list,
# e.g. "address,undefined" or "thread". Undefined behaviour stops the program
# so a test fails on it instead of printing a line nobody reads.
set(KAVIO_SANITIZE "" CACHE STRING "Comma-separated sanitizers to build with (empty: none)")
if(KAVIO_SANITIZE)
  add_compile_options(-fsanitize=${KAVIO_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KAVIO_SANITIZE})
  if(KAVIO_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  # The sanitizers' instrumentation makes GCC 12 see "maybe uninitialized"
  # members of optionals that are set, and a vector's insert of a few bytes
  # write past its new storage (known false positives); the normal build
  # keeps both warnings.
  add_compile_options(-Wno-maybe-uninitialized -Wno-stringop-overflow)
endif()

function(kavio_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KAVIO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kavio_library(NAME [SPEED] [SPEED_SOURCES FILE...]) - a static library from
# the .cpp files of the current folder (not its subfolders), with the
# project's warnings.
#
# Release builds compile a library for size (-Os) unless it says SPEED: a
# running player keeps its code resident page by page, and most of it runs
# once, at start, or on a click, where -Os is as quick. What runs for every
# block played (the audio library) says SPEED and keeps the build type's
# optimisation. A library of which only a few files run for every frame
# drawn (the skin and its windows: the analyser, the sprites, the tick)
# names those files in SPEED_SOURCES: they keep the build type's
# optimisation, the rest is compiled for size.
function(kavio_library name)
  cmake_parse_arguments(L "SPEED" "" "SPEED_SOURCES" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_srcs})
  kavio_include_root(${name})
  kavio_warnings(${name})
  if(NOT L_SPEED)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-Os>)
    foreach(_src IN LISTS L_SPEED_SOURCES)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_src})
        message(FATAL_ERROR "${name}: SPEED_SOURCES names ${_src}, which is not in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
      # After the library's -Os on the command line: the Release level again.
      set_property(SOURCE ${_src} APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Release>:-O3>)
    endforeach()
  endif()
endfunction()

# kavio_include_root(TARGET) - the library's headers are seen through an
# include folder of its own, build/include/TARGET, that holds links to the
# headers of the current folder under their path in src/ ("playback/
# AudioEngine.h"). Only targets that link the library (PUBLIC, or directly)
# find its headers, so an include against the arrows fails to compile; the
# headers' own folder in src/ is not exported.
function(kavio_include_root target)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(REMOVE_RECURSE ${_root})
  file(MAKE_DIRECTORY ${_root}/${_rel})
  foreach(_header IN LISTS _headers)
    get_filename_component(_file ${_header} NAME)
    file(CREATE_LINK ${_header} ${_root}/${_rel}/${_file} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${_root} ${CMAKE_BINARY_DIR}/generated)
endfunction()

# kavio_test(NAME [APP none|core|gui|widgets] SOURCES... LIBS ...) - one
# GoogleTest program, its cases registered with CTest. APP is the
# application object its main makes (tests/support/TestMain.cpp), the least
# its code needs: none links no Qt at all (the audio library's and the
# logger's tests); the default is widgets. Widget tests run on Qt's
# offscreen platform.
function(kavio_test name)
  cmake_parse_arguments(T "" "APP" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    file(GLOB T_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT T_APP)
    set(T_APP widgets)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kavio_testmain_${T_APP} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KAVIO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KAVIO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  kavio_warnings(${name})
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KAVIO_AUDIO_DEVICE=none"
               TIMEOUT 300)
endfunction()
