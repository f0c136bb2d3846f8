// SPDX-License-Identifier: MIT
// A window shown before its first image, as a new user's program does it:
// ShowWindow at 50 x 50 (the controller opened before or after), then a
// 256 x 256 image with per-pixel alpha, through orvane.dll on the emulated
// path. Opened on a shown window, the controller's first image takes a whole
// new copy of the background while the window is on the screen. Every pixel the window shows must be the
// image blended over what lies behind it, wherever that comes from: a window
// of the calling thread (which cannot repaint what the window uncovers while
// the library works inside SetLayeredImage) or of another thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::PatternPixel;
using orvane_test::TestWindow;
using orvane_test::WindowRect;

namespace {

constexpr UINT kTimer = 17;
const RECT kPatternRect = {0, 0, 640, 480};
constexpr uint32_t kPixel = 0x80402010;  // premultiplied, alpha 128

// kPixel over `behind` as the emulated path blends it, constant alpha 255.
uint32_t HalfOver(uint32_t behind)
{
    return orvane_test::EmulatedPixel(kPixel, behind, {true, 0, false, 255});
}

// Paints the pattern into a window of the calling thread.
void PaintPattern(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    std::vector<uint32_t> pixels(static_cast<size_t>(client.right) * client.bottom);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels[static_cast<size_t>(y) * client.right + x] = PatternPixel(x, y, 0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    SetDIBitsToDevice(dc, 0, 0, client.right, client.bottom, 0, 0, 0, client.bottom, pixels.data(), &info,
                      DIB_RGB_COLORS);
    EndPaint(window, &paint);
}

struct Case {
    const char* name;
    bool beneathOnThisThread;  // else a window of another thread
    DWORD style;
    bool updateWindow;         // UpdateWindow right after ShowWindow
    bool openAfterShow;        // the controller opened on the shown window
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FirstImageTest : public ::testing::TestWithParam<Case> {};

TEST_P(FirstImageTest, EverySeeThroughPixelShowsWhatLiesBehind)
{
    const Case& c = GetParam();
    orvane_test::WindowThread others;
    std::unique_ptr<TestWindow> ownBackdrop;
    if (c.beneathOnThisThread) {
        ownBackdrop.reset(new TestWindow(kPatternRect, WS_POPUP | WS_VISIBLE));
        ownBackdrop->SetHook([&](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message == WM_ERASEBKGND) *result = 1;
            else if (message == WM_PAINT) PaintPattern(ownBackdrop->hwnd());
            else return false;
            return true;
        });
        InvalidateRect(ownBackdrop->hwnd(), nullptr, TRUE);
        ASSERT_TRUE(orvane_test::WaitUntilPainted(ownBackdrop->hwnd()));
    } else {
        ASSERT_NE(nullptr, others.AddPattern(kPatternRect, 0));
    }

    TestWindow window(RECT{120, 100, 170, 150}, c.style);
    HTALVOWINDOW controller = nullptr;
    // A move away and back, which window managers take for the window
    // leaving, is what the whole new copy no longer needs.
    bool movedAway = false;
    window.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (message == WM_WINDOWPOSCHANGING && !(pos->flags & SWP_NOMOVE) && (pos->x != 120 || pos->y != 100))
            movedAway = true;
        return UpdateTalvoWindow(controller, message, wParam, lParam, result) != 0;
    });
    const auto open = [&] {
        LayeredBindingSeam binding(OrvaneDll(), "UpdateLayeredWindow");
        ASSERT_TRUE(binding.applied());
        controller = OpenTalvoWindow(window.hwnd(), kTimer);
    };
    if (!c.openAfterShow) open();
    HTALVOBITMAP image = OpenTalvoBitmap(256, 256);
    ASSERT_NE(nullptr, image);
    for (int y = 0; y < 256; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < 256; ++x) row[x] = kPixel;
    }

    ShowWindow(window.hwnd(), SW_SHOW);
    if (c.updateWindow) UpdateWindow(window.hwnd());
    if (c.openAfterShow) open();
    ASSERT_NE(nullptr, controller);
    EXPECT_TRUE(SetLayeredImage(controller, image, TRUE, 0, FALSE, 255));
    EXPECT_FALSE(movedAway) << "the first image moved the window from its place";
    EXPECT_EQ(static_cast<DWORD>(TALVO_PATH_EMULATED), GetTalvoWindowPath(controller));
    orvane_test::PumpMessages(500);

    // The client area: a frame, where there is one, is the system's to draw.
    POINT client = {0, 0};
    ClientToScreen(window.hwnd(), &client);
    RECT inner;
    GetClientRect(window.hwnd(), &inner);
    const RECT read = {client.x, client.y, client.x + inner.right, client.y + inner.bottom};
    EXPECT_EQ((RECT{120, 100, 376, 356}), WindowRect(window.hwnd()));
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(read);
    const int width = read.right - read.left;
    int wrong = 0;
    for (size_t i = 0; i < screen.size(); ++i) {
        const int x = read.left + static_cast<int>(i % width), y = read.top + static_cast<int>(i / width);
        if (screen[i] != HalfOver(PatternPixel(x, y, 0)) && wrong++ == 0)
            ADD_FAILURE() << "screen (" << x << ", " << y << "): expected " << std::hex
                          << HalfOver(PatternPixel(x, y, 0)) << ", got " << screen[i];
    }
    EXPECT_EQ(0, wrong) << "of " << screen.size() << " pixels";

    window.SetHook(nullptr);
    CloseTalvoWindow(&controller);
    CloseTalvoBitmap(&image);
}

INSTANTIATE_TEST_SUITE_P(
    ShownFirst, FirstImageTest,
    ::testing::Values(Case{"PopupOverThisThread", true, WS_POPUP, true, false},
                      Case{"PopupOverThisThreadOpenedWhenShown", true, WS_POPUP, false, true},
                      Case{"FramedOverThisThreadOpenedWhenShown", true, WS_OVERLAPPEDWINDOW, true, true},
                      Case{"PopupOverAnotherThreadOpenedWhenShown", false, WS_POPUP, true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
