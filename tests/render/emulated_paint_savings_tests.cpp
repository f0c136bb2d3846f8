// SPDX-License-Identifier: MIT
// What the emulated renderer saves in motion, seen through the system: a
// paint composes and copies only the rectangle the system asks for; a
// position change leaves the window valid when the capture stayed, asks for
// no invalidation the system has already made, paints a moved popup at once
// (while a framed window keeps the system's painting of its frame), and a
// planned move asks nothing about the screen's extent. The library is linked
// in, so its imports are this program's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane::EmulatedRenderer;
using orvane::LayeredImage;
using orvane_test::ImportHook;
using orvane_test::PatternPixel;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 93;
constexpr int kWidth = 90, kHeight = 70;
constexpr uint32_t kSentinel = 0x5A123456u;

// Premultiplied, alpha 1 to 255 inside an ellipse, 0 around it.
void DrawEllipse(LayeredImage& image)
{
    image.Create(nullptr, 32, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double u = (x + 0.5) / kWidth * 2 - 1, v = (y + 0.5) / kHeight * 2 - 1;
            uint32_t pixel = 0;
            if (u * u + v * v <= 1) {
                const uint32_t a = 1 + (x * 7 + y * 5) % 255;
                pixel = a << 24 | (0xC0 * a / 255) << 16 | ((x * 9 & 0xFF) * a / 255) << 8 | (y * 3 & 0xFF) * a / 255;
            }
            std::memcpy(image.scanLines[y] + 4 * x, &pixel, 4);
        }
}

// The size of every BitBlt whose target is a window's DC (not a memory DC).
class WindowCopies : public orvane_test::ActiveSeam<WindowCopies> {
public:
    bool applied() const { return hook_.applied(); }

    std::vector<RECT> copies;  // x, y, x + width, y + height

private:
    static BOOL WINAPI Record(HDC target, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop)
    {
        WindowCopies& self = active();
        if (GetObjectType(target) == OBJ_DC) self.copies.push_back(RECT{x, y, x + width, y + height});
        return self.hook_.original()(target, x, y, width, height, source, sx, sy, rop);
    }

    ImportHook<decltype(BitBlt)> hook_{ThisProgram(), "GDI32.dll", "BitBlt", &Record};
};

// How often the library invalidates its window and asks for system metrics.
class AskedCalls : public orvane_test::ActiveSeam<AskedCalls> {
public:
    bool applied() const { return invalidate_.applied() && metrics_.applied(); }

    int invalidations = 0;
    int metrics = 0;

private:
    static BOOL WINAPI Invalidate(HWND window, const RECT* rect, BOOL erase)
    {
        ++active().invalidations;
        return active().invalidate_.original()(window, rect, erase);
    }
    static int WINAPI Metrics(int index)
    {
        ++active().metrics;
        return active().metrics_.original()(index);
    }

    ImportHook<decltype(InvalidateRect)> invalidate_{ThisProgram(), "USER32.dll", "InvalidateRect", &Invalidate};
    ImportHook<decltype(GetSystemMetrics)> metrics_{ThisProgram(), "USER32.dll", "GetSystemMetrics", &Metrics};
};

class EmulatedPaintSavingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, backdrop_.AddPattern(RECT{0, 0, 640, 480}, 0));
        renderer_.fitToImage = true;
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            const bool handled = renderer_.HandleMessage(result, message, wParam, lParam);
            refreshWait_.After(message, lParam);
            return handled;
        });
        DrawEllipse(image_);
        ASSERT_TRUE(renderer_.SetImage(&image_, true, 0, false, 200));
        window_.Show();
        orvane_test::PumpMessages(60);  // the refresh that showing brings
    }

    void TearDown() override { window_.SetHook(nullptr); }

    WindowThread backdrop_;
    TestWindow window_{RECT{150, 120, 150 + kWidth, 120 + kHeight}, WS_POPUP};
    EmulatedRenderer renderer_{window_.hwnd(), kTimer};
    LayeredImage image_;
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), [](int x, int y) { return PatternPixel(x, y, 0); }};
};

TEST_F(EmulatedPaintSavingsTest, APaintComposesAndCopiesOnlyTheRectangleAsked)
{
    // Wholly inside the ellipse, so the window region does not trim it.
    const RECT asked = {35, 25, 55, 45};
    ASSERT_NE(nullptr, renderer_.spare.bits);
    GdiFlush();
    for (int y = 0; y < renderer_.spare.height; ++y)
        for (int x = 0; x < renderer_.spare.width; ++x)
            std::memcpy(renderer_.spare.scanLines[y] + 4 * x, &kSentinel, 4);

    WindowCopies copies;
    ASSERT_TRUE(copies.applied());
    InvalidateRect(window_.hwnd(), &asked, FALSE);
    UpdateWindow(window_.hwnd());

    ASSERT_EQ(1u, copies.copies.size());
    EXPECT_EQ(asked.left, copies.copies[0].left);
    EXPECT_EQ(asked.top, copies.copies[0].top);
    EXPECT_EQ(asked.right, copies.copies[0].right);
    EXPECT_EQ(asked.bottom, copies.copies[0].bottom);
    // The composed picture changed inside the rectangle and nowhere else.
    GdiFlush();
    int inside = 0, outside = 0;
    for (int y = 0; y < renderer_.spare.height; ++y)
        for (int x = 0; x < renderer_.spare.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, renderer_.spare.scanLines[y] + 4 * x, 4);
            const bool in = x >= asked.left && x < asked.right && y >= asked.top && y < asked.bottom;
            (in ? inside : outside) += (pixel != kSentinel) == in;
        }
    EXPECT_EQ((asked.right - asked.left) * (asked.bottom - asked.top), inside);
    EXPECT_EQ(kWidth * kHeight - (asked.right - asked.left) * (asked.bottom - asked.top), outside);
}

TEST_F(EmulatedPaintSavingsTest, APositionChangeInvalidatesOnlyWhatTheSystemLeftValid)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        bool captureChanges;
        bool updatePending;  // the window has painting pending afterwards
        int invalidations;   // asked of the system by the library
    };
    TestWindow elsewhere(RECT{500, 400, 530, 430}, WS_POPUP);  // meets nothing of the window
    const Case cases[] = {
        {"raised above a window elsewhere: the same capture",
         [&](HWND w) {
             elsewhere.Show();
             SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
         },
         false, false, 0},
        {"a drag step: the system invalidated the popup, the library painted it at once",
         [](HWND w) { MoveWindow(w, 154, 122, kWidth, kHeight, TRUE); }, true, false, 0},
        {"a move without redrawing: the library invalidates",
         [](HWND w) { SetWindowPos(w, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW); },
         true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvane_test::PumpMessages(30);  // nothing left to paint from before
        ASSERT_FALSE(GetUpdateRect(window_.hwnd(), nullptr, FALSE));
        const orvane::Rect before = renderer_.capturedRect;
        window_.ClearMessages();
        AskedCalls asked;
        ASSERT_TRUE(asked.applied());
        c.act(window_.hwnd());
        ASSERT_GT(window_.Count(WM_WINDOWPOSCHANGED), 0) << "the case must reach the renderer";
        EXPECT_EQ(c.captureChanges, !(before == renderer_.capturedRect));
        EXPECT_EQ(c.updatePending, GetUpdateRect(window_.hwnd(), nullptr, FALSE) != 0);
        EXPECT_EQ(c.invalidations, asked.invalidations);
        // The place it was asked for needs no look at the screen's extent.
        EXPECT_EQ(0, asked.metrics);
    }
}

TEST(EmulatedPaintSavings, AFramedWindowKeepsTheSystemsPaintingAfterAMove)
{
    WindowThread backdrop;
    ASSERT_NE(nullptr, backdrop.AddPattern(RECT{0, 0, 640, 480}, 0));
    TestWindow framed(RECT{150, 120, 350, 300}, WS_OVERLAPPEDWINDOW);
    EmulatedRenderer renderer(framed.hwnd(), kTimer);
    framed.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return renderer.HandleMessage(result, message, wParam, lParam);
    });
    LayeredImage image;
    DrawEllipse(image);
    ASSERT_TRUE(renderer.SetImage(&image, true, 0, false, 200));
    framed.Show();
    orvane_test::PumpMessages(60);

    MoveWindow(framed.hwnd(), 154, 122, 200, 180, TRUE);
    EXPECT_TRUE(GetUpdateRect(framed.hwnd(), nullptr, FALSE)) << "the frame is the system's to paint";
    framed.ClearMessages();
    UpdateWindow(framed.hwnd());
    EXPECT_EQ(1, framed.Count(WM_NCPAINT));
    EXPECT_EQ(1, framed.Count(WM_PAINT));
    framed.SetHook(nullptr);
}

}  // namespace
