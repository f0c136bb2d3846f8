// SPDX-License-Identifier: MIT
// Both paths through orvane.dll where ordinary applications differ from the
// plain case: an image set while the window is minimised, an image the
// system gave no DIB section, a window destroyed before the image is set, and
// a framed window shown without fitting. Opaque images only, so that the
// layered path's pixels show without a compositor.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::ImportHook;
using orvane_test::OrvaneDll;
using orvane_test::TestWindow;
using orvane_test::WindowRect;

namespace {

constexpr UINT kTimer = 66;

const char* PathName(bool emulated) { return emulated ? "emulated" : "layered"; }

// Opaque, every pixel of a row different, rows different.
uint32_t ImagePixel(int x, int y) { return 0xFF000000u | (x * 5 & 0xFF) << 16 | (y * 3 & 0xFF) << 8 | ((x ^ y) & 0xFF); }

void Fill(HTALVOBITMAP image)
{
    for (int y = 0; y < GetLayeredImageHeight(image); ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < GetLayeredImageWidth(image); ++x) row[x] = ImagePixel(x, y);
    }
}

HTALVOBITMAP OpenFilled(int width, int height)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    if (image) Fill(image);
    return image;
}

// A window of the test with a controller that receives all its messages.
struct Shown {
    Shown(const RECT& rect, DWORD style, bool emulated) : window(rect, style)
    {
        controller = orvane_test::OpenTalvoWindowOnPath(window.hwnd(), kTimer, emulated);
        window.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller, message, wParam, lParam, result) != 0;
        });
    }
    ~Shown()
    {
        window.SetHook(nullptr);
        CloseTalvoWindow(&controller);
    }

    TestWindow window;
    HTALVOWINDOW controller = nullptr;
};

// Whether every screen pixel of `area` (screen coordinates) shows the image
// pixel at (x - left, y - top), within a second and a half.
::testing::AssertionResult ShowsImageFrom(const RECT& area, int left, int top)
{
    const auto expected = [&](int x, int y) { return ImagePixel(x - left, y - top) & 0x00FFFFFF; };
    // The windows are this thread's: it paints them while it pumps.
    for (int i = 0; i < 75; ++i) {
        orvane_test::PumpMessages(20);
        if (orvane_test::WaitUntilScreenShows(area, expected, 0)) return ::testing::AssertionSuccess();
    }
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(area);
    const int width = area.right - area.left;
    long wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < screen.size(); ++i)
        if (screen[i] != expected(area.left + static_cast<int>(i % width), area.top + static_cast<int>(i / width)))
            if (wrong++ == 0) first = i;
    const int x = area.left + static_cast<int>(first % width), y = area.top + static_cast<int>(first / width);
    return ::testing::AssertionFailure() << wrong << " of " << screen.size() << " pixels wrong; first at screen ("
                                         << x << ", " << y << "): expected " << std::hex << expected(x, y) << ", got "
                                         << screen[first];
}

RECT ClientOnScreen(HWND window)
{
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

// An image given while the window is minimised is the window's size once it
// is restored, and on the emulated path so is the window's shape.
TEST(WindowFaults, AnImageSetWhileMinimisedIsFittedAtTheRestore)
{
    struct Options {
        const char* name;
        BOOL perPixelAlpha;
        BOOL useColourKey;
    };
    for (bool emulated : {false, true})
        for (const Options& o : {Options{"per-pixel alpha", TRUE, FALSE}, Options{"colour key", FALSE, TRUE}}) {
            SCOPED_TRACE(::testing::Message() << PathName(emulated) << ", " << o.name);
            Shown shown(RECT{100, 100, 200, 200}, WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX, emulated);
            ASSERT_NE(nullptr, shown.controller);
            HTALVOBITMAP first = OpenFilled(100, 100), second = OpenFilled(160, 120);
            ASSERT_TRUE(SetLayeredImage(shown.controller, first, o.perPixelAlpha, 0x00FF00FF, o.useColourKey, 255));
            ShowWindow(shown.window.hwnd(), SW_MINIMIZE);
            orvane_test::PumpMessages(50);
            ASSERT_TRUE(IsIconic(shown.window.hwnd()));
            ASSERT_TRUE(SetLayeredImage(shown.controller, second, o.perPixelAlpha, 0x00FF00FF, o.useColourKey, 255));
            ShowWindow(shown.window.hwnd(), SW_RESTORE);
            orvane_test::PumpMessages(50);
            ASSERT_FALSE(IsIconic(shown.window.hwnd()));
            EXPECT_EQ((RECT{100, 100, 260, 220}), WindowRect(shown.window.hwnd()));
            EXPECT_TRUE(ShowsImageFrom(RECT{100, 100, 260, 220}, 100, 100));
            if (emulated) {
                HRGN region = CreateRectRgn(0, 0, 0, 0);
                ASSERT_NE(ERROR, GetWindowRgn(shown.window.hwnd(), region));
                RECT box;
                GetRgnBox(region, &box);
                DeleteObject(region);
                EXPECT_EQ((RECT{0, 0, 160, 120}), box);
            }
            CloseTalvoWindow(&shown.controller);
            CloseTalvoBitmap(&first);
            CloseTalvoBitmap(&second);
        }
}

// orvane.dll's CreateDIBSection refusing every call while this lives.
class NoDibSections : public orvane_test::ActiveSeam<NoDibSections> {
public:
    bool applied() const { return hook_.applied(); }

private:
    static HBITMAP WINAPI Refuse(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD) { return nullptr; }
    ImportHook<decltype(CreateDIBSection)> hook_{OrvaneDll(), "GDI32.dll", "CreateDIBSection", &Refuse};
};

// An image the system gave no DIB section keeps working pixels: where the
// library shows it from its own painting, the screen shows those pixels.
TEST(WindowFaults, AnImageWithoutADibSectionShowsItsPixels)
{
    struct Options {
        const char* name;
        bool emulated;
        BOOL useColourKey;
    };
    const Options cases[] = {
        {"layered, colour key", false, TRUE},
        {"layered, constant alpha 255", false, FALSE},
        {"emulated, opaque", true, FALSE},
        {"emulated, colour key", true, TRUE},
    };
    orvane_test::WindowThread backdrop;
    ASSERT_NE(nullptr, backdrop.AddSolid(RECT{0, 0, 640, 480}, 0x00336699));
    for (const Options& o : cases) {
        SCOPED_TRACE(o.name);
        HTALVOBITMAP image;
        {
            NoDibSections refusing;
            ASSERT_TRUE(refusing.applied());
            image = OpenFilled(100, 90);
        }
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(nullptr, GetLayeredImageBitmapHandle(image));
        ASSERT_NE(nullptr, GetLayeredImageScanLine(image, 0));
        Shown shown(RECT{150, 120, 250, 210}, WS_POPUP, o.emulated);
        ASSERT_NE(nullptr, shown.controller);
        ASSERT_TRUE(SetLayeredImage(shown.controller, image, FALSE, 0x00FF00FF, o.useColourKey, 255));
        SetWindowPos(shown.window.hwnd(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        EXPECT_TRUE(ShowsImageFrom(RECT{150, 120, 250, 210}, 150, 120));
        CloseTalvoWindow(&shown.controller);
        CloseTalvoBitmap(&image);
    }
}

// A controller whose window is gone refuses every image, with or without
// taking the window's messages itself.
TEST(WindowFaults, SetLayeredImageOnADestroyedWindowFails)
{
    HTALVOBITMAP image = OpenFilled(40, 30);
    for (bool emulated : {false, true})
        for (DWORD flags : {DWORD{0}, DWORD{TALVO_OPEN_SUBCLASS}}) {
            SCOPED_TRACE(::testing::Message() << PathName(emulated) << (flags ? ", subclassing" : ", forwarding"));
            HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 10, 10, 40, 30, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(nullptr, window);
            HTALVOWINDOW controller;
            {
                std::unique_ptr<orvane_test::LayeredBindingSeam> binding;
                if (emulated)
                    binding = std::make_unique<orvane_test::LayeredBindingSeam>(OrvaneDll(), "UpdateLayeredWindow");
                controller = OpenTalvoWindowEx(window, kTimer, flags);
            }
            ASSERT_NE(nullptr, controller);
            const DWORD path = GetTalvoWindowPath(controller);
            DestroyWindow(window);
            SetLastError(0);
            EXPECT_FALSE(SetLayeredImage(controller, image, TRUE, 0, FALSE, 255));
            EXPECT_EQ(DWORD{ERROR_INVALID_WINDOW_HANDLE}, GetLastError());
            if (!flags) {
                EXPECT_EQ(path, GetTalvoWindowPath(controller)) << "the path stays";
            }
            CloseTalvoWindow(&controller);
        }
    CloseTalvoBitmap(&image);
}

// Without fitting, both paths show the image from the window rectangle's
// top-left corner, also on a framed window: client pixel (x, y) shows image
// pixel (x + frame left, y + frame top).
TEST(WindowFaults, WithoutFittingBothPathsPlaceTheImageAtTheWindowCorner)
{
    struct Options {
        const char* name;
        BOOL perPixelAlpha;
        BOOL useColourKey;
    };
    for (bool emulated : {false, true})
        for (const Options& o : {Options{"constant alpha 255", FALSE, FALSE}, Options{"colour key", FALSE, TRUE},
                                 Options{"per-pixel alpha", TRUE, FALSE}}) {
            SCOPED_TRACE(::testing::Message() << PathName(emulated) << ", " << o.name);
            Shown shown(RECT{200, 150, 400, 330}, WS_OVERLAPPEDWINDOW, emulated);
            ASSERT_NE(nullptr, shown.controller);
            ASSERT_TRUE(SetTalvoWindowFitToImage(shown.controller, FALSE));
            HTALVOBITMAP image = OpenFilled(240, 220);
            ASSERT_TRUE(SetLayeredImage(shown.controller, image, o.perPixelAlpha, 0x00FF00FF, o.useColourKey, 255));
            SetWindowPos(shown.window.hwnd(), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            ASSERT_EQ((RECT{200, 150, 400, 330}), WindowRect(shown.window.hwnd()));
            const RECT client = ClientOnScreen(shown.window.hwnd());
            ASSERT_GT(client.left, 200);
            ASSERT_GT(client.top, 150);
            EXPECT_TRUE(ShowsImageFrom(client, 200, 150));
            CloseTalvoWindow(&shown.controller);
            CloseTalvoBitmap(&image);
        }
}

}  // namespace
