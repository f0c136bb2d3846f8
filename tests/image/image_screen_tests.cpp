// SPDX-License-Identifier: MIT
// A PNG with per-pixel alpha, opened from its file and shown in a window as
// an application would, read back from the screen on both paths: composed
// by the system (layered, under the X compositor; the system rounds its own
// way, so within 3 per channel) and by the library (emulated, exact). The
// expected pixels come from the straight pixels that were encoded.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

#include "orvane/api/orvane.h"
#include "orvane/blend/premultiply.h"
#include "picture_fixtures.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::GradientPixel;

namespace {

const RECT kWindow = {200, 150, 296, 214};
constexpr int kWidth = 96, kHeight = 64;

// Straight alpha: a disc whose alpha falls from 255 at the centre to 0 at
// the rim, over colour bands; transparent outside it.
std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - kWidth / 2, dy = y - kHeight / 2;
            const int distance2 = dx * dx + dy * dy, radius2 = 30 * 30;
            const uint32_t a = distance2 >= radius2 ? 0 : 255 - 255 * distance2 / radius2;
            const uint32_t colour = x < 32 ? 0xE03020u : x < 64 ? 0x30D050u : 0x4060F0u;
            pixels.push_back(a << 24 | (colour ^ static_cast<uint32_t>(y * 3)));
        }
    }
    return pixels;
}

// Premultiplied `p` over `b`: the library's blend, or the system's exact over.
uint32_t ExpectedOver(uint32_t p, uint32_t b, bool emulated)
{
    const orvane_test::ShownOptions perPixel = {true, 0, false, 255};
    return emulated ? orvane_test::EmulatedPixel(p, b, perPixel) : orvane_test::LayeredPixel(p, b, perPixel);
}

class ImageScreenTest : public ::testing::TestWithParam<bool> {};

TEST_P(ImageScreenTest, DecodedPngShowsWithItsPerPixelAlpha)
{
    const bool emulated = GetParam();
    const std::vector<uint32_t> straight = Picture();
    const image_test::Bytes png = image_test::Encode(image_test::Container::Png, kWidth, kHeight, straight);
    ASSERT_FALSE(png.empty());
    const std::wstring folder = image_test::MakeScratchFolder();
    const std::wstring file = folder + L"\\disc.png";
    ASSERT_TRUE(image_test::WriteFileBytes(file, png));
    HTALVOBITMAP image = OpenTalvoBitmapFromFile(file.c_str());
    image_test::RemoveScratchFolder(folder);
    ASSERT_NE(nullptr, image);

    orvane_test::WindowThread backdrop;
    ASSERT_NE(nullptr, backdrop.AddGradient(RECT{0, 0, 640, 480}));
    orvane_test::PumpMessages(200);
    orvane_test::TestWindow window(kWindow, WS_POPUP);
    HTALVOWINDOW controller = orvane_test::OpenTalvoWindowOnPath(window.hwnd(), 123, emulated);
    EXPECT_EQ(!emulated, (GetWindowLongA(window.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0);
    orvane_test::RefreshWait refreshWait(window.hwnd(), &GradientPixel);
    window.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        const bool handled = UpdateTalvoWindow(controller, message, wParam, lParam, result) != 0;
        refreshWait.After(message, lParam);
        return handled;
    });
    EXPECT_EQ(1, SetLayeredImage(controller, image, TRUE, 0, FALSE, 255));
    window.Show();
    orvane_test::PumpMessages(400);  // painting, refresh and the compositor
    const std::vector<uint32_t> screen = orvane_test::ReadScreen(kWindow);
    window.SetHook(nullptr);
    CloseTalvoWindow(&controller);
    CloseTalvoBitmap(&image);

    const int tolerance = emulated ? 0 : 3;
    int shaded = 0;  // pixels where the picture changes the screen
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t under = GradientPixel(kWindow.left + x, kWindow.top + y);
            const uint32_t expected =
                ExpectedOver(orvane::PremultiplyPixel(straight[y * kWidth + x]), under, emulated);
            const uint32_t actual = screen[y * kWidth + x];
            shaded += expected != under;
            ASSERT_TRUE(orvane_test::WithinChannels(actual, expected, tolerance))
                << "window pixel (" << x << ", " << y << "): expected " << std::hex << expected << ", screen "
                << actual;
        }
    }
    // Not agreement by absence: most of the disc (about 2800 pixels) shows.
    EXPECT_GT(shaded, 2000);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, ImageScreenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Emulated" : "Layered";
                         });

}  // namespace
