# SPDX-License-Identifier: MIT
# GoogleTest from the sources Debian's googletest package installs, built with
# the same compiler as the tests (host or mingw-w64).
set(ORVANE_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(WIN32)
  target_link_options(gtest INTERFACE -static-libgcc -static-libstdc++ -static)
endif()

# Test code is compiled for build time, the library for speed: the tests
# time and exercise orvane's own objects, built as they ship. Most of a test
# source's compile time is <gtest/gtest.h> and <windows.h>, so every test
# program shares one precompiled copy of them. -Winvalid-pch makes a program
# whose flags drift from the shared header's fail the build, not silently
# parse the headers again.
# GoogleTest itself is built plainly: the sanitizers check the code under
# test, and they still see every allocation GoogleTest makes.
set(ORVANE_TEST_CODE_OPTIONS -O1 -Winvalid-pch)
target_compile_options(gtest PRIVATE -O1 -g0)
target_compile_options(gtest_main PRIVATE -O1 -g0)
add_library(orvane_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/support/test_headers.cpp)
target_link_libraries(orvane_test_headers PRIVATE orvane_options gtest)
target_compile_options(orvane_test_headers PRIVATE ${ORVANE_TEST_CODE_OPTIONS})
target_precompile_headers(orvane_test_headers PRIVATE <gtest/gtest.h>)
if(WIN32)
  target_precompile_headers(orvane_test_headers PRIVATE <windows.h>)
endif()

# orvane_test_program(name [OWN_MAIN] SOURCES ... [LIBS ...])
# One test program, built as test code, with GoogleTest's main unless it
# brings its own.
function(orvane_test_program name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_options gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE gtest_main)
  endif()
  target_compile_options(${name} PRIVATE ${ORVANE_TEST_CODE_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM orvane_test_headers)
endfunction()

# orvane_add_test(name SOURCES ... [LIBS ...] [LABELS ...])
# One test program, one ctest entry; on the target build ctest runs it under Wine.
function(orvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  orvane_test_program(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
