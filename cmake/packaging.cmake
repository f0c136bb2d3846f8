# What a Windows developer picks up: version resources in both binaries, the
# install tree (bin/, lib/, include/, package configuration for CMake and
# pkg-config, docs) and a versioned ZIP of it, orvane-<version>-win32.zip or
# -win64.zip after the target. Included by the top-level CMakeLists.txt for
# the target builds only.
include(CMakePackageConfigHelpers)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ORVANE_PACKAGE_ARCH win32)
  set(ORVANE_PACKAGE_PLATFORM "32-bit Windows (i686)")
else()
  set(ORVANE_PACKAGE_ARCH win64)
  set(ORVANE_PACKAGE_PLATFORM "64-bit Windows (x86_64)")
endif()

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
# Both import libraries: liborvane.dll.a (GNU) and orvane.lib (Microsoft).
install(TARGETS orvane RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES $<TARGET_LINKER_FILE_DIR:orvane>/orvane.lib DESTINATION lib)
install(FILES ${PROJECT_SOURCE_DIR}/orvane/api/orvane.h DESTINATION include)
# This architecture's export list, for toolchains that make their own import library.
install(FILES ${ORVANE_DEF} DESTINATION lib RENAME orvane.def)

if(TARGET keldra)
  orvane_version_resource(keldra "keldra, the orvane demo" VFT_APP)
  install(TARGETS keldra RUNTIME DESTINATION bin)
endif()

# find_package(orvane CONFIG): the imported target orvane::orvane.
configure_package_config_file(${ORVANE_PACKAGING_DIR}/orvane-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
  INSTALL_DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})
# 0.x: a new minor version may change the interface. The architecture is
# checked by orvane-config-version.cmake around it, which says which one the
# tree holds when it refuses.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/orvane-version-number.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
configure_file(${ORVANE_PACKAGING_DIR}/orvane-config-version.cmake.in
  ${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/orvane-config.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-config-version.cmake
              ${PROJECT_BINARY_DIR}/package/orvane-version-number.cmake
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
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Free-form, see-through top-level windows for ${ORVANE_PACKAGE_PLATFORM}")
set(CPACK_PACKAGE_FILE_NAME orvane-${PROJECT_VERSION}-${ORVANE_PACKAGE_ARCH})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The ZIP carries stripped binaries; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/dist)
include(CPack)
