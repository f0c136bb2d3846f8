// SPDX-License-Identifier: MIT
// clock.exe on both paths: the GDI-drawn face in its exact colours, the key
// colour cut away so that what lies beneath shows there (no compositor
// needed: the window is shaped), dragged by the face with the X pointer,
// closed by the right button.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/examples/example_process.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

namespace {

using orvane_test::ExampleProcess;
namespace XPointer = orvane_test::XPointer;

const int kSize = 160;
const uint32_t kFace = 0xF5F0E1;
const uint32_t kRim = 0x3C3C48;
// Image points: the face between two hour marks, beyond every hand; the rim at 12.
const POINT kFacePoint = {96, 18};
const POINT kRimPoint = {80, 4};

POINT At(const RECT& window, POINT image) { return {window.left + image.x, window.top + image.y}; }

class ClockTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const RECT work = orvane_test::WorkArea();
        place_ = {work.left + 32, work.top + 32, work.left + 32 + kSize, work.top + 32 + kSize};
        ASSERT_NE(nullptr, others_.AddPattern({place_.left - 32, place_.top - 32, place_.right + 140, place_.bottom + 100}, 2));
        ASSERT_TRUE(clock_.Start(Emulated() ? "clock.exe /emulated" : "clock.exe /layered"));
        window_ = clock_.FindWindowOfClass("OrvaneClock");
        ASSERT_NE(nullptr, window_) << "the clock's window did not appear";
        ASSERT_EQ(place_, orvane_test::WindowRect(window_));
    }

    bool Emulated() const { return GetParam(); }

    // The face and rim in their colours, and the four corners showing the pattern beneath.
    void ExpectShownAt(const RECT& window)
    {
        const POINT face = At(window, kFacePoint), rim = At(window, kRimPoint);
        EXPECT_TRUE(orvane_test::WaitUntilScreenShows({face.x, face.y, face.x + 1, face.y + 1},
                                                      [](int, int) { return kFace; }, 3000));
        EXPECT_EQ(kRim, orvane_test::ReadScreenPixel(rim.x, rim.y));
        for (POINT image : {POINT{0, 0}, POINT{kSize - 6, 0}, POINT{0, kSize - 6}, POINT{kSize - 6, kSize - 6}}) {
            const POINT corner = At(window, image);
            std::string mismatch;
            EXPECT_TRUE(orvane_test::WaitUntilScreenNear({corner.x, corner.y, corner.x + 6, corner.y + 6},
                                                         [](int x, int y) { return orvane_test::PatternPixel(x, y, 2); },
                                                         0, 2000, &mismatch))
                << mismatch;
        }
    }

    orvane_test::WindowThread others_;
    ExampleProcess clock_;
    RECT place_ = {};
    HWND window_ = nullptr;
};

TEST_P(ClockTest, ShowsItsFaceCutToShapeOnItsPath)
{
    EXPECT_EQ(Emulated() ? 0 : WS_EX_LAYERED, GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_LAYERED);
    if (!Emulated()) {
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(window_, &key, &alpha, &flags));
        EXPECT_EQ(static_cast<COLORREF>(RGB(255, 0, 255)), key);
        EXPECT_NE(0u, flags & LWA_COLORKEY);
    }
    ExpectShownAt(place_);
}

TEST_P(ClockTest, ClosesOnTheRightButton)
{
    const POINT face = At(place_, kFacePoint);
    ASSERT_TRUE(XPointer::Click(face.x, face.y, 3));
    EXPECT_EQ(0, clock_.WaitForExit());
    EXPECT_FALSE(IsWindow(window_));
}

INSTANTIATE_TEST_SUITE_P(Paths, ClockTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Emulated" : "Layered");
                         });

// Dragged by the system's move loop, on the layered path. On the emulated
// path under Wine, with input through the X server, the loop ends after a
// step or two: the library's background refresh takes the window off the
// screen, the X focus falls to the desktop, and the loop loses its capture
// (widget_tests drags that path through the system's input queue).
using ClockDragTest = ClockTest;

TEST_P(ClockDragTest, DragsByItsFace)
{
    const POINT face = At(place_, kFacePoint);
    ASSERT_TRUE(XPointer::Drag(face, {face.x + 120, face.y + 70}, window_));
    const RECT moved = {place_.left + 120, place_.top + 70, place_.right + 120, place_.bottom + 70};
    RECT rect = orvane_test::WindowRect(window_);
    for (int i = 0; i < 200 && !(rect == moved); ++i, Sleep(10)) rect = orvane_test::WindowRect(window_);
    EXPECT_EQ(moved, rect);
    ExpectShownAt(moved);
}

INSTANTIATE_TEST_SUITE_P(Layered, ClockDragTest, ::testing::Values(false));

}  // namespace
