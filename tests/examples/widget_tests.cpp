// SPDX-License-Identifier: MIT
// widget.exe on both paths: its ring's exact colour, the glass that changes
// from frame to frame, the see-through outside (the layered one needs the
// compositor: WidgetComposedTest), dragged with the X pointer by pixels that
// show and not by see-through ones, closed by the right button.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "tests/examples/example_process.h"
#include "tests/support/printers.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

namespace {

using orvane_test::ExampleProcess;
namespace XPointer = orvane_test::XPointer;

const int kSize = 128;
const uint32_t kRing = 0x2E4A7A;
// Image points: on the ring, on the glass the sweep turns over, in a corner.
const POINT kRingPoint = {64, 8};
const POINT kGlassPoint = {84, 64};
const POINT kCornerPoint = {3, 3};

POINT At(const RECT& window, POINT image) { return {window.left + image.x, window.top + image.y}; }

// Whether `upper` lies above `lower` among the top-level windows.
bool IsAbove(HWND upper, HWND lower)
{
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper) return true;
    return false;
}

class WidgetTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        const RECT work = orvane_test::WorkArea();
        place_ = {work.right - kSize - 16, work.top + 16, work.right - 16, work.top + 16 + kSize};
        // Another program's window beneath the widget and where it is dragged to.
        beneath_ = others_.AddPattern({place_.left - 260, place_.top, place_.right, place_.bottom + 200}, 1);
        ASSERT_NE(nullptr, beneath_);
        ASSERT_TRUE(widget_.Start(Emulated() ? "widget.exe /emulated" : "widget.exe /layered"));
        window_ = widget_.FindWindowOfClass("OrvaneWidget");
        ASSERT_NE(nullptr, window_) << "the widget's window did not appear";
        ASSERT_EQ(place_, orvane_test::WindowRect(window_));
        ASSERT_TRUE(RingShowsAt(place_));
    }

    bool Emulated() const { return GetParam(); }

    bool RingShowsAt(const RECT& window)
    {
        const POINT ring = At(window, kRingPoint);
        return orvane_test::WaitUntilScreenShows({ring.x, ring.y, ring.x + 1, ring.y + 1},
                                                 [](int, int) { return kRing; }, 3000);
    }

    RECT RectSoon(const RECT& expected)
    {
        RECT rect = orvane_test::WindowRect(window_);
        for (int i = 0; i < 200 && !(rect == expected); ++i) {
            Sleep(10);
            rect = orvane_test::WindowRect(window_);
        }
        return rect;
    }

    orvane_test::WindowThread others_;
    ExampleProcess widget_;
    HWND beneath_ = nullptr;
    RECT place_ = {};
    HWND window_ = nullptr;
};

TEST_P(WidgetTest, ShowsItsPathAndAnAnimatedGlass)
{
    const LONG exStyle = GetWindowLongA(window_, GWL_EXSTYLE);
    EXPECT_EQ(Emulated() ? 0 : WS_EX_LAYERED, exStyle & WS_EX_LAYERED);
    EXPECT_EQ(Emulated(), orvane_test::HasWindowRegion(window_));

    // The sweep passes the glass point once a turn (about 1.7 s): it takes
    // several values meanwhile.
    const POINT glass = At(place_, kGlassPoint);
    std::set<uint32_t> seen;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 4000 && seen.size() < 4; Sleep(20))
        seen.insert(orvane_test::ReadScreenPixel(glass.x, glass.y));
    EXPECT_GE(seen.size(), 4u) << "the glass does not change";

    if (Emulated()) {
        // Without a compositor only the emulated path shows what lies beneath.
        const POINT corner = At(place_, kCornerPoint);
        EXPECT_TRUE(orvane_test::WaitUntilScreenShows({corner.x, corner.y, corner.x + 4, corner.y + 4},
                                                      [](int x, int y) { return orvane_test::PatternPixel(x, y, 1); }));
    }
}

TEST_P(WidgetTest, ClosesOnTheRightButton)
{
    const POINT ring = At(place_, kRingPoint);
    ASSERT_TRUE(XPointer::Click(ring.x, ring.y, 3));
    EXPECT_EQ(0, widget_.WaitForExit());
    EXPECT_FALSE(IsWindow(window_));
}

INSTANTIATE_TEST_SUITE_P(Paths, WidgetTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Emulated" : "Layered");
                         });

// Dragged by the system's move loop, on the layered path. On the emulated
// path under Wine, with input through the X server, the loop ends after a
// step or two: the library's background refresh takes the window off the
// screen, the X focus falls to the desktop, and the loop loses its capture.
using WidgetDragTest = WidgetTest;

TEST_P(WidgetDragTest, DragsByPixelsThatShowNotBySeeThroughOnes)
{
    // The opaque ring, then the translucent glass.
    const POINT ring = At(place_, kRingPoint);
    ASSERT_TRUE(XPointer::Drag(ring, {ring.x - 100, ring.y + 80}, window_));
    RECT moved = {place_.left - 100, place_.top + 80, place_.right - 100, place_.bottom + 80};
    EXPECT_EQ(moved, RectSoon(moved));
    ASSERT_TRUE(RingShowsAt(moved));
    const POINT glass = At(moved, kGlassPoint);
    ASSERT_TRUE(XPointer::Drag(glass, {glass.x - 130, glass.y + 60}, window_));
    moved = {moved.left - 130, moved.top + 60, moved.right - 130, moved.bottom + 60};
    EXPECT_EQ(moved, RectSoon(moved));
    EXPECT_TRUE(RingShowsAt(moved)) << "the ring at its new place";

    // A see-through pixel is not the widget's: the press goes to the window
    // beneath, which comes forward, and nothing moves.
    const POINT corner = At(moved, kCornerPoint);
    ASSERT_TRUE(XPointer::Drag(corner, {corner.x + 60, corner.y - 50}));
    Sleep(200);
    EXPECT_EQ(moved, orvane_test::WindowRect(window_));
    EXPECT_TRUE(IsAbove(beneath_, window_)) << "the press did not reach the window beneath";
}

INSTANTIATE_TEST_SUITE_P(Layered, WidgetDragTest, ::testing::Values(false));

// The emulated path dragged through the system's input queue, where the
// refresh takes neither focus nor capture.
using WidgetQueuedDragTest = WidgetTest;

TEST_P(WidgetQueuedDragTest, DragsByTheRing)
{
    const POINT ring = At(place_, kRingPoint);
    ASSERT_TRUE(orvane_test::QueuedPointer::Drag(ring, {ring.x - 100, ring.y + 80}, window_));
    const RECT moved = {place_.left - 100, place_.top + 80, place_.right - 100, place_.bottom + 80};
    EXPECT_EQ(moved, RectSoon(moved));
    EXPECT_TRUE(RingShowsAt(moved)) << "the ring at its new place";
}

INSTANTIATE_TEST_SUITE_P(Emulated, WidgetQueuedDragTest, ::testing::Values(true));

// The layered path composed by the compositor: the corners show what lies beneath.
using WidgetComposedTest = WidgetTest;

TEST_P(WidgetComposedTest, ShowsWhatLiesBeneathItsCorners)
{
    for (POINT image : {POINT{0, 0}, POINT{kSize - 4, 0}, POINT{0, kSize - 4}, POINT{kSize - 4, kSize - 4}}) {
        const POINT corner = At(place_, image);
        std::string mismatch;
        EXPECT_TRUE(orvane_test::WaitUntilScreenNear({corner.x, corner.y, corner.x + 4, corner.y + 4},
                                                     [](int x, int y) { return orvane_test::PatternPixel(x, y, 1); },
                                                     0, 2000, &mismatch))
            << mismatch;
    }
}

INSTANTIATE_TEST_SUITE_P(Layered, WidgetComposedTest, ::testing::Values(false));

}  // namespace
