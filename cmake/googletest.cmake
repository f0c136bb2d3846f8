# SPDX-License-Identifier: MIT
# GoogleTest from the sources Debian's googletest package installs, built with
# the same compiler as the tests (host or mingw-w64).
set(ORVANE_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources")
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ORVANE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT WIN32 AND ORVANE_SANITIZE)
  target_compile_options(gtest PRIVATE -fsanitize=address,undefined)
  target_compile_options(gtest_main PRIVATE -fsanitize=address,undefined)
endif()
if(WIN32)
  target_link_options(gtest INTERFACE -static-libgcc -static-libstdc++ -static)
endif()

# orvane_add_test(name SOURCES ... [LIBS ...] [LABELS ...])
# One test program, one ctest entry; on the target build ctest runs it under Wine.
function(orvane_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_options gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
