# SPDX-License-Identifier: MIT
# The example program in the API document is the consumer program, word for
# word: the fenced block after the line "<!-- example: tests/consumer/app/consumer.c -->".
# Usage: cmake -DDOC=docs/api.md -DSOURCE=app/consumer.c -P check_example.cmake
file(READ ${DOC} doc)
file(READ ${SOURCE} source)
set(marker "<!-- example: tests/consumer/app/consumer.c -->\n```c\n")
string(FIND "${doc}" "${marker}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${DOC} has no example block (${marker})")
endif()
string(LENGTH "${marker}" length)
math(EXPR start "${start} + ${length}")
string(SUBSTRING "${doc}" ${start} -1 rest)
string(FIND "${rest}" "\n```" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${DOC}: the example block is not closed")
endif()
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} example)
if(NOT example STREQUAL source)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/example_from_docs.c "${example}")
  message(FATAL_ERROR "the example in ${DOC} differs from ${SOURCE}; "
          "diff ${CMAKE_CURRENT_BINARY_DIR}/example_from_docs.c ${SOURCE}")
endif()
message(STATUS "the example in ${DOC} is ${SOURCE}")
