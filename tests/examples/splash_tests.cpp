// SPDX-License-Identifier: MIT
// splash.exe: the PNG with its own alpha in the middle of the work area,
// fading in, fully shown at the peak, fading out, gone, exit code 0. The
// emulated path shows the library's blend exactly without a compositor; the
// layered one is composed only with it (SplashComposedTest).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/examples/example_process.h"
#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"
#include "tests/support/window_thread.h"

namespace {

using orvane_test::ExampleProcess;

const int kPhase = 3;
// An opaque pixel of splash.png (the middle of its yellow disc).
const POINT kProbe = {52, 56};

// What a fade through the constant alpha showed at the probe.
struct FadeSeen {
    bool rising = false;      // a value between the desktop and the peak before the peak
    bool peak = false;        // the whole picture, fully shown
    bool falling = false;     // a value between them after the peak
    std::string peakMismatch; // the last difference from the full picture
};

class SplashTestBase : public ::testing::Test {
protected:
    void Load()
    {
        HTALVOBITMAP image = OpenTalvoBitmapFromFile(L"splash.png");
        ASSERT_NE(nullptr, image) << "splash.png, error " << GetLastError();
        width_ = GetLayeredImageWidth(image);
        height_ = GetLayeredImageHeight(image);
        for (int y = 0; y < height_; ++y) {
            const uint32_t* row = static_cast<const uint32_t*>(GetLayeredImageScanLine(image, y));
            pixels_.insert(pixels_.end(), row, row + width_);
        }
        CloseTalvoBitmap(&image);
        ASSERT_EQ(255u, Pixel(kProbe.x, kProbe.y) >> 24);
        const RECT work = orvane_test::WorkArea();
        place_.left = (work.left + work.right - width_) / 2;
        place_.top = (work.top + work.bottom - height_) / 2;
        place_.right = place_.left + width_;
        place_.bottom = place_.top + height_;
        ASSERT_NE(nullptr, others_.AddPattern({place_.left - 20, place_.top - 20, place_.right + 20, place_.bottom + 20},
                                              kPhase));
    }

    uint32_t Pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

    // The screen at (x, y) with the splash fully shown over the pattern.
    uint32_t Shown(int x, int y, bool emulated) const
    {
        const orvane_test::ShownOptions options = {true, 0, false, 255};
        const uint32_t pixel = Pixel(x - place_.left, y - place_.top);
        const uint32_t beneath = orvane_test::PatternPixel(x, y, kPhase);
        return emulated ? orvane_test::EmulatedPixel(pixel, beneath, options)
                        : orvane_test::LayeredPixel(pixel, beneath, options);
    }

    // Watches the probe from the start to the end of the process.
    FadeSeen Watch(ExampleProcess& splash, bool emulated, int tolerance)
    {
        FadeSeen seen;
        const int x = place_.left + kProbe.x, y = place_.top + kProbe.y;
        const uint32_t desktop = orvane_test::PatternPixel(x, y, kPhase), peak = Shown(x, y, emulated);
        for (DWORD start = GetTickCount(); splash.Running() && GetTickCount() - start < 20000; Sleep(2)) {
            const uint32_t now = orvane_test::ReadScreenPixel(x, y);
            if (orvane_test::WithinChannels(now, peak, tolerance)) {
                if (!seen.peak)
                    seen.peak = orvane_test::WaitUntilScreenNear(
                        place_, [&](int px, int py) { return Shown(px, py, emulated); }, tolerance, 0,
                        &seen.peakMismatch);
                seen.falling = false;
            } else if (!orvane_test::WithinChannels(now, desktop, tolerance)) {
                (seen.peak ? seen.falling : seen.rising) = true;
            }
        }
        return seen;
    }

    void ExpectFade(bool emulated, int tolerance)
    {
        ASSERT_NO_FATAL_FAILURE(Load());
        ExampleProcess splash;
        ASSERT_TRUE(splash.Start(emulated ? "splash.exe /emulated" : "splash.exe"));
        const FadeSeen seen = Watch(splash, emulated, tolerance);
        EXPECT_TRUE(seen.rising) << "no fade in";
        EXPECT_TRUE(seen.peak) << "never fully shown: " << seen.peakMismatch;
        EXPECT_TRUE(seen.falling) << "no fade out";
        EXPECT_EQ(0, splash.WaitForExit());
        std::string mismatch;
        EXPECT_TRUE(orvane_test::WaitUntilScreenNear(
            place_, [](int x, int y) { return orvane_test::PatternPixel(x, y, kPhase); }, 0, 2000, &mismatch))
            << "after the splash: " << mismatch;
    }

    orvane_test::WindowThread others_;
    std::vector<uint32_t> pixels_;
    int width_ = 0, height_ = 0;
    RECT place_ = {};
};

using SplashTest = SplashTestBase;

TEST_F(SplashTest, EmulatedFadesInShowsThePictureExactlyFadesOutAndEnds) { ExpectFade(true, 0); }

TEST_F(SplashTest, EndsWithOneWhenThePictureCannotBeRead)
{
    ExampleProcess splash;
    ASSERT_TRUE(splash.Start("splash.exe no-such-picture.png"));
    EXPECT_EQ(1, splash.WaitForExit());
}

using SplashComposedTest = SplashTestBase;

// The system rounds its own way: within 3 per channel.
TEST_F(SplashComposedTest, LayeredFadesInShowsThePictureFadesOutAndEnds) { ExpectFade(false, 3); }

}  // namespace
