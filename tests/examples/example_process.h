// SPDX-License-Identifier: MIT
// The examples as a user meets them: each started as its own process from
// the examples' folder, its window found by class, and driven with input
// through the X server (xdotool), as a person's mouse would drive it.
//
//   ExampleProcess widget;
//   ASSERT_TRUE(widget.Start("widget.exe /emulated"));
//   HWND w = widget.FindWindowOfClass("OrvaneWidget");
//   XPointer::Drag({x, y}, {x + 40, y + 30});   // left button, in steps
//   XPointer::Click(x, y, 3);                   // right button
//   EXPECT_EQ(0, widget.WaitForExit());
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace orvane_test {

class ExampleProcess {
public:
    ExampleProcess() = default;
    ~ExampleProcess();  // ends the process if it still runs
    ExampleProcess(const ExampleProcess&) = delete;
    ExampleProcess& operator=(const ExampleProcess&) = delete;

    // CreateProcess of `commandLine` in the current folder.
    bool Start(const std::string& commandLine);
    // The process's top-level window of this class, once it appears (up to
    // about five seconds); null if it does not.
    HWND FindWindowOfClass(const char* className) const;
    // The exit code once the process ends, within `milliseconds`; -1 if it
    // runs on.
    long WaitForExit(DWORD milliseconds = 5000) const;
    bool Running() const;

private:
    PROCESS_INFORMATION process_ = {};
};

// The X server's pointer, moved and pressed by xdotool. Each call returns
// once the system reports what it did (the cursor's place, the button's
// state), or false after about five seconds.
namespace XPointer {
bool Move(int x, int y);
bool Press(int button);    // 1 left, 3 right
bool Release(int button);
bool Click(int x, int y, int button);
// Left button down at `from`, moved to `to` in `steps` steps, released there.
// With a window to follow, each step waits (up to about two seconds) for the
// window to come under the pointer again, as a hand would.
bool Drag(POINT from, POINT to, HWND follow = nullptr, int steps = 4);
}  // namespace XPointer

// The same drag put into the system's input queue (SendInput), past the X
// server.
namespace QueuedPointer {
bool Drag(POINT from, POINT to, HWND follow = nullptr, int steps = 4);
}  // namespace QueuedPointer

}  // namespace orvane_test

namespace orvane_test {

// Waits, up to `milliseconds`, until every screen pixel of `rect` is within
// `tolerance` per channel of expected(x, y); true when it is. Else false,
// and *mismatch tells the first pixel that differed in the last look.
bool WaitUntilScreenNear(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                         int tolerance, DWORD milliseconds, std::string* mismatch);

// The work area of the primary screen, where the examples place themselves.
RECT WorkArea();

}  // namespace orvane_test
