# SPDX-License-Identifier: MIT
# What a Windows developer picks up: the version resources, the install tree
# (bin/, lib/, include/, package configuration for CMake and pkg-config, the
# licence and the user documentation) and a versioned ZIP of it,
# orvane-<version>-win32.zip or -win64.zip after the target. Included by the
# top-level CMakeLists.txt for the target builds only.
#
# The ZIP is the same byte for byte from any build folder of one commit: no
# file holds a build path (debug info maps the folders to relative names, the
# import libraries are made in their own folder), the PE headers carry no link
# time, and every entry of the ZIP one fixed time (package_zip.cmake).
include(CMakePackageConfigHelpers)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ORVANE_PACKAGE_ARCH win32)
  set(ORVANE_PACKAGE_PROCESSOR i686)
  set(ORVANE_PACKAGE_PLATFORM "32-bit Windows (i686)")
else()
  set(ORVANE_PACKAGE_ARCH win64)
  set(ORVANE_PACKAGE_PROCESSOR x86_64)
  set(ORVANE_PACKAGE_PLATFORM "64-bit Windows (x86_64)")
endif()

set(ORVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVANE_CMAKE_INSTALL_DIR lib/cmake/orvane)
set(ORVANE_DOC_DIR share/doc/orvane)

# The version is raised in project() alone; the header must say the same.
file(STRINGS ${PROJECT_SOURCE_DIR}/orvane/api/orvane.h header_version
     REGEX "^#define ORVANE_VERSION_(MAJOR|MINOR|PATCH) ")
string(REGEX REPLACE "#define ORVANE_VERSION_[A-Z]+ ([0-9]+)" "\\1" header_version "${header_version}")
string(REPLACE ";" "." header_version "${header_version}")
if(NOT header_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "orvane/api/orvane.h says version ${header_version}, project() says "
          "${PROJECT_VERSION}: set ORVANE_VERSION_MAJOR/MINOR/PATCH to the project version")
endif()

# orvane_version_resource(target description file-type)
# One template for every binary; file and product version are PROJECT_VERSION.
function(orvane_version_resource target description file_type)
  get_target_property(prefix ${target} PREFIX)
  get_target_property(suffix ${target} SUFFIX)
  if(NOT prefix)
    set(prefix "")
  endif()
  if(NOT suffix)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
    else()
      set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
  endif()
  set(ORVANE_RC_DESCRIPTION "${description}")
  set(ORVANE_RC_FILE_TYPE ${file_type})
  set(ORVANE_RC_INTERNAL_NAME ${target})
  set(ORVANE_RC_ORIGINAL_FILENAME ${prefix}${target}${suffix})
  set(rc ${PROJECT_BINARY_DIR}/version/${target}_version.rc)
  configure_file(${ORVANE_PACKAGING_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

orvane_version_resource(orvane "orvane free-form see-through window library" VFT_DLL)
if(TARGET keldra)
  orvane_version_resource(keldra "keldra, the orvane demo" VFT_APP)
endif()

# Debug information for the shipped DLL, with the source and build folders
# mapped to relative names (orvane/api/..., and the build folder to ".",
# also where it is the compiler's working folder itself, as under Ninja), and
# PE headers without the link time.
foreach(library orvane_portable orvane_windows)
  target_compile_options(${library} PRIVATE -g
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
endforeach()
target_link_options(orvane PRIVATE -Wl,--no-insert-timestamp)

# The shipped DLL: stripped, with its debug information beside it in
# orvane.dll.debug, found by debuggers through the DLL's .gnu_debuglink.
# Made in package/ from the build's DLL, which keeps everything for the tests.
# objcopy writes a new PE time unless SOURCE_DATE_EPOCH names one; 0 is what
# the linker leaves without a time.
set(ORVANE_SHIPPED_DIR ${PROJECT_BINARY_DIR}/package/bin)
file(MAKE_DIRECTORY ${ORVANE_SHIPPED_DIR})
add_custom_command(OUTPUT ${ORVANE_SHIPPED_DIR}/orvane.dll ${ORVANE_SHIPPED_DIR}/orvane.dll.debug
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:orvane> orvane.dll.debug
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
          ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=orvane.dll.debug
          $<TARGET_FILE:orvane> orvane.dll
  DEPENDS orvane
  WORKING_DIRECTORY ${ORVANE_SHIPPED_DIR}
  COMMENT "Splitting orvane.dll into the shipped DLL and orvane.dll.debug"
  VERBATIM)
add_custom_target(orvane_shipped ALL
  DEPENDS ${ORVANE_SHIPPED_DIR}/orvane.dll ${ORVANE_SHIPPED_DIR}/orvane.dll.debug)

install(FILES ${ORVANE_SHIPPED_DIR}/orvane.dll ${ORVANE_SHIPPED_DIR}/orvane.dll.debug DESTINATION bin)
# Both import libraries: liborvane.dll.a (GNU) and orvane.lib (Microsoft).
install(TARGETS orvane ARCHIVE DESTINATION lib)
install(FILES $<TARGET_LINKER_FILE_DIR:orvane>/orvane.lib DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/orvane/api/orvane.h DESTINATION include)
# This architecture's export list, for toolchains that make their own import library.
install(FILES ${ORVANE_DEF} DESTINATION lib RENAME orvane.def)

# find_package(orvane CONFIG): the imported target orvane::orvane.
configure_package_config_file(${ORVANE_PACKAGING_DIR}/orvane-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
  INSTALL_DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})
# 0.x: a new minor version may change the interface. The processor is
# checked by orvane-config-version.cmake around it, which names both the
# tree's and the build's when it refuses.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/orvane-version-number.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
configure_file(${ORVANE_PACKAGING_DIR}/orvane-config-version.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake @ONLY)
configure_file(${ORVANE_PACKAGING_DIR}/orvane-arch.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-arch.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-version-number.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-arch.cmake
        DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})

configure_file(${ORVANE_PACKAGING_DIR}/orvane.pc.in ${PROJECT_BINARY_DIR}/package/orvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane.pc DESTINATION lib/pkgconfig)

# For the user of the library: licence, notices, changes and the API; the
# developer's pages and the build scripts stay in the repository.
configure_file(${ORVANE_PACKAGING_DIR}/package-readme.md.in ${PROJECT_BINARY_DIR}/package/README.md @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES.txt
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/package/README.md
        DESTINATION ${ORVANE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/paths.md
              ${PROJECT_SOURCE_DIR}/docs/keldra.png ${PROJECT_SOURCE_DIR}/docs/layered.png
              ${PROJECT_SOURCE_DIR}/docs/emulated.png
        DESTINATION ${ORVANE_DOC_DIR}/docs)

# CPack stages the tree and makes the ZIP; package_zip.cmake makes it again
# reproducibly.
find_package(Git QUIET)
set(CPACK_ORVANE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_ORVANE_GIT "${GIT_EXECUTABLE}")
set(CPACK_POST_BUILD_SCRIPTS ${ORVANE_PACKAGING_DIR}/package_zip.cmake)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Free-form, see-through top-level windows for ${ORVANE_PACKAGE_PLATFORM}")
set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-${ORVANE_PACKAGE_ARCH})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The DLL is stripped already (above); orvane.dll.debug must keep what it holds.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
include(CPack)
