// SPDX-License-Identifier: MIT
// The path a controller takes unless the application chooses, through
// orvane.dll on the real screen: emulated where the X server shows a layered
// window's per-pixel alpha opaque (no compositing manager), layered where a
// compositing manager composes it; and the application's own choice, which
// holds on either screen. The program runs twice: without a compositor
// (filter WithoutCompositor.*) and with one (UnderCompositor.*, label
// compositor). Under the test window lies a pattern window of another thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::BackdropPattern;
using orvane_test::IsLayered;
using orvane_test::OpenAlphaBands;
using orvane_test::ScreenShowsImage;
using orvane_test::ShownOptions;
using orvane_test::TestWindow;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 78;
const ShownOptions kPerPixel = {true, 0, false, 255};

// How each controller of a case is opened.
struct Opening {
    const char* name;
    std::function<HTALVOWINDOW(HWND)> open;
};

const Opening kDefaultOpenings[] = {
    {"OpenTalvoWindow", [](HWND w) { return OpenTalvoWindow(w, kTimer); }},
    {"OpenTalvoWindowEx without a path", [](HWND w) { return OpenTalvoWindowEx(w, kTimer, 0); }},
    {"OpenTalvoWindowEx subclassing", [](HWND w) { return OpenTalvoWindowEx(w, kTimer, TALVO_OPEN_SUBCLASS); }},
};

class PathDefaultTest : public ::testing::Test {
protected:
    PathDefaultTest() : pattern_(backdrop_.AddPattern({0, 0, 480, 360}, 0))
    {
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
            refreshWait_.After(message, lParam);
            return handled;
        });
    }

    ~PathDefaultTest() override
    {
        Close();
        window_.SetHook(nullptr);
        CloseTalvoBitmap(&image_);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, pattern_);
        ASSERT_NE(nullptr, window_.hwnd());
        ASSERT_NE(nullptr, image_);
        window_.Show();
    }

    void Close()
    {
        CloseTalvoWindow(&controller_);
        orvane_test::PumpMessages(20);
    }

    // Opens, shows the bands with per-pixel alpha, and checks the path that
    // serves, the window's style and the screen.
    void OpenAndShow(const std::function<HTALVOWINDOW(HWND)>& open, DWORD path)
    {
        controller_ = open(window_.hwnd());
        ASSERT_NE(nullptr, controller_);
        ASSERT_TRUE(SetLayeredImage(controller_, image_, kPerPixel.perPixelAlpha, kPerPixel.colourKey,
                                    kPerPixel.useColourKey, kPerPixel.alpha));
        EXPECT_EQ(path, GetTalvoWindowPath(controller_));
        EXPECT_EQ(path == TALVO_PATH_LAYERED, IsLayered(window_.hwnd()));
        EXPECT_TRUE(ScreenShowsImage(window_.hwnd(), path, image_, kPerPixel, &BackdropPattern));
    }

    // Whether the screen shows every pixel of the bands that has alpha in
    // its own premultiplied colour, opaque, and the pattern where alpha is 0.
    bool ScreenShowsBandsOpaque()
    {
        const RECT w = WindowRect(window_.hwnd());
        return orvane_test::WaitUntilScreenShows(w, [this, w](int x, int y) {
            uint32_t pixel;
            std::memcpy(&pixel, static_cast<const uint8_t*>(GetLayeredImageScanLine(image_, y - w.top)) + 4 * (x - w.left),
                        4);
            return (pixel >> 24) != 0 ? pixel & 0x00FFFFFFu : BackdropPattern(x, y);
        });
    }

    WindowThread backdrop_;
    HWND pattern_;
    TestWindow window_{RECT{140, 110, 204, 134}, WS_POPUP};
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = OpenAlphaBands(64, 24);
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), &BackdropPattern};
};

using WithoutCompositor = PathDefaultTest;
using UnderCompositor = PathDefaultTest;

TEST_F(WithoutCompositor, TheLibraryEmulatesAndShowsTheBlendExactly)
{
    for (const Opening& opening : kDefaultOpenings) {
        SCOPED_TRACE(opening.name);
        OpenAndShow(opening.open, TALVO_PATH_EMULATED);
        Close();
    }
}

// Why the default is emulated here: the layered window, which the
// application may still choose, shows the premultiplied colour opaque.
TEST_F(WithoutCompositor, TheApplicationsChoiceOfTheLayeredPathHolds)
{
    SCOPED_TRACE("TALVO_OPEN_LAYERED");
    controller_ = OpenTalvoWindowEx(window_.hwnd(), kTimer, TALVO_OPEN_LAYERED);
    ASSERT_NE(nullptr, controller_);
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_)) << "from the start, before any image";
    EXPECT_TRUE(IsLayered(window_.hwnd()));
    ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
    EXPECT_TRUE(ScreenShowsBandsOpaque());
    Close();

    SCOPED_TRACE("SetTalvoWindowPreferredPath after the library's choice");
    controller_ = OpenTalvoWindow(window_.hwnd(), kTimer);
    ASSERT_NE(nullptr, controller_);
    ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    ASSERT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
    EXPECT_TRUE(IsLayered(window_.hwnd()));
    EXPECT_TRUE(ScreenShowsBandsOpaque());
}

TEST_F(WithoutCompositor, TheApplicationsChoiceOfTheEmulatedPathHolds)
{
    OpenAndShow([](HWND w) { return OpenTalvoWindowEx(w, kTimer, TALVO_OPEN_EMULATED | TALVO_OPEN_SUBCLASS); },
                TALVO_PATH_EMULATED);
}

TEST_F(UnderCompositor, TheSystemComposes)
{
    for (const Opening& opening : kDefaultOpenings) {
        SCOPED_TRACE(opening.name);
        OpenAndShow(opening.open, TALVO_PATH_LAYERED);
        Close();
    }
}

TEST_F(UnderCompositor, TheApplicationsChoiceOfEitherPathHolds)
{
    OpenAndShow([](HWND w) { return OpenTalvoWindowEx(w, kTimer, TALVO_OPEN_EMULATED); }, TALVO_PATH_EMULATED);
    Close();
    OpenAndShow([](HWND w) { return OpenTalvoWindowEx(w, kTimer, TALVO_OPEN_LAYERED); }, TALVO_PATH_LAYERED);
    Close();
    controller_ = OpenTalvoWindow(window_.hwnd(), kTimer);
    ASSERT_NE(nullptr, controller_);
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    EXPECT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
    EXPECT_TRUE(ScreenShowsImage(window_.hwnd(), TALVO_PATH_EMULATED, image_, kPerPixel, &BackdropPattern));
}

}  // namespace
