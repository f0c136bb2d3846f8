// SPDX-License-Identifier: MIT
// The emulated path end to end, through orvane.dll as an application uses it,
// on a system whose binding misses UpdateLayeredWindow. Under the test window
// lies a pattern window of another thread; after each step the screen is read
// back and compared exactly, pixel for pixel around and inside the window,
// with the blend formulas applied to the image pixel and the pattern pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/demo_image.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/refresh_count.h"
#include "tests/support/test_window.h"
#include "tests/support/window_place.h"
#include "tests/support/window_thread.h"

using orvane_test::LayeredBindingSeam;
using orvane_test::OpenDemoImage;
using orvane_test::OrvaneDll;
using orvane_test::PatternPixel;
using orvane_test::ReceivedMessage;
using orvane_test::RefreshWait;
using orvane_test::TestWindow;
using orvane_test::WindowPlace;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 123;
const RECT kPatternRect = {0, 0, 640, 480};
constexpr int kMargin = 12;  // screen read around the window

// What the image shows and how; the same options as SetLayeredImage.
struct Shown {
    HTALVOBITMAP image;
    bool perPixelAlpha;
    COLORREF colourKey;
    bool useColourKey;
    BYTE alpha;

    uint32_t Pixel(int x, int y) const
    {
        uint32_t pixel;
        std::memcpy(&pixel, static_cast<const uint8_t*>(GetLayeredImageScanLine(image, y)) + 4 * x, 4);
        return pixel;
    }

    orvane_test::ShownOptions Options() const { return {perPixelAlpha, colourKey, useColourKey, alpha}; }
};

// Opaque, every pixel different.
HTALVOBITMAP OpenOpaque(int width, int height)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | (x * 3) << 16 | (y * 4) << 8 | ((x + y) * 5 & 0xFF);
    }
    return image;
}

// Premultiplied: an ellipse of alpha from 1 to 255 with colour under it,
// fully transparent around it.
HTALVOBITMAP OpenEllipse(int width, int height)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width * 2 - 1, v = (y + 0.5) / height * 2 - 1;
            if (u * u + v * v > 1) {
                row[x] = 0;
                continue;
            }
            const uint32_t a = 1 + (x * 7 + y * 5) % 255;
            const uint32_t r = 0xF0 * a / 255, g = (x * 9 & 0xFF) * a / 255, b = (y * 11 & 0xFF) * a / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

class EmulatedScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(binding_.applied());
        pattern_ = backdrop_.AddPattern(kPatternRect, 0);
        ASSERT_NE(nullptr, pattern_);
        backdropPlaces_.push_back({pattern_, kPatternRect});
        controller_ = OpenTalvoWindow(window_.hwnd(), kTimer);
        ASSERT_NE(nullptr, controller_);
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return Forward(message, wParam, lParam, result);
        });
        // The emulated path: the window never becomes layered.
        ASSERT_EQ(0, GetWindowLongA(window_.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    }

    void TearDown() override
    {
        CloseTalvoWindow(&controller_);
        for (HTALVOBITMAP& image : images_) CloseTalvoBitmap(&image);
    }

    HTALVOBITMAP Keep(HTALVOBITMAP image)
    {
        images_.push_back(image);
        return image;
    }

    bool Show(const Shown& shown)
    {
        shown_ = shown;
        return SetLayeredImage(controller_, shown.image, shown.perPixelAlpha, shown.colourKey, shown.useColourKey,
                               shown.alpha) != 0;
    }

    // What the screen must show at (x, y) with nothing of the test window.
    std::function<uint32_t(int, int)> under_ = [](int x, int y) { return PatternPixel(x, y, 0); };
    // Screen areas above the test window, and what they show.
    std::function<bool(int, int, uint32_t*)> above_ = [](int, int, uint32_t*) { return false; };

    // What the screen shows at (x, y) where the test window does not show.
    uint32_t Behind(int x, int y) const
    {
        uint32_t colour = under_(x, y);
        above_(x, y, &colour);
        return colour;
    }

    // Shows the test window on top once Windows reports the backdrop where
    // it was made and the screen shows it, then waits until Windows reports
    // the test window where the library had put it.
    bool ShowInPlace()
    {
        std::vector<WindowPlace> places = backdropPlaces_;
        if (!orvane_test::KeepInPlace(places) ||
            !orvane_test::WaitUntilScreenShows(kPatternRect, [this](int x, int y) { return Behind(x, y); }, 3000))
            return false;
        places.push_back(orvane_test::PlaceOf(window_.hwnd()));
        window_.Show();
        return orvane_test::KeepInPlace(places);
    }

    // Lets everything paint, then compares every pixel of the window and of
    // a margin around it with what it must be.
    ::testing::AssertionResult ScreenIsExact()
    {
        orvane_test::PumpMessages(120);
        const RECT window = WindowRect(window_.hwnd());
        const RECT read = {window.left - kMargin, window.top - kMargin, window.right + kMargin,
                           window.bottom + kMargin};
        const std::vector<uint32_t> screen = orvane_test::ReadScreen(read);
        const int width = read.right - read.left;
        const int imageWidth = GetLayeredImageWidth(shown_.image), imageHeight = GetLayeredImageHeight(shown_.image);
        for (int y = read.top; y < read.bottom; ++y)
            for (int x = read.left; x < read.right; ++x) {
                uint32_t expected = under_(x, y);
                const int ix = x - window.left, iy = y - window.top;
                if (above_(x, y, &expected)) {
                } else if (Inside(window, x, y) && ix < imageWidth && iy < imageHeight &&
                           orvane_test::IsShown(shown_.Pixel(ix, iy), shown_.Options())) {
                    expected = orvane_test::EmulatedPixel(shown_.Pixel(ix, iy), expected, shown_.Options());
                }
                const uint32_t actual = screen[(y - read.top) * width + (x - read.left)];
                if (actual != expected)
                    return ::testing::AssertionFailure()
                           << "screen (" << x << ", " << y << "), window pixel (" << ix << ", " << iy
                           << "): expected " << std::hex << expected << ", got " << actual;
            }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult EveryPositionChangeDropsOldBits() const
    {
        for (size_t i = 0; i < window_.messages().size(); ++i) {
            const ReceivedMessage& m = window_.messages()[i];
            if (m.message == WM_WINDOWPOSCHANGING && !(m.pos.flags & SWP_NOCOPYBITS))
                return ::testing::AssertionFailure() << "message " << i << " flags " << std::hex << m.pos.flags;
        }
        return ::testing::AssertionSuccess();
    }

    // The window procedure's first step, as in an application.
    bool Forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        refreshWait_.After(message, lParam);
        if (onMessage_) onMessage_(message);
        return handled;
    }

    // Before the controller: it binds at once, one function short.
    LayeredBindingSeam binding_{OrvaneDll(), "UpdateLayeredWindow"};
    WindowThread backdrop_;
    HWND pattern_ = nullptr;
    TestWindow window_{RECT{120, 100, 170, 150}, WS_POPUP};
    orvane_test::RefreshCount refreshes_{orvane_test::OrvaneDll()};
    std::vector<WindowPlace> backdropPlaces_;  // the windows of backdrop_ and where they were made
    HTALVOWINDOW controller_ = nullptr;
    std::vector<HTALVOBITMAP> images_;
    Shown shown_ = {};
    RefreshWait refreshWait_{window_.hwnd(), [this](int x, int y) { return Behind(x, y); }};
    std::function<void(UINT)> onMessage_;  // a test's own reaction, after the library's
};

TEST_F(EmulatedScreenTest, EveryOptionShowsTheBlendOverWhatLiesBehind)
{
    HTALVOBITMAP opaque = Keep(OpenOpaque(90, 70));
    HTALVOBITMAP ellipse = Keep(OpenEllipse(90, 70));
    HTALVOBITMAP demo = Keep(OpenDemoImage());
    struct Case {
        const char* name;
        Shown shown;
    };
    const Case cases[] = {
        {"constant alpha 100 over an opaque image", {opaque, false, 0, false, 100}},
        {"per-pixel alpha at 255", {ellipse, true, 0, false, 255}},
        {"per-pixel alpha at 128", {ellipse, true, 0, false, 128}},
        {"colour key white at alpha 100", {demo, false, 0x00FFFFFF, true, 100}},
        {"alpha 255 without key", {opaque, false, 0x00FFFFFF, false, 255}},
    };
    ASSERT_TRUE(ShowInPlace());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Show(c.shown));
        EXPECT_TRUE(ScreenIsExact());
    }
}

TEST_F(EmulatedScreenTest, TheWindowRegionIsTheImageShapeUntilClosed)
{
    // A small drawn shape, every pixel checked: alpha 0 or white is cut away.
    static const char* const rows[] = {
        "..####....##..",
        ".######..####.",
        "##############",
        "#.#.#.#.#.#.#.",
        "....######....",
        "#............#",
    };
    const int width = 14, height = 6;
    HTALVOBITMAP image = Keep(OpenTalvoBitmap(width, height));
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < width; ++x) row[x] = rows[y][x] == '#' ? 0x80402010u : 0x00FFFFFFu;
    }
    for (bool perPixelAlpha : {true, false}) {
        SCOPED_TRACE(perPixelAlpha ? "alpha channel" : "colour key");
        ASSERT_TRUE(SetLayeredImage(controller_, image, perPixelAlpha, 0x00FFFFFF, TRUE, 200));
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), region));
        for (int y = -1; y <= height; ++y)
            for (int x = -1; x <= width; ++x) {
                const bool inImage = x >= 0 && x < width && y >= 0 && y < height;
                EXPECT_EQ(inImage && rows[y][x] == '#', PtInRegion(region, x, y) != 0) << "(" << x << ", " << y << ")";
            }
        DeleteObject(region);
    }
    CloseTalvoWindow(&controller_);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ERROR, GetWindowRgn(window_.hwnd(), region));
    DeleteObject(region);
}

TEST_F(EmulatedScreenTest, StaysExactWhileMovedAndResized)
{
    HTALVOBITMAP ellipse = Keep(OpenEllipse(90, 70));
    HTALVOBITMAP larger = Keep(OpenEllipse(130, 90));
    ASSERT_TRUE(Show({ellipse, true, 0, false, 128}));
    // Hidden, the window shows nothing: its first copy needs no refresh.
    EXPECT_EQ(0, refreshes_.count);
    EXPECT_EQ(0, OffScreenMoves(window_));
    ASSERT_TRUE(ShowInPlace());
    ASSERT_TRUE(ScreenIsExact());

    window_.ClearMessages();
    refreshes_.count = 0;
    RECT r = WindowRect(window_.hwnd());
    MoveWindow(window_.hwnd(), r.left + 37, r.top + 23, 90, 70, TRUE);
    EXPECT_TRUE(ScreenIsExact()) << "after a move by (37, 23)";
    MoveWindow(window_.hwnd(), r.left - 13, r.top + 23, 90, 70, TRUE);
    EXPECT_TRUE(ScreenIsExact()) << "after a move by (-50, 0)";
    MoveWindow(window_.hwnd(), r.left - 13, r.top + 23, 60, 50, TRUE);
    EXPECT_TRUE(ScreenIsExact()) << "after shrinking the window";
    ASSERT_TRUE(Show({larger, true, 0, false, 128}));
    EXPECT_TRUE(ScreenIsExact()) << "after growing to a larger image";
    EXPECT_EQ(0, refreshes_.count) << "a copy is kept across moves and sizes";
    EXPECT_TRUE(EveryPositionChangeDropsOldBits());
}

TEST_F(EmulatedScreenTest, AChangeOfZOrderStaysExactWithoutAWholeNewCopy)
{
    // A window of one colour overlapping the test window's lower right part.
    const RECT otherRect = {150, 130, 260, 200};
    const uint32_t otherColour = 0x00C03070;
    HWND other = backdrop_.AddSolid(otherRect, otherColour);
    ASSERT_NE(nullptr, other);
    backdropPlaces_.push_back({other, otherRect});
    under_ = [&](int x, int y) { return Inside(otherRect, x, y) ? otherColour : PatternPixel(x, y, 0); };

    HTALVOBITMAP demo = Keep(OpenDemoImage());
    ASSERT_TRUE(Show({demo, false, 0x00FFFFFF, true, 100}));
    ASSERT_TRUE(ShowInPlace());
    ASSERT_TRUE(ScreenIsExact());

    // Wine restacks its X windows only for a window raised to the top, so
    // every step raises one: the other window over the test window, the test
    // window over it again, the test window while it is already on top.
    struct Step {
        const char* name;
        HWND raised;
        bool otherAbove;
        int refreshes;  // the test window hears of its own reordering only
    };
    const Step steps[] = {
        {"the other window put above", other, true, 0},
        // Raised above it in place: what the other window showed over this
        // one is read before the raise, and no whole new copy is needed.
        {"and below again", window_.hwnd(), false, 0},
        // Nothing changes behind it: no refresh, no flicker.
        {"HWND_TOP without a move while on top", window_.hwnd(), false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window_.ClearMessages();
        refreshes_.count = 0;
        SetWindowPos(step.raised, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        above_ = [&](int x, int y, uint32_t* colour) {
            if (!step.otherAbove || !Inside(otherRect, x, y)) return false;
            *colour = otherColour;
            return true;
        };
        EXPECT_TRUE(ScreenIsExact());
        EXPECT_EQ(step.refreshes, window_.Count(WM_TIMER, kTimer));
        EXPECT_EQ(step.refreshes, refreshes_.count) << "a full recapture";
        EXPECT_TRUE(EveryPositionChangeDropsOldBits());
    }
}

TEST_F(EmulatedScreenTest, AnImageSetWhilePositionMessagesArriveIsShown)
{
    HTALVOBITMAP ellipse = Keep(OpenEllipse(90, 70));
    HTALVOBITMAP opaque = Keep(OpenOpaque(70, 50));
    ASSERT_TRUE(Show({ellipse, true, 0, false, 128}));
    ASSERT_TRUE(ShowInPlace());
    ASSERT_TRUE(ScreenIsExact());

    // The application answers a move with a new image, from inside the
    // library's own handling of the move.
    const Shown next = {opaque, false, 0, false, 100};
    bool armed = true;
    onMessage_ = [&](UINT message) {
        if (message != WM_WINDOWPOSCHANGED || !armed) return;
        armed = false;
        EXPECT_TRUE(Show(next));
    };
    RECT r = WindowRect(window_.hwnd());
    MoveWindow(window_.hwnd(), r.left + 30, r.top + 10, r.right - r.left, r.bottom - r.top, TRUE);
    onMessage_ = nullptr;
    ASSERT_FALSE(armed);
    // Under a window manager a late report of the move may give the window
    // back the size it had before the new image fitted it.
    ASSERT_TRUE(orvane_test::KeepInPlace({{window_.hwnd(), {r.left + 30, r.top + 10, r.left + 100, r.top + 60}}}));
    EXPECT_TRUE(ScreenIsExact());
}

TEST_F(EmulatedScreenTest, ClosedWhileItsRefreshIsPendingLeavesNoTimer)
{
    HTALVOBITMAP demo = Keep(OpenDemoImage());
    ASSERT_TRUE(Show({demo, false, 0x00FFFFFF, true, 100}));
    ASSERT_TRUE(ShowInPlace());
    ASSERT_TRUE(ScreenIsExact());

    // Its own identifier without a pending reorder: one more refresh, harmless.
    window_.ClearMessages();
    refreshes_.count = 0;
    SendMessageA(window_.hwnd(), WM_TIMER, kTimer, 0);
    EXPECT_EQ(1, refreshes_.count);
    EXPECT_TRUE(ScreenIsExact());

    SetTimer(window_.hwnd(), kTimer, 0, nullptr);  // as a reordering sets it
    CloseTalvoWindow(&controller_);
    window_.ClearMessages();
    refreshes_.count = 0;
    orvane_test::PumpMessages(60);
    EXPECT_EQ(0, window_.Count(WM_TIMER, kTimer));
    // A late one reaches a window with no controller: nothing happens.
    SendMessageA(window_.hwnd(), WM_TIMER, kTimer, 0);
    EXPECT_EQ(0, refreshes_.count);
}

}  // namespace
