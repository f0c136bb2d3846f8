// SPDX-License-Identifier: MIT
// EmulatedRenderer on a real window under Wine, built directly (the library
// is linked in statically): what it does with each message, the order of
// SetImage, painting at the window's corner, failure of the region and
// destruction. What the screen shows through the exports is in
// emulated_screen_tests.cpp.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "orvane/image/layered_image.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/refresh_count.h"
#include "tests/support/test_window.h"

using orvane::EmulatedRenderer;
using orvane::LayeredImage;
using orvane::Rect;
using orvane_test::ReceivedMessage;
using orvane_test::HasWindowRegion;
using orvane_test::TestWindow;

namespace {

constexpr UINT kTimer = 77;

Rect WindowRectOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

// A 32-bit image; pixel (x, y) = fill(x, y).
template <typename Fill>
std::unique_ptr<LayeredImage> MakeImage(int width, int height, Fill fill)
{
    std::unique_ptr<LayeredImage> image(new LayeredImage);
    image->Create(nullptr, 32, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = fill(x, y);
            std::memcpy(image->scanLines[y] + 4 * x, &pixel, 4);
        }
    return image;
}

std::unique_ptr<LayeredImage> OpaqueImage(int width, int height)
{
    return MakeImage(width, height, [](int x, int y) { return 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | 0x40; });
}

class EmulatedRendererTest : public ::testing::Test {
protected:
    explicit EmulatedRendererTest(const RECT& rect = RECT{10, 20, 210, 70}, DWORD style = 0)
        : window_(rect, WS_POPUP | style), renderer_(new EmulatedRenderer(window_.hwnd(), kTimer))
    {
        renderer_->fitToImage = true;
        window_.SetHook([renderer = renderer_.get()](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return renderer->HandleMessage(result, message, wParam, lParam);
        });
    }

    ~EmulatedRendererTest() override { window_.SetHook(nullptr); }

    void DestroyRenderer()
    {
        window_.SetHook(nullptr);
        renderer_.reset();
    }

    // Whether the refresh timer is set; takes it away if it was.
    bool TakeTimer() { return KillTimer(window_.hwnd(), kTimer) != 0; }

    TestWindow window_;
    std::unique_ptr<EmulatedRenderer> renderer_;
    orvane_test::RefreshCount refreshes_{orvane_test::ThisProgram()};
};

TEST_F(EmulatedRendererTest, RefusesNullAnd16BitImagesAndChangesNothing)
{
    LayeredImage image16;
    image16.Create(nullptr, 16, 20, 20);
    EXPECT_FALSE(renderer_->SetImage(&image16, false, 0, false, 255));
    EXPECT_FALSE(renderer_->SetImage(nullptr, true, 0, false, 100));
    EXPECT_EQ(0, window_.Count(WM_WINDOWPOSCHANGING));  // no refresh, no region, no sizing
    EXPECT_FALSE(HasWindowRegion(window_.hwnd()));
    EXPECT_FALSE(renderer_->compositor.hasImage);
    EXPECT_FALSE(renderer_->needsBlend);

    // With nothing shown, painting stays the application's; erasing never is.
    LRESULT result = 55;
    EXPECT_FALSE(renderer_->HandleMessage(&result, WM_PAINT, 0, 0));
    EXPECT_EQ(55, result);
    EXPECT_TRUE(renderer_->HandleMessage(&result, WM_ERASEBKGND, 0, 0));
    EXPECT_EQ(1, result);
    result = 55;
    EXPECT_FALSE(renderer_->HandleMessage(&result, WM_MOUSEMOVE, 0, 0));
    EXPECT_EQ(55, result);
}

TEST_F(EmulatedRendererTest, FirstImageCapturesBeforeTheRegionThenSizesTheWindow)
{
    auto image = MakeImage(100, 100, [](int x, int) { return x < 50 ? 0x00FFFFFFu : 0x00102030u; });
    ASSERT_TRUE(renderer_->SetImage(image.get(), false, 0x00FFFFFF, true, 100));

    // The window is hidden, so it shows nothing: the copy comes straight
    // from the screen, neither hidden by an empty region nor moved away.
    EXPECT_EQ(0, refreshes_.count);
    EXPECT_EQ(0, OffScreenMoves(window_));

    // Sized to the image, in place; the capture follows.
    const Rect expected = {10, 20, 110, 120};
    EXPECT_EQ(expected, WindowRectOf(window_.hwnd()));
    EXPECT_EQ(expected, renderer_->capturedRect);
    EXPECT_EQ(100, renderer_->background.width);
    EXPECT_TRUE(HasWindowRegion(window_.hwnd()));
    EXPECT_TRUE(renderer_->needsBlend);

    // A capture exists now: the next image goes without a refresh.
    window_.ClearMessages();
    refreshes_.count = 0;
    auto second = MakeImage(100, 100, [](int x, int) { return x < 30 ? 0x00FFFFFFu : 0xFF102030u; });
    ASSERT_TRUE(renderer_->SetImage(second.get(), true, 0, false, 255));
    EXPECT_EQ(0, refreshes_.count);
    EXPECT_GT(window_.Count(WM_WINDOWPOSCHANGED), 0);  // SetWindowRgn reshaped it
}

TEST_F(EmulatedRendererTest, OptionsDecideShapeAndBlending)
{
    // Left half white and fully transparent, right half opaque 0x102030.
    auto image = MakeImage(100, 40, [](int x, int) { return x < 50 ? 0x00FFFFFFu : 0xFF102030u; });
    const COLORREF white = 0x00FFFFFF;
    const COLORREF rightHalf = RGB(0x10, 0x20, 0x30);
    struct Case {
        bool perPixelAlpha;
        COLORREF key;
        bool useColourKey;
        BYTE alpha;
        bool leftShown, rightShown;  // in the window region; both: no region
        bool needsBlend;
    };
    // In this order, so that each shape replaces a different one.
    static const Case cases[] = {
        {false, white, true, 100, false, true, true},     // the demo's call
        {false, white, false, 255, true, true, false},    // opaque: no region, one copy
        {false, rightHalf, true, 255, true, false, false},
        {false, white, false, 100, true, true, true},
        {true, rightHalf, true, 255, false, true, true},  // alpha decides; the key plays no part
        {true, white, false, 128, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "perPixelAlpha " << c.perPixelAlpha << ", key " << std::hex
                                          << c.key << ", useColourKey " << c.useColourKey << ", alpha "
                                          << std::dec << int(c.alpha));
        ASSERT_TRUE(renderer_->SetImage(image.get(), c.perPixelAlpha, c.key, c.useColourKey, c.alpha));
        EXPECT_EQ(c.needsBlend, renderer_->needsBlend);
        EXPECT_EQ(c.perPixelAlpha ? orvane::Argb32Premultiplied : orvane::Rgb32, renderer_->compositor.view.format);
        EXPECT_EQ(image->bits, renderer_->compositor.view.bits);
        EXPECT_EQ(c.alpha, renderer_->compositor.alpha);
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        if (c.leftShown && c.rightShown) {
            EXPECT_EQ(ERROR, GetWindowRgn(window_.hwnd(), region)) << "no region expected";
        } else {
            ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), region));
            EXPECT_EQ(c.leftShown, PtInRegion(region, 25, 20) != 0);
            EXPECT_EQ(c.rightShown, PtInRegion(region, 75, 20) != 0);
        }
        DeleteObject(region);
    }
}

TEST_F(EmulatedRendererTest, PositionMessagesCaptureThePlannedRectangle)
{
    const Rect start = {0, 0, 100, 100};
    MoveWindow(window_.hwnd(), 0, 0, 100, 100, FALSE);
    ASSERT_EQ(start, renderer_->capturedRect);
    struct Case {
        const char* name;
        UINT flags;
        int x, y, cx, cy;
        Rect captured;
        bool timer;
    };
    const UINT still = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    static const Case cases[] = {
        {"nothing changes", still, 500, 500, 5, 5, start, false},
        {"moved", SWP_NOSIZE | SWP_NOZORDER, 10, 20, 5, 5, {10, 20, 110, 120}, false},
        {"moved and sized", SWP_NOZORDER, 10, 20, 50, 60, {10, 20, 60, 80}, false},
        {"sized in place", SWP_NOMOVE | SWP_NOZORDER, 500, 500, 30, 40, {0, 0, 30, 40}, false},
        // Hand-made: nothing was reordered, so nothing changed behind it.
        {"reordered", SWP_NOSIZE | SWP_NOMOVE, 500, 500, 5, 5, start, false},
        // A hand-made message: sums that leave 32 bits are held at its ends.
        {"far off every screen", SWP_NOZORDER, INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, INT32_MAX,
         {INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, 4}, false},
    };
    for (bool needsBlend : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << (needsBlend ? ", blending" : ""));
            renderer_->needsBlend = needsBlend;
            renderer_->CaptureBackground(start);
            WINDOWPOS pos = {window_.hwnd(), nullptr, c.x, c.y, c.cx, c.cy, c.flags};
            LRESULT result = 55;
            EXPECT_FALSE(renderer_->HandleMessage(&result, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos)));
            EXPECT_EQ(0, result);
            EXPECT_EQ(c.flags | (needsBlend ? SWP_NOCOPYBITS : 0), pos.flags);
            EXPECT_EQ(c.captured, renderer_->capturedRect);
            EXPECT_EQ(c.timer, TakeTimer());
            const bool farOff = c.captured.left > 100000;  // nothing there to take a picture of
            EXPECT_EQ(!farOff, renderer_->background.bitmap != nullptr);
        }
    }

    // The rectangle the window really has is captured once it is there.
    renderer_->CaptureBackground(Rect{1, 2, 3, 4});
    LRESULT result = 55;
    EXPECT_FALSE(renderer_->HandleMessage(&result, WM_WINDOWPOSCHANGED, 0, 0));
    EXPECT_EQ(0, result);
    EXPECT_EQ(start, renderer_->capturedRect);
}

TEST_F(EmulatedRendererTest, ItsTimerRefreshesOnceAndOtherTimersNothing)
{
    auto image = OpaqueImage(60, 40);
    ASSERT_TRUE(renderer_->SetImage(image.get(), true, 0, false, 200));
    window_.Show();
    orvane_test::PumpMessages(50);
    window_.ClearMessages();
    refreshes_.count = 0;

    LRESULT result = 55;
    EXPECT_FALSE(renderer_->HandleMessage(&result, WM_TIMER, kTimer + 1, 0));
    EXPECT_EQ(0, result);
    EXPECT_EQ(0, refreshes_.count);

    // A window beside this one, then three times put below it before the
    // timer fires: the first changes this window's place among the windows
    // over it, the others nothing. One refresh.
    TestWindow over(RECT{30, 30, 60, 60}, WS_POPUP);
    over.Show();
    SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    orvane_test::PumpMessages(30);
    KillTimer(window_.hwnd(), kTimer);
    window_.ClearMessages();
    refreshes_.count = 0;
    for (int i = 0; i < 3; ++i)
        SetWindowPos(window_.hwnd(), over.hwnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(0, refreshes_.count);
    orvane_test::PumpMessages(100);  // the timer fires about every 10 ms until killed
    EXPECT_EQ(1, window_.Count(WM_TIMER, kTimer));
    EXPECT_EQ(1, refreshes_.count);
    EXPECT_FALSE(TakeTimer());
    EXPECT_EQ(WindowRectOf(window_.hwnd()), renderer_->capturedRect);
}

// A window with a caption and a frame: its client area starts inside the
// window rectangle, where the image does not.
class FramedRendererTest : public EmulatedRendererTest {
protected:
    FramedRendererTest() : EmulatedRendererTest(RECT{300, 200, 420, 300}, WS_CAPTION | WS_THICKFRAME) {}
};

TEST_F(FramedRendererTest, PaintsTheImageFromTheWindowCorner)
{
    auto image = OpaqueImage(120, 100);
    ASSERT_TRUE(renderer_->SetImage(image.get(), false, 0, false, 255));
    window_.Show();
    orvane_test::PumpMessages(150);

    RECT window;
    GetWindowRect(window_.hwnd(), &window);
    POINT client = {0, 0};
    ClientToScreen(window_.hwnd(), &client);
    const int dx = client.x - window.left, dy = client.y - window.top;
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    // The client area's first pixels show the image's pixels at the same
    // place in the window rectangle.
    const RECT probe = {client.x, client.y, client.x + 20, client.y + 10};
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(probe);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, image->scanLines[dy + y] + 4 * (dx + x), 4);
            ASSERT_EQ(pixel & 0xFFFFFF, screen[y * 20 + x]) << "client pixel (" << x << ", " << y << ")";
        }
    // An opaque image is copied as it is: nothing is composed into `spare`.
    const HBITMAP spare = renderer_->spare.bitmap;
    RedrawWindow(window_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(spare, renderer_->spare.bitmap);
}

// The region builders' one system call, made to fail.
HRGN WINAPI NoRegion(const XFORM*, DWORD, const RGNDATA*) { return nullptr; }

TEST_F(EmulatedRendererTest, WithoutARegionNothingIsPaintedUntilTheNextImage)
{
    auto image = MakeImage(40, 40, [](int x, int) { return x < 20 ? 0x00FFFFFFu : 0xFF102030u; });
    ASSERT_TRUE(renderer_->SetImage(image.get(), false, 0x00FFFFFF, true, 100));
    HRGN before = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), before));
    {
        orvane_test::ImportHook<decltype(ExtCreateRegion)> failing(orvane_test::ThisProgram(), "GDI32.dll",
                                                                   "ExtCreateRegion", &NoRegion);
        ASSERT_TRUE(failing.applied());
        window_.ClearMessages();
        refreshes_.count = 0;
        // Another shape (the right half cut away): a new region is needed.
        EXPECT_FALSE(renderer_->SetImage(image.get(), false, RGB(0x10, 0x20, 0x30), true, 100));
        EXPECT_FALSE(renderer_->compositor.hasImage);
        EXPECT_EQ(0, window_.Count(WM_WINDOWPOSCHANGING));  // no SetWindowRgn, no sizing
    }
    // The window keeps the region it had; painting is the application's again.
    HRGN after = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), after));
    EXPECT_TRUE(EqualRgn(before, after));
    DeleteObject(before);
    DeleteObject(after);
    LRESULT result = 55;
    EXPECT_FALSE(renderer_->HandleMessage(&result, WM_PAINT, 0, 0));
    EXPECT_EQ(55, result);

    ASSERT_TRUE(renderer_->SetImage(image.get(), true, 0, false, 255));
    EXPECT_TRUE(renderer_->HandleMessage(&result, WM_PAINT, 0, 0));
    EXPECT_EQ(0, result);
}

TEST_F(EmulatedRendererTest, AFirstImageRefusedForWantOfARegionLeavesTheWindowItsSize)
{
    // The first image on a window shown before the renderer came fits the
    // window before its capture; refused, the window gets its size back.
    DestroyRenderer();
    window_.Show();
    renderer_.reset(new EmulatedRenderer(window_.hwnd(), kTimer));
    renderer_->fitToImage = true;
    window_.SetHook([renderer = renderer_.get()](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return renderer->HandleMessage(result, message, wParam, lParam);
    });
    auto image = MakeImage(40, 40, [](int x, int) { return x < 20 ? 0x00FFFFFFu : 0xFF102030u; });
    const RECT before = orvane_test::WindowRect(window_.hwnd());
    {
        orvane_test::ImportHook<decltype(ExtCreateRegion)> failing(orvane_test::ThisProgram(), "GDI32.dll",
                                                                   "ExtCreateRegion", &NoRegion);
        ASSERT_TRUE(failing.applied());
        EXPECT_FALSE(renderer_->SetImage(image.get(), false, 0x00FFFFFF, true, 100));
    }
    EXPECT_EQ(before, orvane_test::WindowRect(window_.hwnd()));
    EXPECT_FALSE(HasWindowRegion(window_.hwnd()));
    EXPECT_FALSE(renderer_->compositor.hasImage);
}

TEST_F(EmulatedRendererTest, DestructionTakesRegionTimerAndCapturesButNotTheImage)
{
    auto image = MakeImage(40, 40, [](int x, int) { return x < 20 ? 0x00FFFFFFu : 0xFF102030u; });
    ASSERT_TRUE(renderer_->SetImage(image.get(), false, 0x00FFFFFF, true, 100));
    window_.Show();
    orvane_test::PumpMessages(50);  // paints once: `spare` holds the composed picture
    const HBITMAP background = renderer_->background.bitmap;
    const HBITMAP spare = renderer_->spare.bitmap;
    ASSERT_NE(nullptr, background);
    ASSERT_NE(nullptr, spare);
    ASSERT_TRUE(HasWindowRegion(window_.hwnd()));
    SetTimer(window_.hwnd(), kTimer, 0, nullptr);  // as a reordering sets it

    DestroyRenderer();  // the refresh timer is still pending
    EXPECT_FALSE(HasWindowRegion(window_.hwnd()));
    EXPECT_FALSE(TakeTimer());
    EXPECT_FALSE(orvane_test::IsGdiObject(background));
    EXPECT_FALSE(orvane_test::IsGdiObject(spare));
    EXPECT_TRUE(orvane_test::IsGdiObject(image->bitmap));
    window_.ClearMessages();
    refreshes_.count = 0;
    orvane_test::PumpMessages(60);
    EXPECT_EQ(0, window_.Count(WM_TIMER));
}

}  // namespace
