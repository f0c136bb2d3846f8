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
long calls[2] = {};      // GW_HWNDPREV, GW_HWNDNEXT
const long kGiveUp = 30000;  // then the circle opens, so a walk without bound still ends

HWND WINAPI CircularGetWindow(HWND window, UINT command)
{
    const int direction = command == GW_HWNDPREV ? 0 : 1;
    ++calls[direction];
    if (calls[direction] > kGiveUp) return nullptr;
    return window == circle[0] ? circle[1] : circle[0];
}

HWND WINAPI FirstOfCircle() { return circle[0]; }

HWND foregroundAnswer = nullptr;
HWND WINAPI AnsweredForeground() { return foregroundAnswer; }

TEST(WindowStackWalk, AWindowListThatLoopsEndsBothWalks)
{
    TestWindow first(RECT{10, 10, 20, 20}, WS_POPUP), second(RECT{30, 10, 40, 20}, WS_POPUP);
    first.Show();
    second.Show();
    circle[0] = first.hwnd();
    circle[1] = second.hwnd();
    calls[0] = calls[1] = 0;

    int entries = 0;
    {
        ImportHook<decltype(GetWindow)> walk(ThisProgram(), "USER32.dll", "GetWindow", &CircularGetWindow);
        ImportHook<decltype(GetForegroundWindow)> foreground(ThisProgram(), "USER32.dll", "GetForegroundWindow",
                                                             &FirstOfCircle);
        ASSERT_TRUE(walk.applied());
        ASSERT_TRUE(foreground.applied());
        WindowStack stack;
        for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next) ++entries;
    }
    // At most 10,000 steps each, and one call more that finds the step taken.
    EXPECT_LE(calls[0], 10001) << "climb to the top";
    EXPECT_LE(calls[1], 10001) << "walk down";
    EXPECT_EQ(10000, entries);
}

// With no window in the foreground (Windows then answers null, Wine its
// desktop window) the walk starts at the top of the list: the windows are
// listed, each once, and the desktop window is not among them.
TEST(WindowStackWalk, WithoutAForegroundWindowTheWalkStartsAtTheTop)
{
    TestWindow window(RECT{10, 10, 20, 20}, WS_POPUP);
    window.Show();
    for (HWND answer : {static_cast<HWND>(nullptr), GetDesktopWindow()}) {
        SCOPED_TRACE(answer ? "the desktop window" : "none");
        foregroundAnswer = answer;
        ImportHook<decltype(GetForegroundWindow)> foreground(ThisProgram(), "USER32.dll", "GetForegroundWindow",
                                                             &AnsweredForeground);
        ASSERT_TRUE(foreground.applied());
        WindowStack stack;
        int listed = 0, desktop = 0;
        for (const WindowStackEntry* entry = stack.first(); entry; entry = entry->next) {
            listed += entry->window == window.hwnd();
            desktop += entry->window == GetDesktopWindow();
        }
        EXPECT_EQ(1, listed);
        EXPECT_EQ(0, desktop);
    }
}

}  // namespace
