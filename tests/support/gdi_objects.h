// SPDX-License-Identifier: MIT
// GDI objects as the tests make and check them.
#pragma once

#include <windows.h>

namespace orvane_test {

// A top-down 32-bit DIB section of width x height; *bits gets its pixels.
HBITMAP CreateTopDownDib(int width, int height, void** bits);

// True while `object` is a live GDI object.
inline bool IsGdiObject(HGDIOBJ object) { return GetObjectType(object) != 0; }

}  // namespace orvane_test
