// SPDX-License-Identifier: MIT
// WindowStack when the system's window list changes under the walk: another
// program reordering windows can lead GetWindow round in a circle. Here the
// circle is made by answering GetWindow for two real windows with each other.
#include <gtest/gtest.h>

#include <windows.h>

#include "orvane/shape/window_stack.h"
#include "tests/support/import_hook.h"
#include "tests/support/test_window.h"

using orvane::WindowStack;
using orvane::WindowStackEntry;
using orvane_test::ImportHook;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;

namespace {

HWND circle[2] = {};
long calls = 0;
const long kGiveUp = 30000;  // then the circle opens, so a walk without bound still ends

HWND WINAPI CircularGetWindow(HWND window, UINT)
{
    if (++calls > kGiveUp) return nullptr;
    return window == circle[0] ? circle[1] : circle[0];
}

TEST(WindowStackWalk, AWindowListThatLoopsEndsTheWalk)
{
    TestWindow first(RECT{10, 10, 20, 20}, WS_POPUP), second(RECT{30, 10, 40, 20}, WS_POPUP);
    first.Show();
    second.Show();
    circle[0] = first.hwnd();
    circle[1] = second.hwnd();
    calls = 0;

    int entries = 0;
    {
        // The window after the uppermost is circle[0], and each one's next the other.
        ImportHook<decltype(GetWindow)> walk(ThisProgram(), "USER32.dll", "GetWindow", &CircularGetWindow);
        ASSERT_TRUE(walk.applied());
        WindowStack stack;
        for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next) ++entries;
    }
    // At most 10,000 steps, and one call more that finds the step taken.
    EXPECT_LE(calls, 10001);
    EXPECT_EQ(10000, entries);
}

}  // namespace
