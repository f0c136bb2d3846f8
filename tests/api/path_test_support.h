// SPDX-License-Identifier: MIT
// What a window shown by orvane must look like on the screen, on either path,
// and a count of the GDI objects a test leaves behind. Shared by the tests of
// the path choice and of the subclassing controller.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/shown_pixels.h"

namespace orvane_test {

// What the screen shows at (x, y) without the test window, 0x00RRGGBB.
using Behind = std::function<uint32_t(int x, int y)>;

// Waits until the screen over the window's rectangle and a margin around it
// shows `image` at the window's top-left corner composed over `behind`:
// exactly by the library's own blend on TALVO_PATH_EMULATED, within 3 per
// channel of a plain blend on TALVO_PATH_LAYERED (the system rounds its own
// way). Window pixels beyond the image are not checked.
::testing::AssertionResult ScreenShowsImage(HWND window, DWORD path, HTALVOBITMAP image, const ShownOptions& options,
                                            const Behind& behind);

// What a WindowThread's backdrop of phase 0 shows at (x, y): what lies
// behind the test window in the tests that use these helpers.
uint32_t BackdropPattern(int x, int y);

// Whether the window carries WS_EX_LAYERED, the layered path's style.
bool IsLayered(HWND window);

// GDI objects the process can still create: a fall in it between two quiet
// moments is a leak. (GetGuiResources is a stub under Wine.)
int FreeGdiHandles();

// Four bands of width / 4 columns each, `height` rows. Alpha bands:
// premultiplied, opaque, half, quarter and fully transparent, each with its
// own colour. Keyed bands: white (the key below), two colours and black.
HTALVOBITMAP OpenAlphaBands(int width, int height);
HTALVOBITMAP OpenKeyedBands(int width, int height);
constexpr COLORREF kBandKey = 0x00FFFFFF;

// Blocks orvane.dll takes from the C heap (its malloc, calloc and realloc
// imports) while this lives and has not given back (free): a count above 0
// once everything is closed is a leak. One at a time.
class DllHeap : public ActiveSeam<DllHeap> {
public:
    DllHeap();
    bool applied() const { return malloc_.applied() && calloc_.applied() && realloc_.applied() && free_.applied(); }
    long live() const { return static_cast<long>(blocks_.size()); }

private:
    static void* __cdecl Malloc(size_t size);
    static void* __cdecl Calloc(size_t count, size_t size);
    static void* __cdecl Realloc(void* block, size_t size);
    static void __cdecl Free(void* block);

    std::set<void*> blocks_;
    ImportHook<void*(size_t)> malloc_;
    ImportHook<void*(size_t, size_t)> calloc_;
    ImportHook<void*(void*, size_t)> realloc_;
    ImportHook<void(void*)> free_;
};

}  // namespace orvane_test
