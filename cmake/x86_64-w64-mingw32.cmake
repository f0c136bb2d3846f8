# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows. Test programs run under Wine in a 64-bit
# prefix (WINEARCH=win64) of their own, started by the 64-bit loader of
# Debian's wine64 package directly (through `wine` a 64-bit program is first
# handed to the 32-bit loader, which passes it on).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVANE_TRIPLE x86_64-w64-mingw32)
if(EXISTS /usr/lib/wine/wine64)
  set(ORVANE_WINE /usr/lib/wine/wine64)
else()
  set(ORVANE_WINE wine)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
