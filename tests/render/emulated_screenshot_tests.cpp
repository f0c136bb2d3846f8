// SPDX-License-Identifier: MIT
// keldra's window over the same background twice: composed by the system (the
// layered path, under the X compositor) and composed by the library (the
// emulated path). Both pictures are saved beside the test as layered.png and
// emulated.png, and they must agree within 3 per channel at every pixel: the
// system rounds its own way.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/demo_image.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/png_writer.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::GradientPixel;

namespace {

const RECT kWindow = {200, 150, 300, 250};
const RECT kShot = {180, 130, 320, 270};  // the window and some of what lies around it
constexpr int kShotWidth = 140, kShotHeight = 140;

// The screen around keldra's window, shown on the chosen path.
std::vector<uint32_t> ShowDemo(bool emulated)
{
    orvane_test::TestWindow window(kWindow, WS_POPUP);
    HTALVOWINDOW controller = orvane_test::OpenTalvoWindowOnPath(window.hwnd(), 123, emulated);
    const bool layered = (GetWindowLongA(window.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    EXPECT_EQ(!emulated, layered);
    orvane_test::RefreshWait refreshWait(window.hwnd(), &GradientPixel);
    window.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        const bool handled = UpdateTalvoWindow(controller, message, wParam, lParam, result) != 0;
        refreshWait.After(message, lParam);
        return handled;
    });
    HTALVOBITMAP image = orvane_test::OpenDemoImage();
    EXPECT_TRUE(SetLayeredImage(controller, image, FALSE, 0x00FFFFFF, TRUE, 100));
    window.Show();
    orvane_test::PumpMessages(400);  // painting, refresh and the compositor
    std::vector<uint32_t> screen = orvane_test::ReadScreen(kShot);
    window.SetHook(nullptr);
    CloseTalvoWindow(&controller);
    CloseTalvoBitmap(&image);
    return screen;
}

int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

TEST(EmulatedScreenshot, AgreesWithTheSystemsCompositionWithin3)
{
    orvane_test::WindowThread backdrop;
    ASSERT_NE(nullptr, backdrop.AddGradient(RECT{0, 0, 640, 480}));
    orvane_test::PumpMessages(200);

    const std::vector<uint32_t> layered = ShowDemo(false);
    orvane_test::PumpMessages(200);
    const std::vector<uint32_t> emulated = ShowDemo(true);
    EXPECT_TRUE(orvane_test::WritePng("layered.png", kShotWidth, kShotHeight, layered, 2));
    EXPECT_TRUE(orvane_test::WritePng("emulated.png", kShotWidth, kShotHeight, emulated, 2));

    // Not agreement by absence: the window shows in both.
    int windowPixels = 0;
    for (int y = 0; y < kShotHeight; ++y)
        for (int x = 0; x < kShotWidth; ++x) {
            const size_t i = static_cast<size_t>(y) * kShotWidth + x;
            windowPixels += emulated[i] != GradientPixel(kShot.left + x, kShot.top + y);
            for (int shift : {0, 8, 16})
                ASSERT_LE(std::abs(Channel(layered[i], shift) - Channel(emulated[i], shift)), 3)
                    << "screen (" << kShot.left + x << ", " << kShot.top + y << "): layered " << std::hex
                    << layered[i] << ", emulated " << emulated[i];
        }
    // Three quarters of the window are not white: 7500 pixels blended, less
    // a few that happen to land on their own pattern value.
    EXPECT_GT(windowPixels, 7000);
}

}  // namespace
