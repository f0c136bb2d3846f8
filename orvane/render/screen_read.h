// SPDX-License-Identifier: MIT
// Reading the screen. Under Wine one read of a large part of the screen
// costs about twice what the same pixels cost read in bands of a quarter
// megabyte (1024 x 768: 7-10 ms against 3-4 ms), so every read goes in bands.
#pragma once

#include <windows.h>

#include "orvane/image/layered_image.h"
#include "orvane/image/rect.h"

namespace orvane {

// Copies the screen rectangle `area` from `screen` (a DC of the desktop
// window) to (x, y) of `target`.
void ReadScreen(HDC target, int x, int y, HDC screen, const Rect& area);

// Copies the screen rectangle `area` into `into` (32 bits; kept when it has
// that size already, made anew otherwise); `into` is left empty when `area`
// is empty or the copy cannot be made.
void CopyScreen(const Rect& area, LayeredImage& into);

}  // namespace orvane
