# SPDX-License-Identifier: MIT
# Cross build for 32-bit Windows. Test programs run under Wine in a 32-bit
# prefix (WINEARCH=win32) of their own.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ORVANE_TRIPLE i686-w64-mingw32)
set(ORVANE_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
