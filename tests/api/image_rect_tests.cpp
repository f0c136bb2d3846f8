// SPDX-License-Identifier: MIT
// UpdateLayeredImageRect through orvane.dll, on both paths: a 32 x 32 hand
// moved over the image for 100 frames, each frame shown by its changed
// rectangle alone, the screen compared with the blend formulas; what the
// emulated path does to the window's region; and the errors.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::BackdropPattern;
using orvane_test::ImportHook;
using orvane_test::IsShown;
using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::ScreenShowsImage;
using orvane_test::ShownOptions;
using orvane_test::TestWindow;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 77;
constexpr int kWidth = 160, kHeight = 96, kHand = 32;

// The hand at `frame`: a disc, opaque in the middle and fading to nothing at
// its rim, its colour changing with the frame; 0 where it lets the image show.
uint32_t HandPixel(int x, int y, int frame)
{
    const int dx = 2 * x - 31, dy = 2 * y - 31, d2 = dx * dx + dy * dy;  // twice the distance from the centre, squared
    if (d2 >= 32 * 32) return 0;
    const uint32_t a = d2 <= 20 * 20 ? 255 : static_cast<uint32_t>(255 - (d2 - 400) * 254 / (1024 - 400));
    const uint32_t r = static_cast<uint32_t>(x * 8 + frame) & 0xFF, g = static_cast<uint32_t>(y * 8 + 2 * frame) & 0xFF;
    const uint32_t b = 0x40;
    return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | (b * a / 255);
}

// Where the hand stands at `frame` (1 to 100): from the left edge over the
// visible bands into the transparent (or keyed) one, and up and down.
RECT HandRect(int frame)
{
    const int x = (frame - 1) * (kWidth - kHand) / 99, y = 8 + frame * 3 % 56;
    return RECT{x, y, x + kHand, y + kHand};
}

uint32_t* Row(HTALVOBITMAP image, int y) { return static_cast<uint32_t*>(GetLayeredImageScanLine(image, y)); }

// The image's shape as the system would hold it, built from its pixels.
HRGN ExpectedRegion(HTALVOBITMAP image, const ShownOptions& options)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth;) {
            if (!IsShown(Row(image, y)[x], options)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < kWidth && IsShown(Row(image, y)[end], options)) ++end;
            HRGN run = CreateRectRgn(x, y, end, y + 1);
            CombineRgn(region, region, run, RGN_OR);
            DeleteObject(run);
            x = end;
        }
    return region;
}

bool WindowRegionIs(HWND window, HRGN expected)
{
    HRGN actual = CreateRectRgn(0, 0, 0, 0);
    const bool equal = GetWindowRgn(window, actual) != ERROR && EqualRgn(actual, expected);
    DeleteObject(actual);
    return equal;
}

// SetWindowRgn calls of orvane.dll while this lives.
class RegionCalls : public orvane_test::ActiveSeam<RegionCalls> {
public:
    RegionCalls() : hook_(OrvaneDll(), "user32.dll", "SetWindowRgn", &Record) {}
    bool applied() const { return hook_.applied(); }
    int calls = 0;

private:
    static int WINAPI Record(HWND window, HRGN region, BOOL redraw)
    {
        ++active().calls;
        return active().hook_.original()(window, region, redraw);
    }
    ImportHook<decltype(SetWindowRgn)> hook_;
};

const struct {
    const char* name;
    HTALVOBITMAP (*open)(int width, int height);
    ShownOptions options;
} kOptions[] = {
    {"per-pixel alpha at 200", &orvane_test::OpenAlphaBands, {true, 0, false, 200}},
    {"colour key, opaque", &orvane_test::OpenKeyedBands, {false, orvane_test::kBandKey, true, 255}},
};

class ImageRectTest : public ::testing::Test {
protected:
    ImageRectTest() : pattern_(backdrop_.AddPattern({0, 0, 640, 480}, 0)) {}

    ~ImageRectTest() override
    {
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    void SetUp() override { ASSERT_NE(nullptr, pattern_); }

    // A window whose procedure forwards nothing, served by a subclassing
    // controller that prefers `path`.
    void Open(DWORD path, bool withoutIndirectUpload = false)
    {
        CloseTalvoWindow(&controller_);
        window_.reset();
        window_.reset(new TestWindow({120, 100, 120 + kWidth, 100 + kHeight}, WS_POPUP));
        refreshWait_ = std::make_unique<orvane_test::RefreshWait>(window_->hwnd(), &BackdropPattern);
        window_->SetHook([this](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
            refreshWait_->After(message, lParam);
            return false;
        });
        window_->Show();
        {
            std::unique_ptr<LayeredBindingSeam> seam;
            if (withoutIndirectUpload) seam = std::make_unique<LayeredBindingSeam>(OrvaneDll(), "UpdateLayeredWindowIndirect");
            controller_ = OpenTalvoWindowEx(window_->hwnd(), kTimer, TALVO_OPEN_SUBCLASS);
        }
        ASSERT_NE(nullptr, controller_);
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
    }

    HWND hwnd() const { return window_->hwnd(); }

    WindowThread backdrop_;
    HWND pattern_;
    std::unique_ptr<orvane_test::RefreshWait> refreshWait_;  // outlives the window's hook
    std::unique_ptr<TestWindow> window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
};

TEST_F(ImageRectTest, AHandMovedForAHundredFramesShowsExactlyOnBothPaths)
{
    for (bool withoutIndirectUpload : {false, true})
        for (DWORD path : {TALVO_PATH_LAYERED, TALVO_PATH_EMULATED})
            for (const auto& option : kOptions) {
                if (withoutIndirectUpload && path == TALVO_PATH_EMULATED) continue;
                SCOPED_TRACE(::testing::Message() << "path " << path << ", " << option.name
                                                  << (withoutIndirectUpload ? ", no UpdateLayeredWindowIndirect" : ""));
                Open(path, withoutIndirectUpload);
                image_ = option.open(kWidth, kHeight);
                const ShownOptions& o = option.options;
                std::vector<uint32_t> base(static_cast<size_t>(kWidth) * kHeight);
                for (int y = 0; y < kHeight; ++y) std::memcpy(&base[static_cast<size_t>(y) * kWidth], Row(image_, y), 4 * kWidth);
                ASSERT_TRUE(SetLayeredImage(controller_, image_, o.perPixelAlpha, o.colourKey, o.useColourKey, o.alpha));
                ASSERT_EQ(path, GetTalvoWindowPath(controller_));
                orvane_test::PumpMessages(50);

                RegionCalls regionCalls;
                ASSERT_TRUE(regionCalls.applied());
                int shapeChanges = 0;
                HRGN shape = ExpectedRegion(image_, o);
                RECT previous = {0, 0, 0, 0};
                for (int frame = 1; frame <= 100; ++frame) {
                    const RECT hand = HandRect(frame);
                    // The old hand's pixels back as they were, then the new hand.
                    for (int y = previous.top; y < previous.bottom; ++y)
                        std::memcpy(Row(image_, y) + previous.left, &base[static_cast<size_t>(y) * kWidth + previous.left],
                                    4 * static_cast<size_t>(previous.right - previous.left));
                    for (int y = 0; y < kHand; ++y)
                        for (int x = 0; x < kHand; ++x)
                            if (const uint32_t p = HandPixel(x, y, frame)) Row(image_, hand.top + y)[hand.left + x] = p;
                    RECT changed;
                    if (frame == 1) changed = hand;
                    else UnionRect(&changed, &previous, &hand);
                    ASSERT_TRUE(UpdateLayeredImageRect(controller_, &changed)) << "frame " << frame;
                    previous = hand;

                    if (path == TALVO_PATH_EMULATED && o.useColourKey + o.perPixelAlpha) {
                        HRGN next = ExpectedRegion(image_, o);
                        if (!EqualRgn(next, shape)) ++shapeChanges;
                        DeleteObject(shape);
                        shape = next;
                        ASSERT_TRUE(WindowRegionIs(hwnd(), shape)) << "frame " << frame;
                    }
                    if (frame == 1 || frame == 50 || frame == 100)
                        EXPECT_TRUE(ScreenShowsImage(hwnd(), path, image_, o, &BackdropPattern)) << "frame " << frame;
                    else
                        orvane_test::PumpMessages(0);
                }
                DeleteObject(shape);
                if (path == TALVO_PATH_EMULATED) {
                    // The region is set again exactly when the shape changed,
                    // which the hand does only over the band it does not show.
                    EXPECT_LT(0, shapeChanges);
                    EXPECT_GT(100, shapeChanges);
                    EXPECT_EQ(shapeChanges, regionCalls.calls);
                }
                // The window kept its place and size.
                RECT w;
                GetWindowRect(hwnd(), &w);
                EXPECT_EQ((RECT{120, 100, 120 + kWidth, 100 + kHeight}), w);
                CloseTalvoWindow(&controller_);
                CloseTalvoBitmap(&image_);
            }
}

TEST_F(ImageRectTest, RectanglesAreClippedAndCheckedAndNeedAnImageShown)
{
    for (DWORD path : {TALVO_PATH_LAYERED, TALVO_PATH_EMULATED}) {
        SCOPED_TRACE(::testing::Message() << "path " << path);
        Open(path);
        image_ = orvane_test::OpenAlphaBands(kWidth, kHeight);
        const RECT some = {4, 4, 20, 20};

        SetLastError(0);
        EXPECT_FALSE(UpdateLayeredImageRect(nullptr, &some));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
        SetLastError(0);
        EXPECT_FALSE(UpdateLayeredImageRect(controller_, &some));
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_FOUND), GetLastError()) << "no image shown yet";

        const ShownOptions o = {true, 0, false, 255};
        ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
        const struct {
            RECT rect;
            bool ok;
        } cases[] = {
            {{30, 10, 10, 40}, false},                 // right before left
            {{10, 40, 30, 10}, false},                 // bottom before top
            {{10, 10, 10, 40}, true},                  // empty
            {{500, 500, 600, 600}, true},              // off the image
            {{-50, -50, kWidth + 50, kHeight + 50}, true},  // clipped to the image
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                              << c.rect.bottom);
            // Pixels changed everywhere: only a clipped rectangle that covers
            // the image shows them all.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) Row(image_, y)[x] ^= 0x00030303u & (Row(image_, y)[x] >> 24) * 0x010101u;
            SetLastError(0);
            EXPECT_EQ(c.ok, UpdateLayeredImageRect(controller_, &c.rect) != 0);
            if (!c.ok) {
                EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
            }
        }
        EXPECT_TRUE(ScreenShowsImage(hwnd(), path, image_, o, &BackdropPattern));
        // Null: the whole image.
        for (int y = 0; y < kHeight; ++y) Row(image_, y)[kWidth / 2] = 0xFF102030u;
        EXPECT_TRUE(UpdateLayeredImageRect(controller_, nullptr));
        EXPECT_TRUE(ScreenShowsImage(hwnd(), path, image_, o, &BackdropPattern));

        DestroyWindow(hwnd());
        SetLastError(0);
        EXPECT_FALSE(UpdateLayeredImageRect(controller_, &some));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }
}

}  // namespace
