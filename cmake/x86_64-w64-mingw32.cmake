# Cross build for 64-bit Windows. Test programs run under Wine in a 64-bit
# prefix (WINEARCH=win64) of their own; `wine` hands them to the 64-bit
# loader of Debian's wine64 package.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVANE_TRIPLE x86_64-w64-mingw32)
set(ORVANE_WINE wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
