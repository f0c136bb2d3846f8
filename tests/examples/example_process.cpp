// SPDX-License-Identifier: MIT
#include "tests/examples/example_process.h"

namespace orvane_test {

namespace {

// Carried through EnumWindows by its LPARAM: className and processId go in, and found comes back,
// staying null while nothing matches.
struct ClassSearch {
    const char* className;
    DWORD processId;
    HWND found;
};

// TRUE keeps the enumeration going and FALSE ends it, so the first match is the one kept. The
// process is compared as well as the class, since another running program may have a window of the
// same class.
BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam)
{
    ClassSearch* search = reinterpret_cast<ClassSearch*>(lParam);
    DWORD owner = 0;
    char name[64] = {};
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !GetClassNameA(window, name, sizeof name) ||
        lstrcmpA(name, search->className) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Wine starts a Unix program given by its path, with this environment
// (DISPLAY included); it hands back no handle, so each caller waits for
// what the program did instead of for its end.
bool RunXdotool(const std::string& arguments)
{
    std::string command = "Z:\\usr\\bin\\xdotool " + arguments;
    // Its own standard handles, on NUL: it must not touch the test's output.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    // The handle is inheritable, and CreateProcessA below is told to inherit handles; the child
    // needs both to get NUL as its standard handles.
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    if (nul == INVALID_HANDLE_VALUE) return false;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    const BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // A started child holds its own inherited copy, so this one is closed whether or not the start
    // succeeded.
    CloseHandle(nul);
    if (!started) return false;
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return true;
}

// Polls about every 5 ms for up to 5 seconds. The unsigned subtraction stays right when the tick
// count wraps: from 0xFFFFFF00 to 0x100 is 0x200, or 512 ms.
template <typename Condition>
bool WaitFor(Condition condition)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 5000; Sleep(5))
        if (condition()) return true;
    return false;
}

int VirtualKey(int button) { return button == 3 ? VK_RBUTTON : VK_LBUTTON; }

// The high bit tells that the button is down now; the other bits are masked off.
bool ButtonDown(int button) { return (GetAsyncKeyState(VirtualKey(button)) & 0x8000) != 0; }

}  // namespace

// A process still running is ended with code 99. TerminateProcess only begins the end, so the wait
// gives it up to five seconds to be gone before the handles are closed. If nothing was started,
// hProcess is null and there is nothing to do.
ExampleProcess::~ExampleProcess()
{
    if (!process_.hProcess) return;
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool ExampleProcess::Start(const std::string& commandLine)
{
    // CreateProcessA takes a non-const command line, hence the copy.
    std::string command = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process_) != FALSE;
}

HWND ExampleProcess::FindWindowOfClass(const char* className) const
{
    ClassSearch search = {className, process_.dwProcessId, nullptr};
    // Each pass enumerates the windows afresh. A match alone does not end the wait: a window
    // exists before it is shown, and callers go on to read its pixels and click on it.
    WaitFor([&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr && IsWindowVisible(search.found);
    });
    return search.found;
}

long ExampleProcess::WaitForExit(DWORD milliseconds) const
{
    DWORD code = 0;
    // A timeout, a failed wait and an unreadable exit code all give -1.
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process_.hProcess, &code))
        return -1;
    return static_cast<long>(code);
}

// A zero timeout only asks for the state. A null handle makes the wait fail rather than time out,
// which reads as not running.
bool ExampleProcess::Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

namespace XPointer {

bool Move(int x, int y)
{
    // Success here means only that xdotool was started; the cursor's position shows when it has
    // done its work.
    if (!RunXdotool("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
    return WaitFor([&] {
        POINT cursor = {};
        return GetCursorPos(&cursor) && cursor.x == x && cursor.y == y;
    });
}

bool Press(int button)
{
    return RunXdotool("mousedown " + std::to_string(button)) && WaitFor([&] { return ButtonDown(button); });
}

bool Release(int button)
{
    return RunXdotool("mouseup " + std::to_string(button)) && WaitFor([&] { return !ButtonDown(button); });
}

bool Click(int x, int y, int button) { return Move(x, y) && Press(button) && Release(button); }

// The window's place is read before the press, and each step is measured from it, so rounding does
// not add up. A window that fails to follow within its two seconds does not fail the drag; callers
// check where it ended up.
bool Drag(POINT from, POINT to, HWND follow, int steps)
{
    RECT start = {};
    if (follow) GetWindowRect(follow, &start);
    if (!Move(from.x, from.y) || !Press(1)) return false;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing makes the last step land exactly on the target. A move of 70
        // in 4 steps goes to 17, 35, 52 and 70.
        const int dx = (to.x - from.x) * step / steps, dy = (to.y - from.y) * step / steps;
        if (!Move(from.x + dx, from.y + dy)) return false;
        // Without a window to follow the condition is false at once, and the next step comes
        // without a pause.
        for (DWORD waited = GetTickCount(); follow && GetTickCount() - waited < 2000; Sleep(5)) {
            RECT now = {};
            GetWindowRect(follow, &now);
            if (now.left == start.left + dx && now.top == start.top + dy) break;
        }
    }
    return Release(1);
}

}  // namespace XPointer

namespace QueuedPointer {

namespace {

// Absolute input runs 0..65535 across the primary screen.
bool Send(DWORD flags, int x, int y)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Adding half the screen's width before dividing rounds to the nearest unit: x = 50 on a
    // screen 1920 wide is 1706.67 and becomes 1707.
    input.mi.dx = (x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    input.mi.dy = (y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    // The move flags go with each event, so a button press or release carries its own position;
    // flags of 0 make a plain move.
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    if (SendInput(1, &input, sizeof input) != 1) return false;
    return WaitFor([&] {
        POINT cursor = {};
        return GetCursorPos(&cursor) && cursor.x == x && cursor.y == y;
    });
}

}  // namespace

// Takes the same steps as XPointer::Drag, but each goes through Send. The left button stays down
// between the two button events because the steps send moves only.
bool Drag(POINT from, POINT to, HWND follow, int steps)
{
    RECT start = {};
    if (follow) GetWindowRect(follow, &start);
    if (!Send(0, from.x, from.y) || !Send(MOUSEEVENTF_LEFTDOWN, from.x, from.y)) return false;
    for (int step = 1; step <= steps; ++step) {
        const int dx = (to.x - from.x) * step / steps, dy = (to.y - from.y) * step / steps;
        if (!Send(0, from.x + dx, from.y + dy)) return false;
        for (DWORD waited = GetTickCount(); follow && GetTickCount() - waited < 2000; Sleep(5)) {
            RECT now = {};
            GetWindowRect(follow, &now);
            if (now.left == start.left + dx && now.top == start.top + dy) break;
        }
    }
    // The release names the target itself, where the last step has already put the cursor.
    return Send(MOUSEEVENTF_LEFTUP, to.x, to.y);
}

}  // namespace QueuedPointer

}  // namespace orvane_test

#include <cstdio>

#include "tests/support/screen.h"
#include "tests/support/shown_pixels.h"

namespace orvane_test {

// Reads the whole rectangle on each look and stops comparing at the first pixel out of tolerance.
// The mismatch pointer must be valid. Its text may be left from an earlier look when the result is
// true, so it has meaning only after false.
bool WaitUntilScreenNear(const RECT& rect, const std::function<uint32_t(int x, int y)>& expected,
                         int tolerance, DWORD milliseconds, std::string* mismatch)
{
    const int width = rect.right - rect.left;
    for (DWORD start = GetTickCount();; Sleep(5)) {
        const std::vector<uint32_t> screen = ReadScreen(rect);
        size_t i = 0;
        for (; i < screen.size(); ++i) {
            // The pixels come row by row: with a width of 6, index 13 is column 1 of row 2.
            const int x = rect.left + static_cast<int>(i % width), y = rect.top + static_cast<int>(i / width);
            if (!WithinChannels(screen[i], expected(x, y), tolerance)) {
                char text[96];
                std::snprintf(text, sizeof text, "screen (%d, %d) shows %06X, expected %06X", x, y,
                              static_cast<unsigned>(screen[i]), static_cast<unsigned>(expected(x, y)));
                *mismatch = text;
                break;
            }
        }
        // Reaching the end of the pixels means that none differed.
        if (i == screen.size()) return true;
        // The time is checked after the look, so a limit of 0 still takes one look, which the
        // splash tests use to judge a single moment.
        if (GetTickCount() - start >= milliseconds) return false;
    }
}

RECT WorkArea()
{
    // Starts as zeros, since the result of the query is not checked.
    RECT work = {};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

}  // namespace orvane_test
