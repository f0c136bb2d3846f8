# SPDX-License-Identifier: MIT
# CPack, after it has made the ZIP and before it copies it out: makes it
# again, the same from any build folder of one commit. CPack's own ZIP
# carries each file's access and change times besides its modification
# time. This one has the staged files in sorted order, each with one time
# (SOURCE_DATE_EPOCH when set, else the time of the commit built, else
# 1980-01-02, where the ZIP format's dates begin), as UTC, and no owner or
# extra time fields (Info-ZIP's zip -X).
find_program(ORVANE_ZIP zip)
if(NOT ORVANE_ZIP)
  message(FATAL_ERROR "the reproducible ZIP needs Info-ZIP's zip (Debian package zip)")
endif()
find_program(ORVANE_TOUCH touch REQUIRED)

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch AND CPACK_ORVANE_GIT)
  execute_process(COMMAND ${CPACK_ORVANE_GIT} -C ${CPACK_ORVANE_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 315619200)
endif()

# The top folder and everything below it, as the ZIP names them.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${CPACK_TOPLEVEL_DIRECTORY}
     "${CPACK_TEMPORARY_DIRECTORY}/*")
list(SORT files)
string(REPLACE ";" "\n" names "${files}")
file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/zip-names.txt "${names}\n")
execute_process(COMMAND ${ORVANE_TOUCH} -d @${epoch} ${files}
                WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot set the times of the staged files")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE ${package})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ORVANE_ZIP} -X -D -q ${package} -@
                  INPUT_FILE ${CPACK_TOPLEVEL_DIRECTORY}/zip-names.txt
                  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "zip could not make ${package}")
  endif()
endforeach()
