// SPDX-License-Identifier: MIT
// The emulated path through orvane.dll where a real desktop differs from a
// quiet one: a program beneath that hangs, a raise of a window already on
// top, a window hidden and shown again while the desktop changed, and a move
// the application itself cancels. Each case is read back from the screen.
// Under the test window lies a pattern window of another thread. The cases
// ask nothing of the window system that a window manager forbids (no
// positions off the screen, no activation), so they run under one too.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "orvane/api/orvane.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::PatternPixel;
using orvane_test::TestWindow;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 57;
const RECT kPatternRect = {0, 0, 640, 480};
constexpr uint32_t kPixel = 0x80402010;  // premultiplied, half alpha

uint32_t Over(uint32_t behind) { return orvane_test::EmulatedPixel(kPixel, behind, {true, 0, false, 255}); }

// Every pixel `kPixel`.
HTALVOBITMAP OpenUniform(int width, int height)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        std::fill(row, row + width, kPixel);
    }
    return image;
}

// Pixels of the window's rectangle that differ from expected(x, y), once
// the screen has had `milliseconds` to settle (0 when it shows it by then).
long WrongPixels(HWND window, const std::function<uint32_t(int, int)>& expected, DWORD milliseconds = 1500)
{
    const RECT r = WindowRect(window);
    const DWORD start = GetTickCount();
    for (;;) {
        orvane_test::PumpMessages(20);
        const std::vector<uint32_t> screen = orvane_test::ReadScreen(r);
        const int width = r.right - r.left;
        long wrong = 0;
        for (size_t i = 0; i < screen.size(); ++i)
            wrong += screen[i] != expected(r.left + static_cast<int>(i % width), r.top + static_cast<int>(i / width));
        if (wrong == 0 || GetTickCount() - start >= milliseconds) return wrong;
    }
}

// Ends the stall of the WindowThread `thread` after four seconds.
DWORD WINAPI UnstallLater(void* thread)
{
    Sleep(4000);
    static_cast<WindowThread*>(thread)->Unstall();
    return 0;
}

class EmulatedDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pattern_ = backdrop_.AddPattern(kPatternRect, 0);
        ASSERT_NE(nullptr, pattern_);
        controller_ = orvane_test::OpenTalvoWindowOnPath(window_.hwnd(), kTimer, true);
        ASSERT_NE(nullptr, controller_);
        ASSERT_EQ(DWORD{TALVO_PATH_EMULATED}, GetTalvoWindowPath(controller_));
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
            if (application_) application_(message, lParam);
            return handled;
        });
        image_ = OpenUniform(100, 80);
        ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
        SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ASSERT_EQ(0, WrongPixels(window_.hwnd(), [](int x, int y) { return Over(PatternPixel(x, y, 0)); }));
    }

    void TearDown() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    WindowThread backdrop_;
    HWND pattern_ = nullptr;
    TestWindow window_{RECT{120, 100, 220, 180}, WS_POPUP};
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
    std::function<void(UINT, LPARAM)> application_;  // after the library, as the application's own handling
};

// A program beneath stops answering while its window there has painting
// pending. The library may wait for it only for a short while: a drag step
// over it stays fast, and the application never freezes with it.
TEST_F(EmulatedDesktopTest, AHungProgramBeneathDoesNotHoldADragStep)
{
    WindowThread hung;
    HWND below = hung.AddPattern(RECT{200, 60, 420, 260}, 2);
    ASSERT_NE(nullptr, below);
    SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    orvane_test::PumpMessages(100);
    hung.Stall();
    InvalidateRect(below, nullptr, FALSE);  // painting pending, never done
    // Should the library wait for it regardless, the test still ends.
    HANDLE watchdog = CreateThread(nullptr, 0, UnstallLater, &hung, 0, nullptr);
    ASSERT_NE(nullptr, watchdog);

    DWORD slowest = 0;
    for (int step = 1; step <= 12; ++step) {
        const DWORD start = GetTickCount();
        MoveWindow(window_.hwnd(), 120 + 16 * step, 100 + 4 * step, 100, 80, TRUE);
        UpdateWindow(window_.hwnd());
        slowest = std::max(slowest, GetTickCount() - start);
    }
    hung.Unstall();
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
    EXPECT_LT(slowest, 400u) << "the slowest drag step, ms";
}

// Raising a window already on top sends WM_WINDOWPOSCHANGING but no
// WM_WINDOWPOSCHANGED. A later real raise above another program's window
// must still bring a new copy of what lies behind.
TEST_F(EmulatedDesktopTest, ARaiseThatChangesNothingLeavesLaterRaisesDetected)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> raise;
        bool topmost;
    };
    const Case cases[] = {
        {"HWND_TOP", [](HWND w) { SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); },
         false},
        {"BringWindowToTop", [](HWND w) { BringWindowToTop(w); }, false},
        {"HWND_TOPMOST",
         [](HWND w) { SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }, true},
    };
    uint32_t colour = 0x00C04080;
    int left = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case at a place of its own: a move that uncovers the whole
        // window renews everything behind it.
        MoveWindow(window_.hwnd(), left, 100, 100, 80, TRUE);
        ASSERT_EQ(0, WrongPixels(window_.hwnd(), [](int x, int y) { return Over(PatternPixel(x, y, 0)); }));
        c.raise(window_.hwnd());
        c.raise(window_.hwnd());  // on top already: changes nothing
        orvane_test::PumpMessages(50);

        // Another program's window comes over ours; then ours is raised.
        WindowThread other;
        const RECT over = {left + 30, 60, left + 140, 150};
        HWND otherWindow = other.AddSolid(over, colour);
        ASSERT_NE(nullptr, otherWindow);
        if (c.topmost)
            SetWindowPos(otherWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        orvane_test::PumpMessages(50);
        c.raise(window_.hwnd());
        const auto behind = [&](int x, int y) {
            return x >= over.left && x < over.right && y >= over.top && y < over.bottom ? colour
                                                                                       : PatternPixel(x, y, 0);
        };
        EXPECT_EQ(0, WrongPixels(window_.hwnd(), [&](int x, int y) { return Over(behind(x, y)); }));
        colour ^= 0x00305010;
        left += 150;
    }
    SetWindowPos(window_.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// While the window is hidden the desktop behind it changes; shown again at
// the same place, it shows the new desktop.
TEST_F(EmulatedDesktopTest, AWindowShownAgainShowsTheDesktopAsItIsNow)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> hide, show;
    };
    const Case cases[] = {
        {"ShowWindow", [](HWND w) { ShowWindow(w, SW_HIDE); }, [](HWND w) { ShowWindow(w, SW_SHOWNA); }},
        {"SetWindowPos",
         [](HWND w) {
             SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
         },
         [](HWND w) {
             SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
         }},
    };
    int phase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide(window_.hwnd());
        orvane_test::PumpMessages(50);
        backdrop_.SetPhase(pattern_, ++phase, true);
        ASSERT_TRUE(orvane_test::WaitUntilScreenShows(WindowRect(window_.hwnd()),
                                                      [&](int x, int y) { return PatternPixel(x, y, phase); }));
        c.show(window_.hwnd());
        EXPECT_EQ(0, WrongPixels(window_.hwnd(), [&](int x, int y) { return Over(PatternPixel(x, y, phase)); }));
    }
}

// The application keeps the window's left edge at 120 or beyond by turning
// such a move into none (as a keep-on-screen rule does while the user drags
// against an edge): no WM_WINDOWPOSCHANGED follows. The window keeps showing
// what lies behind where it stands, then and after the next real move.
TEST_F(EmulatedDesktopTest, AMoveTheApplicationCancelsLeavesTheCopyWhereTheWindowStands)
{
    application_ = [](UINT message, LPARAM lParam) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (message == WM_WINDOWPOSCHANGING && !(pos->flags & SWP_NOMOVE) && pos->x < 120) pos->flags |= SWP_NOMOVE;
    };
    const auto over = [](int x, int y) { return Over(PatternPixel(x, y, 0)); };
    for (int cancelled : {110, 100, 90}) {
        MoveWindow(window_.hwnd(), cancelled, 100, 100, 80, TRUE);
        ASSERT_EQ((RECT{120, 100, 220, 180}), WindowRect(window_.hwnd()));
    }
    InvalidateRect(window_.hwnd(), nullptr, FALSE);
    EXPECT_EQ(0, WrongPixels(window_.hwnd(), over)) << "after the cancelled moves";
    MoveWindow(window_.hwnd(), 150, 110, 100, 80, TRUE);
    ASSERT_EQ((RECT{150, 110, 250, 190}), WindowRect(window_.hwnd()));
    EXPECT_EQ(0, WrongPixels(window_.hwnd(), over)) << "after the next real move";
}

}  // namespace
