// SPDX-License-Identifier: MIT
// The emulated renderer in motion, built directly (the library is linked in)
// on a real window under Wine over a pattern window of another thread: a
// drag of 50 steps and an animation of 20 frames, each step and frame read
// back from the screen and compared exactly with the blend formulas; the two
// capture images and the composed picture are kept while the size holds, the
// window region while the shape holds; a reordering refreshes only when the
// windows over the window changed; the DCs a drag holds are taken once and
// given back however it ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "orvane/image/layered_image.h"
#include "orvane/render/drag_hold.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/refresh_count.h"
#include "tests/support/test_window.h"
#include "tests/support/window_place.h"
#include "tests/support/window_thread.h"

using orvane::EmulatedRenderer;
using orvane::LayeredImage;
using orvane_test::PatternPixel;
using orvane_test::ReceivedMessage;
using orvane_test::TestWindow;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 91;
constexpr int kMargin = 6;  // screen read around the window
const RECT kPatternRect = {0, 0, 640, 480};

uint32_t PixelAt(const LayeredImage& image, int x, int y)
{
    uint32_t pixel;
    std::memcpy(&pixel, image.scanLines[y] + 4 * x, 4);
    return pixel;
}

// Premultiplied: an ellipse whose colour and alpha (1 to 255) move with
// `frame`, fully transparent around it; the same shape for every frame.
void DrawEllipse(LayeredImage& image, int width, int height, int frame)
{
    if (image.width != width || image.height != height) image.Create(nullptr, 32, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width * 2 - 1, v = (y + 0.5) / height * 2 - 1;
            uint32_t pixel = 0;
            if (u * u + v * v <= 1) {
                const uint32_t a = 1 + (x * 7 + y * 5 + frame * 31) % 255;
                const uint32_t r = (0xF0 - frame * 5) * a / 255, g = ((x + frame) * 9 & 0xFF) * a / 255,
                               b = ((y * 11 + frame * 3) & 0xFF) * a / 255;
                pixel = a << 24 | r << 16 | g << 8 | b;
            }
            std::memcpy(image.scanLines[y] + 4 * x, &pixel, 4);
        }
}

void DispatchPending()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

class EmulatedMotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pattern_ = backdrop_.AddPattern(kPatternRect, 0);
        ASSERT_NE(nullptr, pattern_);
        renderer_.fitToImage = true;
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return Forward(message, wParam, lParam, result);
        });
    }

    // The window procedure's first step, as in an application; then the
    // wait between the two moves of a refresh (refresh_wait.h).
    bool Forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        const bool handled = renderer_.HandleMessage(result, message, wParam, lParam);
        refreshWait_.After(message, lParam);
        return handled;
    }

    void TearDown() override { window_.SetHook(nullptr); }

    RECT WindowRect() const { return orvane_test::WindowRect(window_.hwnd()); }

    // Shown on top over the pattern, once Windows reports the pattern where
    // it was made and the screen shows it, then reported where the test put
    // it: lets the refresh that brings go by before a test counts or times
    // anything.
    bool ShowWindowAndSettle()
    {
        const orvane_test::WindowPlace pattern = {pattern_, kPatternRect};
        if (!orvane_test::KeepInPlace({pattern}) || !orvane_test::WaitUntilScreenShows(kPatternRect, under_, 3000))
            return false;
        const orvane_test::WindowPlace place = orvane_test::PlaceOf(window_.hwnd());
        window_.Show();
        return orvane_test::KeepInPlace({place, pattern});
    }

    // Handles this thread's messages (the window's painting) while waiting,
    // up to a second, for the screen around the window to show what
    // expected(x, y) says; reports the first pixel that differs.
    ::testing::AssertionResult ScreenShows(const std::function<uint32_t(int, int)>& expected)
    {
        const RECT window = WindowRect();
        const RECT read = {window.left - kMargin, window.top - kMargin, window.right + kMargin,
                           window.bottom + kMargin};
        const int width = read.right - read.left;
        for (DWORD start = GetTickCount();; Sleep(2)) {
            DispatchPending();
            const std::vector<uint32_t> screen = orvane_test::ReadScreen(read);
            size_t i = 0;
            while (i < screen.size() &&
                   screen[i] == expected(read.left + static_cast<int>(i % width), read.top + static_cast<int>(i / width)))
                ++i;
            if (i == screen.size()) return ::testing::AssertionSuccess();
            if (GetTickCount() - start >= 1000) {
                const int x = read.left + static_cast<int>(i % width), y = read.top + static_cast<int>(i / width);
                return ::testing::AssertionFailure() << "screen (" << x << ", " << y << "), window pixel ("
                                                     << x - window.left << ", " << y - window.top << "): expected "
                                                     << std::hex << expected(x, y) << ", got " << screen[i];
            }
        }
    }

    // The window shows `image` with per-pixel alpha at `alpha` over the
    // pattern, where the image's alpha is not 0.
    std::function<uint32_t(int, int)> Shows(const LayeredImage& image, uint32_t alpha) const
    {
        const RECT window = WindowRect();
        return [this, &image, alpha, window](int x, int y) {
            const int ix = x - window.left, iy = y - window.top;
            const uint32_t under = under_(x, y);
            if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height || y >= window.bottom ||
                x >= window.right)
                return under;
            const uint32_t pixel = PixelAt(image, ix, iy);
            const orvane_test::ShownOptions perPixel = {true, 0, false, static_cast<BYTE>(alpha)};
            return orvane_test::IsShown(pixel, perPixel) ? orvane_test::EmulatedPixel(pixel, under, perPixel) : under;
        };
    }

    WindowThread backdrop_;
    HWND pattern_ = nullptr;
    TestWindow window_{RECT{150, 120, 240, 190}, WS_POPUP};
    orvane_test::RefreshCount refreshes_{orvane_test::ThisProgram()};
    EmulatedRenderer renderer_{window_.hwnd(), kTimer};
    // What the screen shows at (x, y) without the test window.
    std::function<uint32_t(int, int)> under_ = [](int x, int y) { return PatternPixel(x, y, 0); };
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), [this](int x, int y) { return under_(x, y); }};
};

TEST_F(EmulatedMotionTest, ADragOf50StepsStaysExactOnTwoKeptImages)
{
    LayeredImage image;
    DrawEllipse(image, 90, 70, 0);
    ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, 200));
    ASSERT_TRUE(ShowWindowAndSettle());
    ASSERT_TRUE(ScreenShows(Shows(image, 200)));

    // Every direction, diagonal and straight, short and long steps, and one
    // that leaves the old rectangle altogether.
    const POINT steps[] = {{4, 0}, {3, 2}, {0, 5}, {-4, 3}, {-5, 0}, {-2, -3}, {0, -4}, {6, -1}, {1, 1}, {120, 90}};
    std::set<HBITMAP> images;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i);
        const POINT step = steps[i % 10];
        const RECT r = WindowRect();
        const int sign = i < 30 ? 1 : -1;  // back again in the last steps
        MoveWindow(window_.hwnd(), r.left + sign * step.x, r.top + sign * step.y, 90, 70, TRUE);
        ASSERT_TRUE(ScreenShows(Shows(image, 200)));
        // From the first step on, the same two images take turns.
        images.insert(renderer_.background.bitmap);
        images.insert(renderer_.spare.bitmap);
        EXPECT_LE(images.size(), 2u);
    }

    // Once the drag is over the copy is in window order again: what the
    // screen shows there, pixel for pixel, and so is a repaint from it.
    SendMessageA(window_.hwnd(), WM_EXITSIZEMOVE, 0, 0);
    const RECT r = WindowRect();
    GdiFlush();
    for (int y = 0; y < renderer_.background.height; ++y)
        for (int x = 0; x < renderer_.background.width; ++x)
            ASSERT_EQ(PatternPixel(r.left + x, r.top + y, 0), PixelAt(renderer_.background, x, y) & 0xFFFFFF)
                << "background (" << x << ", " << y << ")";
    InvalidateRect(window_.hwnd(), nullptr, FALSE);
    EXPECT_TRUE(ScreenShows(Shows(image, 200)));
}

TEST_F(EmulatedMotionTest, AnAnimationOf20FramesKeepsTheRegionWhileTheShapeHolds)
{
    LayeredImage image;
    DrawEllipse(image, 90, 70, 0);
    ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, 255));
    ASSERT_TRUE(ShowWindowAndSettle());
    ASSERT_TRUE(ScreenShows(Shows(image, 255)));

    for (int frame = 1; frame <= 20; ++frame) {
        SCOPED_TRACE(::testing::Message() << "frame " << frame);
        DrawEllipse(image, 90, 70, frame);
        window_.ClearMessages();
        refreshes_.count = 0;
        ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, frame % 2 ? 255 : 170));
        // Neither SetWindowRgn nor SetWindowPos was called: either sends
        // position messages.
        EXPECT_EQ(0, window_.Count(WM_WINDOWPOSCHANGING));
        ASSERT_TRUE(ScreenShows(Shows(image, frame % 2 ? 255 : 170)));
    }

    // A new shape is a new region.
    for (int y = 0; y < 70; ++y) std::memset(image.scanLines[y], 0, 4 * 20);
    window_.ClearMessages();
    refreshes_.count = 0;
    ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, 255));
    EXPECT_GT(window_.Count(WM_WINDOWPOSCHANGED), 0);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(window_.hwnd(), region));
    EXPECT_FALSE(PtInRegion(region, 10, 35));
    EXPECT_TRUE(PtInRegion(region, 45, 35));
    DeleteObject(region);
    EXPECT_TRUE(ScreenShows(Shows(image, 255)));
}

TEST_F(EmulatedMotionTest, BeyondASmallerImageTheKeptPictureIsBlack)
{
    // No region: the whole window shows, also where the image does not reach.
    renderer_.fitToImage = false;
    LayeredImage large, small;
    large.Create(nullptr, 32, 90, 70);
    small.Create(nullptr, 32, 50, 40);
    for (LayeredImage* image : {&large, &small})
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const uint32_t pixel = 0xFF000000u | (x * 3) << 16 | (y * 4) << 8 | 0x55;
                std::memcpy(image->scanLines[y] + 4 * x, &pixel, 4);
            }
    auto shows = [this](const LayeredImage& image) {
        const RECT window = WindowRect();
        return [&image, window](int x, int y) -> uint32_t {
            const uint32_t under = PatternPixel(x, y, 0);
            if (x < window.left || y < window.top || x >= window.right || y >= window.bottom) return under;
            const int ix = x - window.left, iy = y - window.top;
            if (ix >= image.width || iy >= image.height) return 0;
            return orvane_test::EmulatedPixel(PixelAt(image, ix, iy), under, {false, 0, false, 100});
        };
    };
    ASSERT_TRUE(renderer_.SetImage(&large, false, 0, false, 100));
    ASSERT_TRUE(ShowWindowAndSettle());
    ASSERT_TRUE(ScreenShows(shows(large)));
    const HBITMAP picture = renderer_.spare.bitmap;

    ASSERT_TRUE(renderer_.SetImage(&small, false, 0, false, 100));
    EXPECT_TRUE(ScreenShows(shows(small)));
    EXPECT_EQ(picture, renderer_.spare.bitmap) << "the composed picture is kept";
}

TEST_F(EmulatedMotionTest, OnlyANewPlaceAmongTheWindowsOverItRefreshes)
{
    LayeredImage image;
    DrawEllipse(image, 90, 70, 0);
    ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, 200));
    ASSERT_TRUE(ShowWindowAndSettle());
    ASSERT_TRUE(ScreenShows(Shows(image, 200)));
    TestWindow elsewhere(RECT{500, 400, 530, 430}, WS_POPUP);  // meets nothing of the test window
    const RECT overRect = {200, 150, 230, 180};        // over the window's lower right part
    const uint32_t overColour = 0x0030C070;

    struct Step {
        const char* name;
        std::function<void()> act;
        int refreshes;
    };
    const Step steps[] = {
        {"another window activated elsewhere",
         [&] {
             const orvane_test::WindowPlace place = orvane_test::PlaceOf(elsewhere.hwnd());
             elsewhere.Show();
             EXPECT_TRUE(orvane_test::KeepInPlace({place}));
         },
         0},
        {"activated again while on top", [&] { SetForegroundWindow(window_.hwnd()); }, 0},
        {"raised while on top",
         [&] { SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }, 0},
        {"a window of another thread put over it",
         [&] {
             EXPECT_TRUE(orvane_test::KeepInPlace({{backdrop_.AddSolid(overRect, overColour), overRect}}));
             EXPECT_TRUE(orvane_test::WaitUntilScreenShows(overRect, [&](int, int) { return overColour; }));
             under_ = [&](int x, int y) {
                 const bool inOver = x >= overRect.left && x < overRect.right && y >= overRect.top && y < overRect.bottom;
                 return inOver ? overColour : PatternPixel(x, y, 0);
             };
         },
         0},
        // What that window showed over this one is read before the raise.
        {"raised above that window", [&] { SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        window_.ClearMessages();
        refreshes_.count = 0;
        step.act();
        orvane_test::PumpMessages(60);  // a refresh timer would fire meanwhile
        EXPECT_EQ(step.refreshes, window_.Count(WM_TIMER, kTimer));
        EXPECT_EQ(step.refreshes, refreshes_.count);
    }
    // The refresh took the window beneath into the background.
    EXPECT_TRUE(ScreenShows(Shows(image, 200)));
}

// DCs the program holds from the system: every GetDC, GetDCEx and
// GetWindowDC that gave one, less every ReleaseDC that took one back. The
// library is linked in, so its calls go through this program's imports.
class HeldDCs : public orvane_test::ActiveSeam<HeldDCs> {
public:
    bool applied() const { return get_.applied() && getEx_.applied() && window_.applied() && release_.applied(); }

    long held = 0;
    long windowDCs = 0;  // GetDCEx calls, the library's window DCs
    long screenDCs = 0;  // GetWindowDC calls, the library's screen DCs

private:
    static HDC WINAPI Get(HWND window)
    {
        const HDC dc = active().get_.original()(window);
        active().held += dc != nullptr;
        return dc;
    }
    static HDC WINAPI GetEx(HWND window, HRGN clip, DWORD flags)
    {
        const HDC dc = active().getEx_.original()(window, clip, flags);
        active().held += dc != nullptr;
        ++active().windowDCs;
        return dc;
    }
    static HDC WINAPI GetWindow(HWND window)
    {
        const HDC dc = active().window_.original()(window);
        active().held += dc != nullptr;
        ++active().screenDCs;
        return dc;
    }
    static int WINAPI Release(HWND window, HDC dc)
    {
        const int released = active().release_.original()(window, dc);
        active().held -= released == 1;
        return released;
    }

    orvane_test::ImportHook<decltype(GetDC)> get_{orvane_test::ThisProgram(), "USER32.dll", "GetDC", &Get};
    orvane_test::ImportHook<decltype(GetDCEx)> getEx_{orvane_test::ThisProgram(), "USER32.dll", "GetDCEx", &GetEx};
    orvane_test::ImportHook<decltype(GetWindowDC)> window_{orvane_test::ThisProgram(), "USER32.dll", "GetWindowDC",
                                                           &GetWindow};
    orvane_test::ImportHook<decltype(ReleaseDC)> release_{orvane_test::ThisProgram(), "USER32.dll", "ReleaseDC",
                                                          &Release};
};

// A drag of ten steps takes the window's DC and the screen's DC once and
// keeps them; each way a drag ends gives both back.
TEST_F(EmulatedMotionTest, ADragHoldsItsDCsOnceAndEveryEndGivesThemBack)
{
    LayeredImage image;
    DrawEllipse(image, 90, 70, 0);
    ASSERT_TRUE(renderer_.SetImage(&image, true, 0, false, 200));
    ASSERT_TRUE(ShowWindowAndSettle());

    struct End {
        const char* name;
        std::function<void(TestWindow& window, std::unique_ptr<EmulatedRenderer>& renderer, const HeldDCs& dcs)> act;
    };
    const End ends[] = {
        {"the modal move loop ends",
         [](TestWindow& w, auto&, const HeldDCs&) { SendMessageA(w.hwnd(), WM_EXITSIZEMOVE, 0, 0); }},
        {"no step for a while",
         [](TestWindow&, auto&, const HeldDCs& dcs) {
             const DWORD start = GetTickCount();
             while (dcs.held > 0 && GetTickCount() - start < 4 * orvane::DragHold::kIdleMs + 1000)
                 orvane_test::PumpMessages(20);
         }},
        {"the window is hidden", [](TestWindow& w, auto&, const HeldDCs&) { ShowWindow(w.hwnd(), SW_HIDE); }},
        {"the renderer goes (close, a new path)", [](TestWindow&, auto& renderer, const HeldDCs&) { renderer.reset(); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        TestWindow window(RECT{300, 200, 390, 270}, WS_POPUP);
        auto renderer = std::make_unique<EmulatedRenderer>(window.hwnd(), kTimer);
        renderer->fitToImage = true;
        window.SetHook([&renderer](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return renderer && renderer->HandleMessage(result, message, wParam, lParam);
        });
        ASSERT_TRUE(renderer->SetImage(&image, true, 0, false, 200));
        window.Show();
        orvane_test::PumpMessages(60);
        {
            HeldDCs dcs;
            ASSERT_TRUE(dcs.applied());
            for (int i = 1; i <= 10; ++i) {
                MoveWindow(window.hwnd(), 300 + 3 * i, 200 + i, 90, 70, TRUE);
                DispatchPending();
            }
            EXPECT_EQ(1, dcs.windowDCs);
            EXPECT_EQ(1, dcs.screenDCs);
            EXPECT_EQ(2, dcs.held);
            end.act(window, renderer, dcs);
            EXPECT_EQ(0, dcs.held) << "DCs still held";
        }
        window.SetHook(nullptr);
    }
}

}  // namespace
