// SPDX-License-Identifier: MIT
// EmulatedRenderer where real applications and a strained system differ from
// the plain case: a class with its own DC, an application that changes the
// planned position, GDI drawing still in flight, and system calls that refuse.
// The renderer is built directly on a real window over a pattern window of
// another thread; what counts is read back from the screen and the system.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane::EmulatedRenderer;
using orvane::LayeredImage;
using orvane_test::ImportHook;
using orvane_test::PatternPixel;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 91;
const RECT kPatternRect = {0, 0, 640, 480};

// Every pixel the same premultiplied value.
std::unique_ptr<LayeredImage> UniformImage(int width, int height, uint32_t pixel)
{
    std::unique_ptr<LayeredImage> image(new LayeredImage);
    image->Create(nullptr, 32, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(image->scanLines[y] + 4 * x, &pixel, 4);
    return image;
}

// A premultiplied pixel over `behind` with per-pixel alpha at constant
// alpha 255, as the emulated path shows it.
uint32_t Over(uint32_t pixel, uint32_t behind)
{
    return orvane_test::EmulatedPixel(pixel, behind, {true, 0, false, 255});
}

// Compares every screen pixel of the window with expected(x, y).
::testing::AssertionResult WindowShows(HWND window, const std::function<uint32_t(int, int)>& expected)
{
    orvane_test::PumpMessages(100);
    const RECT r = WindowRect(window);
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(r);
    const int width = r.right - r.left;
    for (size_t i = 0; i < screen.size(); ++i) {
        const int x = r.left + static_cast<int>(i % width), y = r.top + static_cast<int>(i / width);
        if (screen[i] != expected(x, y))
            return ::testing::AssertionFailure() << "screen (" << x << ", " << y << "): expected " << std::hex
                                                 << expected(x, y) << ", got " << screen[i];
    }
    return ::testing::AssertionSuccess();
}

// The test window and its renderer over a pattern window of another thread.
// The window procedure offers each message to the renderer, then to the
// test's own reaction, as an application that handles it after the library.
class EmulatedMendsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, backdrop_.AddPattern(kPatternRect, 0));
        renderer_.reset(new EmulatedRenderer(window_.hwnd(), kTimer));
        renderer_->fitToImage = true;
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return Forward(message, wParam, lParam, result);
        });
    }

    void TearDown() override
    {
        window_.SetHook(nullptr);
        renderer_.reset();
    }

    bool Forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        const bool handled = renderer_ && renderer_->HandleMessage(result, message, wParam, lParam);
        refreshWait_.After(message, lParam);
        if (application_) application_(message, lParam);
        return handled;
    }

    WindowThread backdrop_;
    TestWindow window_{RECT{120, 100, 220, 180}, WS_POPUP};
    std::unique_ptr<EmulatedRenderer> renderer_;
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), [](int x, int y) { return PatternPixel(x, y, 0); }};
    std::function<void(UINT, LPARAM)> application_;
};

TEST_F(EmulatedMendsTest, AWindowShownBeforeItsFirstImageShowsWhatLiesBehind)
{
    // Another program's window over the pattern, showing it too: its thread
    // paints in WM_PAINT and is busy for a while after each paint, so that
    // whoever asked for the paint goes on at once.
    WindowThread plain;
    ASSERT_NE(nullptr, plain.AddPattern(kPatternRect, 0));
    plain.SetBusyAfterPaint(60);
    // As a new user would: the window is on the screen, small, with nothing
    // painted yet; then comes a larger see-through image. The library's
    // refresh alone must find what lies behind the window.
    refreshWait_.enabled = false;
    MoveWindow(window_.hwnd(), 120, 100, 50, 50, FALSE);
    ShowWindow(window_.hwnd(), SW_SHOW);
    const uint32_t pixel = 0x80402010;
    auto image = UniformImage(256, 256, pixel);
    ASSERT_TRUE(renderer_->SetImage(image.get(), true, 0, false, 255));
    orvane_test::PumpMessages(400);
    EXPECT_TRUE(WindowShows(window_.hwnd(), [&](int x, int y) { return Over(pixel, PatternPixel(x, y, 0)); }));
}

TEST_F(EmulatedMendsTest, AMoveTheApplicationChangesAfterTheLibraryLeavesNoGhostBehind)
{
    const uint32_t pixel = 0x80402010;
    auto image = UniformImage(100, 80, pixel);
    ASSERT_TRUE(renderer_->SetImage(image.get(), true, 0, false, 255));
    window_.Show();
    const auto over = [&](int x, int y) { return Over(pixel, PatternPixel(x, y, 0)); };
    ASSERT_TRUE(WindowShows(window_.hwnd(), over));

    // The application keeps the window's left edge at 100 or beyond, after
    // the library has planned its capture for the place asked for.
    application_ = [](UINT message, LPARAM lParam) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        if (message == WM_WINDOWPOSCHANGING && !(pos->flags & SWP_NOMOVE) && pos->x > -9000 && pos->x < 100)
            pos->x = 100;
    };
    MoveWindow(window_.hwnd(), 60, 130, 100, 80, TRUE);
    ASSERT_EQ((RECT{100, 130, 200, 210}), WindowRect(window_.hwnd()));
    EXPECT_TRUE(WindowShows(window_.hwnd(), over));

    // A move that never asks (no WM_WINDOWPOSCHANGING at all).
    SetWindowPos(window_.hwnd(), nullptr, 140, 150, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOSENDCHANGING);
    ASSERT_EQ((RECT{140, 150, 240, 230}), WindowRect(window_.hwnd()));
    EXPECT_TRUE(WindowShows(window_.hwnd(), over));
}

// A framed window whose class gives it a DC of its own: the DC keeps its
// state, the viewport origin included, from one paint to the next.
TEST(EmulatedOwnDc, AFramedOwnDcWindowShowsTheSamePixelsAtEveryPaint)
{
    TestWindow window(RECT{300, 200, 420, 300}, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, CS_OWNDC);
    ASSERT_NE(nullptr, window.hwnd());
    std::unique_ptr<LayeredImage> image(new LayeredImage);
    image->Create(nullptr, 32, 120, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t pixel = 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | 0x40;
            std::memcpy(image->scanLines[y] + 4 * x, &pixel, 4);
        }
    EmulatedRenderer renderer(window.hwnd(), kTimer);
    renderer.fitToImage = true;
    window.SetHook([&renderer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return renderer.HandleMessage(result, message, wParam, lParam);
    });
    ASSERT_TRUE(renderer.SetImage(image.get(), false, 0, false, 255));
    SetWindowPos(window.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);

    const RECT outer = WindowRect(window.hwnd());
    POINT client = {0, 0};
    ClientToScreen(window.hwnd(), &client);
    const int dx = client.x - outer.left, dy = client.y - outer.top;
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    RECT inner;
    GetClientRect(window.hwnd(), &inner);
    const RECT probe = {client.x, client.y, client.x + inner.right, client.y + inner.bottom};
    for (int paint = 1; paint <= 3; ++paint) {
        SCOPED_TRACE(::testing::Message() << "paint " << paint);
        RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        orvane_test::PumpMessages(50);
        const std::vector<uint32_t> screen = orvane_test::ReadScreen(probe);
        // The client area shows the image pixels at the same place in the window rectangle.
        for (int y = 0; y < inner.bottom; ++y)
            for (int x = 0; x < inner.right; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, image->scanLines[dy + y] + 4 * (dx + x), 4);
                ASSERT_EQ(pixel & 0xFFFFFF, screen[y * inner.right + x]) << "client pixel (" << x << ", " << y << ")";
            }
    }
    window.SetHook(nullptr);
}

// SetWindowRgn refusing: the region stays the caller's.
HRGN refusedRegion = nullptr;
int WINAPI RefuseWindowRgn(HWND, HRGN region, BOOL)
{
    refusedRegion = region;
    return 0;
}

TEST_F(EmulatedMendsTest, ARegionTheSystemRefusesIsDeleted)
{
    auto image = UniformImage(60, 40, 0x80402010);
    refusedRegion = nullptr;
    {
        ImportHook<decltype(SetWindowRgn)> refusing(ThisProgram(), "USER32.dll", "SetWindowRgn", &RefuseWindowRgn);
        ASSERT_TRUE(refusing.applied());
        renderer_->SetImage(image.get(), true, 0, false, 255);
    }
    ASSERT_NE(nullptr, refusedRegion);
    const bool leaked = orvane_test::IsGdiObject(refusedRegion);
    if (leaked) DeleteObject(refusedRegion);
    EXPECT_FALSE(leaked);
}

// A screen that goes on showing a window after its region is made empty,
// as a compositor that does not follow window regions does: SetWindowRgn
// takes empty regions and drops them.
class KeepsShowing : public orvane_test::ActiveSeam<KeepsShowing> {
public:
    bool applied() const { return hook_.applied(); }

private:
    static int WINAPI Set(HWND window, HRGN region, BOOL redraw)
    {
        RECT box;
        if (region && GetRgnBox(region, &box) == NULLREGION) {
            DeleteObject(region);
            return 1;
        }
        return active().hook_.original()(window, region, redraw);
    }

    ImportHook<decltype(SetWindowRgn)> hook_{ThisProgram(), "USER32.dll", "SetWindowRgn", &Set};
};

TEST_F(EmulatedMendsTest, AKeyedWindowTheScreenGoesOnShowingIsNotTakenForWhatLiesBehind)
{
    // The key pixels (the left half) are cut away by the region, so the
    // screen never shows them as the composed picture has them: only what
    // the region lets through tells whether the window is still there.
    const COLORREF key = RGB(0, 255, 0);
    const uint32_t keyPixel = 0x0000FF00, opaque = 0x00C04020;
    std::unique_ptr<LayeredImage> image(new LayeredImage);
    image->Create(nullptr, 32, 100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) std::memcpy(image->scanLines[y] + 4 * x, x < 50 ? &keyPixel : &opaque, 4);
    const orvane_test::ShownOptions options = {false, key, true, 100};
    const auto expected = [&](int x, int y) {
        const uint32_t behind = PatternPixel(x, y, 0);
        return x - 120 < 50 ? behind : orvane_test::EmulatedPixel(opaque, behind, options);
    };
    window_.Show();
    ASSERT_TRUE(renderer_->SetImage(image.get(), false, key, true, 100));
    ASSERT_TRUE(WindowShows(window_.hwnd(), expected));

    {
        KeepsShowing screen;
        ASSERT_TRUE(screen.applied());
        renderer_->Refresh();
    }
    EXPECT_TRUE(WindowShows(window_.hwnd(), expected));
}

// GDI drawing that lands only when GDI is flushed, as batched drawing does:
// the first GdiFlush of this program draws one opaque pixel into `image`.
class DrawOnFlush : public orvane_test::ActiveSeam<DrawOnFlush> {
public:
    explicit DrawOnFlush(LayeredImage* image) : image_(image) {}
    bool applied() const { return hook_.applied(); }

private:
    static BOOL WINAPI FlushAndDraw()
    {
        DrawOnFlush& seam = active();
        if (seam.image_) {
            const uint32_t pixel = 0xFF203040;
            std::memcpy(seam.image_->scanLines[5] + 4 * 7, &pixel, 4);
            seam.image_ = nullptr;
        }
        return seam.hook_.original()();
    }

    LayeredImage* image_;
    ImportHook<decltype(GdiFlush)> hook_{ThisProgram(), "GDI32.dll", "GdiFlush", &FlushAndDraw};
};

TEST_F(EmulatedMendsTest, TheShapeIncludesDrawingStillInFlight)
{
    auto image = UniformImage(20, 10, 0);  // fully transparent until the drawing lands
    for (bool perPixelAlpha : {true, false}) {
        SCOPED_TRACE(perPixelAlpha ? "alpha channel" : "colour key");
        std::memset(image->scanLines[5] + 4 * 7, 0, 4);
        {
            DrawOnFlush drawing(image.get());
            ASSERT_TRUE(drawing.applied());
            ASSERT_TRUE(renderer_->SetImage(image.get(), perPixelAlpha, 0, true, 255));
        }
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), region));
        EXPECT_TRUE(PtInRegion(region, 7, 5));
        EXPECT_FALSE(PtInRegion(region, 8, 5));
        DeleteObject(region);
    }
}

// CreateDIBSection of this program refusing its next call, once.
class RefuseSectionOnce : public orvane_test::ActiveSeam<RefuseSectionOnce> {
public:
    bool applied() const { return hook_.applied(); }

    bool refuseNext = true;

private:
    static HBITMAP WINAPI Create(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                 DWORD offset)
    {
        RefuseSectionOnce& seam = active();
        if (seam.refuseNext) {
            seam.refuseNext = false;
            return nullptr;
        }
        return seam.hook_.original()(dc, info, usage, bits, section, offset);
    }

    ImportHook<decltype(CreateDIBSection)> hook_{ThisProgram(), "GDI32.dll", "CreateDIBSection", &Create};
};

TEST_F(EmulatedMendsTest, ACaptureWithoutADibSectionShowsTheImageOverBlack)
{
    const uint32_t pixel = 0x80402010;
    auto image = UniformImage(100, 80, pixel);
    ASSERT_TRUE(renderer_->SetImage(image.get(), true, 0, false, 255));
    window_.Show();
    ASSERT_TRUE(WindowShows(window_.hwnd(), [&](int x, int y) { return Over(pixel, PatternPixel(x, y, 0)); }));

    // What the heap gives the refused capture held something else before.
    const size_t bytes = 100 * 80 * 4;
    std::vector<void*> used;
    for (int i = 0; i < 8; ++i) {
        used.push_back(std::malloc(bytes));
        std::memset(used.back(), 0xA5, bytes);
    }
    for (void* block : used) std::free(block);

    RefuseSectionOnce refusing;
    ASSERT_TRUE(refusing.applied());
    // Far from where it was: nothing of the previous capture is reused. At
    // another size: the capture needs an image of that size, not the kept one.
    MoveWindow(window_.hwnd(), 400, 300, 96, 76, TRUE);
    EXPECT_FALSE(refusing.refuseNext);
    EXPECT_TRUE(WindowShows(window_.hwnd(), [&](int, int) { return Over(pixel, 0); }));
}

}  // namespace
