# What a Windows developer picks up: version resources in both binaries, the
# install tree (bin/, lib/, include/, package configuration for CMake and
# pkg-config, docs) and a versioned ZIP of it. Included by the top-level
# CMakeLists.txt for the target build only.
include(CMakePackageConfigHelpers)

set(ORVANE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(ORVANE_CMAKE_INSTALL_DIR lib/cmake/orvane)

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
install(TARGETS orvane RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/orvane/api/orvane.h DESTINATION include)
# For toolchains that make their own import library from it.
install(FILES ${PROJECT_SOURCE_DIR}/orvane/api/orvane.def DESTINATION lib)

if(TARGET keldra)
  orvane_version_resource(keldra "keldra, the orvane demo" VFT_APP)
  install(TARGETS keldra RUNTIME DESTINATION bin)
endif()

# find_package(orvane CONFIG): the imported target orvane::orvane.
configure_package_config_file(${ORVANE_PACKAGING_DIR}/orvane-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
  INSTALL_DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake
        DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})

configure_file(${ORVANE_PACKAGING_DIR}/orvane.pc.in ${PROJECT_BINARY_DIR}/package/orvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane.pc DESTINATION lib/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION share/doc/orvane)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/orvane/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Free-form, see-through top-level windows for 32-bit Windows")
set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The ZIP carries stripped binaries; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
include(CPack)
