// SPDX-License-Identifier: MIT
// Choosing the path through orvane.dll: switching with an image shown (what
// the screen, the style, the region and the timer show after each switch),
// the fall back to the emulated path when the system refuses the layered
// call, and fitToImage. Under the test window lies a pattern window of
// another thread; the compositor runs, so layered windows are composed.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::BackdropPattern;
using orvane_test::FreeGdiHandles;
using orvane_test::ImportHook;
using orvane_test::IsLayered;
using orvane_test::OrvaneDll;
using orvane_test::ScreenShowsImage;
using orvane_test::ShownOptions;
using orvane_test::TestWindow;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 77;

// Whether (x, y) of the window lies inside its region: 1 or 0, or -1 when
// the window has no region.
int InRegion(HWND window, int x, int y)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    const int result = GetWindowRgn(window, region) == ERROR ? -1 : PtInRegion(region, x, y) != 0;
    DeleteObject(region);
    return result;
}

const char* PathName(DWORD path) { return path == TALVO_PATH_LAYERED ? "layered" : "emulated"; }

class PathChoiceTest : public ::testing::Test {
protected:
    PathChoiceTest() : pattern_(backdrop_.AddPattern({0, 0, 640, 480}, 0))
    {
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return Forward(message, wParam, lParam, result);
        });
    }

    ~PathChoiceTest() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        for (HTALVOBITMAP& image : images_) CloseTalvoBitmap(&image);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, pattern_);
        ASSERT_NE(nullptr, window_.hwnd());
    }

    void Open()
    {
        controller_ = OpenTalvoWindow(window_.hwnd(), kTimer);
        ASSERT_NE(nullptr, controller_);
    }

    HTALVOBITMAP Keep(HTALVOBITMAP image)
    {
        images_.push_back(image);
        return image;
    }

    bool Show(HTALVOBITMAP image, const ShownOptions& o)
    {
        return SetLayeredImage(controller_, image, o.perPixelAlpha, o.colourKey, o.useColourKey, o.alpha) != 0;
    }

    ::testing::AssertionResult ScreenShows(HTALVOBITMAP image, const ShownOptions& o)
    {
        return ScreenShowsImage(window_.hwnd(), GetTalvoWindowPath(controller_), image, o, &BackdropPattern);
    }

    // The window procedure's first step, as in an application. The emulated
    // path's refresh moves the window away and back and relies on a window
    // system that has repainted what it uncovered by then; under Wine that
    // takes a moment, which the test waits for while the window is away.
    bool Forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        refreshWait_.After(message, lParam);
        return handled;
    }

    WindowThread backdrop_;
    HWND pattern_;
    TestWindow window_{RECT{120, 100, 184, 124}, WS_POPUP};
    HTALVOWINDOW controller_ = nullptr;
    std::vector<HTALVOBITMAP> images_;
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), &BackdropPattern};
};

struct Option {
    const char* name;
    HTALVOBITMAP (*open)(int width, int height);
    ShownOptions options;
    int clearBand;  // the band that is see-through
};

const Option kOptions[] = {
    {"per-pixel alpha faded to 200", &orvane_test::OpenAlphaBands, {true, 0, false, 200}, 3},
    {"colour key at alpha 100", &orvane_test::OpenKeyedBands, {false, orvane_test::kBandKey, true, 100}, 0},
};

// The middle of band `band` of a 64-column image.
int BandX(int band) { return band * 16 + 8; }

TEST_F(PathChoiceTest, SwitchingWithAnImageShownShowsItAgainOnTheOtherPath)
{
    Open();
    window_.Show();
    for (const Option& option : kOptions) {
        SCOPED_TRACE(option.name);
        HTALVOBITMAP image = Keep(option.open(64, 24));
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
        ASSERT_TRUE(Show(image, option.options));
        ASSERT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
        ASSERT_TRUE(ScreenShows(image, option.options));

        for (DWORD path : {TALVO_PATH_EMULATED, TALVO_PATH_LAYERED, TALVO_PATH_EMULATED, TALVO_PATH_LAYERED}) {
            SCOPED_TRACE(PathName(path));
            const DWORD before = path == TALVO_PATH_LAYERED ? TALVO_PATH_EMULATED : TALVO_PATH_LAYERED;
            EXPECT_EQ(before, GetTalvoWindowPath(controller_));
            ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
            EXPECT_EQ(path, GetTalvoWindowPath(controller_));
            EXPECT_EQ(path == TALVO_PATH_LAYERED, IsLayered(window_.hwnd()));
            if (path == TALVO_PATH_LAYERED) {
                EXPECT_EQ(-1, InRegion(window_.hwnd(), 0, 0)) << "no window region";
            } else {
                EXPECT_EQ(1, InRegion(window_.hwnd(), BandX(1), 5)) << "cut to shape";
                EXPECT_EQ(0, InRegion(window_.hwnd(), BandX(option.clearBand), 5));
            }
            EXPECT_EQ(64, WindowRect(window_.hwnd()).right - WindowRect(window_.hwnd()).left);
            EXPECT_TRUE(ScreenShows(image, option.options));
        }
        // The same path again changes nothing.
        const size_t messages = window_.messages().size();
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
        EXPECT_EQ(messages, window_.messages().size());
    }
}

TEST_F(PathChoiceTest, WithoutAnImageThePreferenceWaitsForTheNextOne)
{
    Open();
    ASSERT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
    EXPECT_TRUE(IsLayered(window_.hwnd()));

    window_.Show();
    HTALVOBITMAP image = Keep(orvane_test::OpenAlphaBands(64, 24));
    ASSERT_TRUE(Show(image, kOptions[0].options));
    EXPECT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
    EXPECT_FALSE(IsLayered(window_.hwnd()));
    EXPECT_TRUE(ScreenShows(image, kOptions[0].options));
}

TEST_F(PathChoiceTest, SwitchingToLayeredCancelsAPendingRefresh)
{
    Open();
    window_.Show();
    HTALVOBITMAP image = Keep(orvane_test::OpenKeyedBands(64, 24));
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    ASSERT_TRUE(Show(image, kOptions[1].options));
    // Raised over a window that covered part of it, then put below it again:
    // a new place among the windows over it, which sets the emulated path's
    // refresh timer (the raise in place needs none).
    HWND other = backdrop_.AddSolid({150, 90, 260, 200}, 0x00C03070);
    ASSERT_NE(nullptr, other);
    SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    window_.ClearMessages();
    SetWindowPos(window_.hwnd(), other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The timer fires within about 10 ms; a loaded machine may take longer.
    for (int i = 0; i < 100 && window_.Count(WM_TIMER, kTimer) == 0; ++i) orvane_test::PumpMessages(20);
    ASSERT_LE(1, window_.Count(WM_TIMER, kTimer)) << "the refresh this test cancels below";

    SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(window_.hwnd(), other, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
    window_.ClearMessages();
    orvane_test::PumpMessages(100);
    EXPECT_EQ(0, window_.Count(WM_TIMER, kTimer));
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
}

TEST_F(PathChoiceTest, AThousandSwitchesLeaveNoGdiObjectBehind)
{
    Open();
    refreshWait_.enabled = false;  // the screen is not read here
    HTALVOBITMAP image = Keep(orvane_test::OpenAlphaBands(64, 24));
    ASSERT_TRUE(Show(image, kOptions[0].options));
    // Once each way first: the system keeps some things per window.
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
    orvane_test::PumpMessages(50);
    const int free = FreeGdiHandles();

    for (int i = 0; i < 1000; ++i) {
        const DWORD path = i % 2 ? TALVO_PATH_LAYERED : TALVO_PATH_EMULATED;
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path)) << i;
        ASSERT_EQ(path, GetTalvoWindowPath(controller_)) << i;
    }
    orvane_test::PumpMessages(50);
    EXPECT_EQ(free, FreeGdiHandles());
    refreshWait_.enabled = true;
    window_.Show();
    EXPECT_TRUE(ScreenShows(image, kOptions[0].options));
}

// The system's layered calls as refused by a remote session or a driver:
// FALSE with a code of its own.
int refusals = 0;

BOOL WINAPI RefuseUpdateLayeredWindow(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD)
{
    ++refusals;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI RefuseSetLayeredWindowAttributes(HWND, COLORREF, BYTE, DWORD)
{
    ++refusals;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

const char* refusedName = nullptr;

// orvane.dll binds the layered functions through its GetProcAddress import.
FARPROC WINAPI BindRefusing(HMODULE module, LPCSTR name)
{
    if (reinterpret_cast<uintptr_t>(name) > 0xFFFF && std::strcmp(name, refusedName) == 0)
        return std::strcmp(name, "UpdateLayeredWindow") == 0
                   ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RefuseUpdateLayeredWindow))
                   : reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RefuseSetLayeredWindowAttributes));
    return GetProcAddress(module, name);
}

TEST_F(PathChoiceTest, ARefusedLayeredCallMovesTheWindowToTheEmulatedPathOnce)
{
    const struct {
        const char* refused;
        const Option& option;
    } cases[] = {
        {"UpdateLayeredWindow", kOptions[0]},
        {"SetLayeredWindowAttributes", kOptions[1]},
    };
    window_.Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        HTALVOBITMAP image = Keep(c.option.open(64, 24));
        // Once through the emulated path first, for what the system keeps per window.
        Open();
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
        ASSERT_TRUE(Show(image, c.option.options));
        CloseTalvoWindow(&controller_);
        orvane_test::PumpMessages(50);
        const int free = FreeGdiHandles();

        refusedName = c.refused;
        refusals = 0;
        {
            ImportHook<decltype(GetProcAddress)> patch(OrvaneDll(), "KERNEL32.dll", "GetProcAddress",
                                                       &BindRefusing);
            ASSERT_TRUE(patch.applied());
            Open();
        }
        ASSERT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
        ASSERT_TRUE(Show(image, c.option.options));
        EXPECT_EQ(1, refusals);
        EXPECT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
        EXPECT_FALSE(IsLayered(window_.hwnd()));
        EXPECT_EQ(0, InRegion(window_.hwnd(), BandX(c.option.clearBand), 5));
        EXPECT_TRUE(ScreenShows(image, c.option.options));

        // It stays there: the next image goes straight to the emulated path.
        ASSERT_TRUE(Show(image, c.option.options));
        EXPECT_EQ(1, refusals);
        // Asked for the layered path again, it tries once more.
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
        EXPECT_EQ(2, refusals);
        EXPECT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
        EXPECT_TRUE(ScreenShows(image, c.option.options));

        CloseTalvoWindow(&controller_);
        orvane_test::PumpMessages(50);
        EXPECT_EQ(free, FreeGdiHandles());
    }
}

TEST_F(PathChoiceTest, WithoutFitToImageTheWindowKeepsItsSize)
{
    MoveWindow(window_.hwnd(), 120, 100, 200, 50, TRUE);
    window_.Show();
    for (DWORD path : {TALVO_PATH_LAYERED, TALVO_PATH_EMULATED}) {
        for (const Option& option : kOptions) {
            SCOPED_TRACE(::testing::Message() << PathName(path) << ", " << option.name);
            Open();
            ASSERT_TRUE(SetTalvoWindowFitToImage(controller_, 0x100));  // low byte 0: false
            ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
            // At least the window's size: the system composes a layered
            // window only from pixels that cover it.
            HTALVOBITMAP image = Keep(option.open(256, 64));
            ASSERT_TRUE(Show(image, option.options));
            EXPECT_EQ(path, GetTalvoWindowPath(controller_));
            const RECT r = WindowRect(window_.hwnd());
            EXPECT_EQ(200, r.right - r.left);
            EXPECT_EQ(50, r.bottom - r.top);
            EXPECT_TRUE(ScreenShows(image, option.options));
            CloseTalvoWindow(&controller_);
        }
    }
}

}  // namespace
