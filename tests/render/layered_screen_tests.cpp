// SPDX-License-Identifier: MIT
// What a layered window shows on the screen, composed by the X compositor
// over a backdrop window of another thread. Through orvane.dll, as an
// application uses it. Expected pixels come from a plain alpha blend written
// here; the system rounds its own way, so each channel may be off by 3.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/message_pump.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::IsShown;
using orvane_test::LayeredPixel;
using orvane_test::ShownOptions;
using orvane_test::TestWindow;
using orvane_test::WindowThread;

namespace {

const RECT kBackdropRect = {100, 100, 400, 300};
const uint32_t kBackdrop = 0x3060C0;  // 0x00RRGGBB
const RECT kWindowRect = {150, 150, 350, 200};
const int kBandWidth = 16;
const int kBands = 4;

// Colour key and constant alpha: key pixels show the background, others blend at `alpha`.
uint32_t KeyedExpectation(uint32_t pixel, COLORREF key, BYTE alpha)
{
    const ShownOptions keyed = {false, key, true, alpha};
    return IsShown(pixel, keyed) ? LayeredPixel(pixel, kBackdrop, keyed) : kBackdrop;
}

// Premultiplied 0xAARRGGBB faded by the constant alpha.
uint32_t PerPixelExpectation(uint32_t pixel, BYTE constant)
{
    return LayeredPixel(pixel, kBackdrop, {true, 0, false, constant});
}

// An image of vertical bands of 16 columns, one pixel value each.
HTALVOBITMAP OpenBands(const uint32_t (&bands)[kBands], int height = 24)
{
    HTALVOBITMAP image = OpenTalvoBitmap(kBandWidth * kBands, height);
    for (int row = 0; row < height; ++row) {
        auto* line = static_cast<uint32_t*>(GetLayeredImageScanLine(image, row));
        for (int x = 0; x < kBandWidth * kBands; ++x) line[x] = bands[x / kBandWidth];
    }
    return image;
}

std::string Hex(uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(pixel));
    return text;
}

template <typename Expect>
::testing::AssertionResult ScreenShows(HWND window, const uint32_t (&bands)[kBands], Expect expect)
{
    // Let the window paint, the backdrop repaint and the compositor catch up.
    orvane_test::PumpMessages(300);
    const RECT rect = orvane_test::WindowRect(window);
    const int width = rect.right - rect.left;
    if (width != kBandWidth * kBands)
        return ::testing::AssertionFailure() << "window width " << width;
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(rect);
    for (size_t i = 0; i < screen.size(); ++i) {
        const int x = static_cast<int>(i % width);
        const uint32_t expected = expect(bands[x / kBandWidth]);
        if (!orvane_test::WithinChannels(screen[i], expected, 3))
            return ::testing::AssertionFailure() << "pixel (" << x << ", " << i / width << ") of the window: expected "
                                                 << Hex(expected) << ", screen " << Hex(screen[i]);
    }
    return ::testing::AssertionSuccess();
}

class LayeredScreenTest : public ::testing::Test {
protected:
    LayeredScreenTest() : backdropWindow_(backdrop_.AddSolid(kBackdropRect, kBackdrop)), window_(kWindowRect)
    {
        controller_ = OpenTalvoWindow(window_.hwnd(), 123);
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        });
    }

    ~LayeredScreenTest() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&first_);
        CloseTalvoBitmap(&second_);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, backdropWindow_);
        ASSERT_NE(nullptr, window_.hwnd());
        ASSERT_NE(nullptr, controller_);
        // The backdrop alone, before anything is shown over it.
        ShowWindow(window_.hwnd(), SW_HIDE);
        orvane_test::PumpMessages(200);
        ASSERT_EQ(kBackdrop, orvane_test::ReadScreenPixel(160, 160));
        ShowWindow(window_.hwnd(), SW_SHOWNA);
    }

    WindowThread backdrop_;  // windows of another thread, as another program's
    HWND backdropWindow_;    // the solid one under the test window
    TestWindow window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP first_ = nullptr;
    HTALVOBITMAP second_ = nullptr;
};

// White (the key), two colours and black; the alpha bytes play no part.
const uint32_t kKeyedBands[kBands] = {0xFFFFFFFF, 0x00C04010, 0x8010C040, 0x00000000};
// Premultiplied: opaque, half, quarter and fully transparent.
const uint32_t kAlphaBands[kBands] = {0xFFC04010, 0x80804000, 0x40004040, 0x00000000};

TEST_F(LayeredScreenTest, ColourKeyIsSeeThroughAndTheRestAtConstantAlpha)
{
    first_ = OpenBands(kKeyedBands);
    ASSERT_TRUE(SetLayeredImage(controller_, first_, FALSE, 0x00FFFFFF, TRUE, 100));
    EXPECT_TRUE(ScreenShows(window_.hwnd(), kKeyedBands,
                            [](uint32_t pixel) { return KeyedExpectation(pixel, 0xFFFFFF, 100); }));
}

TEST_F(LayeredScreenTest, ConstantAlphaWithoutKeyCoversTheWholeImage)
{
    first_ = OpenBands(kKeyedBands);
    ASSERT_TRUE(SetLayeredImage(controller_, first_, FALSE, 0x00FFFFFF, FALSE, 180));
    EXPECT_TRUE(ScreenShows(window_.hwnd(), kKeyedBands,
                            [](uint32_t pixel) { return LayeredPixel(pixel, kBackdrop, {false, 0x00FFFFFF, false, 180}); }));
}

TEST_F(LayeredScreenTest, PerPixelAlphaShowsThePremultipliedImage)
{
    first_ = OpenBands(kAlphaBands);
    for (uint32_t constant : {255u, 128u}) {
        SCOPED_TRACE(constant);
        ASSERT_TRUE(SetLayeredImage(controller_, first_, TRUE, 0, FALSE, static_cast<BYTE>(constant)));
        EXPECT_TRUE(ScreenShows(window_.hwnd(), kAlphaBands, [constant](uint32_t pixel) {
            return PerPixelExpectation(pixel, static_cast<BYTE>(constant));
        }));
    }
}

TEST_F(LayeredScreenTest, ColourKeyThenPerPixelShowsTheSecondImage)
{
    first_ = OpenBands(kKeyedBands);
    second_ = OpenBands(kAlphaBands);
    ASSERT_TRUE(SetLayeredImage(controller_, first_, FALSE, 0x00FFFFFF, TRUE, 100));
    ASSERT_TRUE(ScreenShows(window_.hwnd(), kKeyedBands,
                            [](uint32_t pixel) { return KeyedExpectation(pixel, 0xFFFFFF, 100); }));
    ASSERT_TRUE(SetLayeredImage(controller_, second_, TRUE, 0, FALSE, 255));
    EXPECT_TRUE(ScreenShows(window_.hwnd(), kAlphaBands,
                            [](uint32_t pixel) { return PerPixelExpectation(pixel, 255); }));
}

TEST_F(LayeredScreenTest, PerPixelThenColourKeyShowsTheSecondImage)
{
    first_ = OpenBands(kAlphaBands);
    second_ = OpenBands(kKeyedBands);
    ASSERT_TRUE(SetLayeredImage(controller_, first_, TRUE, 0, FALSE, 255));
    ASSERT_TRUE(ScreenShows(window_.hwnd(), kAlphaBands,
                            [](uint32_t pixel) { return PerPixelExpectation(pixel, 255); }));
    ASSERT_TRUE(SetLayeredImage(controller_, second_, FALSE, 0x00FFFFFF, TRUE, 100));
    EXPECT_TRUE(ScreenShows(window_.hwnd(), kKeyedBands,
                            [](uint32_t pixel) { return KeyedExpectation(pixel, 0xFFFFFF, 100); }));
}

}  // namespace
