// Helpers shared by the Windows tests: message pumping and screen reading.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace orvane_test {

// Dispatches this thread's messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// The screen pixels of `rect` (screen coordinates) as 0x00RRGGBB, row by row.
std::vector<uint32_t> ReadScreen(const RECT& rect);

// A top-down 32-bit DIB section of width x height; *bits gets its pixels.
HBITMAP CreateTopDownDib(int width, int height, void** bits);

// One screen pixel as 0x00RRGGBB.
uint32_t ReadScreenPixel(int x, int y);

// The window's outer rectangle (GetWindowRect), screen coordinates.
RECT WindowRect(HWND window);

// True while `object` is a live GDI object.
inline bool IsGdiObject(HGDIOBJ object) { return GetObjectType(object) != 0; }

}  // namespace orvane_test
