// SPDX-License-Identifier: MIT
// Both paths under a real window manager (openbox, Wine's managed windows
// on), through orvane.dll as an application uses it: a drag with real X input
// (xdotool), a raise above another program's window, hide and show, minimise
// and restore. After each step the test checks what Windows reports (the
// window's rectangle, visibility, iconic state), where the X server has the
// window, and the screen pixels around and inside it, exactly on the
// emulated path and within 3 per channel on the layered one (no compositor
// runs: the layered case shows a colour key at full alpha, which the X
// server shows as it is). The window lies over a pattern window of another
// thread, as over another program's window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_place.h"
#include "tests/support/window_thread.h"

using orvane_test::PatternPixel;
using orvane_test::ScreenShowsImage;
using orvane_test::ShownOptions;
using orvane_test::TestWindow;
using orvane_test::WindowRect;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 91;
const RECT kStart = {200, 150, 264, 198};  // the window, 64 x 48
const RECT kCover = {232, 120, 312, 180};  // another program's window over part of it
const RECT kPattern = {0, 0, 640, 480};    // another program's window beneath

struct PathCase {
    const char* name;
    DWORD openFlag;
    DWORD path;
    HTALVOBITMAP (*open)(int width, int height);
    ShownOptions options;
};

const PathCase kPaths[] = {
    {"layered", TALVO_OPEN_LAYERED, TALVO_PATH_LAYERED, &orvane_test::OpenKeyedBands,
     {false, orvane_test::kBandKey, true, 255}},
    {"emulated", TALVO_OPEN_EMULATED, TALVO_PATH_EMULATED, &orvane_test::OpenAlphaBands, {true, 0, false, 200}},
};

bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Runs an xdotool command line on the X server of this Wine, as a Unix
// program; its exit code, or -1 when it did not end within ten seconds.
// Messages are pumped meanwhile, so that the input it makes is handled.
int Xdotool(const std::string& arguments)
{
    char display[64] = {};
    if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display)) return -1;
    char done[64];
    std::snprintf(done, sizeof done, "/tmp/orvane-wm-%lu-%lu", GetCurrentProcessId(), GetTickCount());
    std::string line = std::string("C:\\windows\\command\\start.exe /unix /bin/sh -c \"DISPLAY=") + display +
                       " xdotool " + arguments + "; echo $? > " + done + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::string windowsPath = std::string("Z:") + done;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    for (DWORD start = GetTickCount(); GetTickCount() - start < 10000;) {
        orvane_test::PumpMessages(10);
        FILE* file = std::fopen(windowsPath.c_str(), "r");
        if (!file) continue;
        int code = -1;
        const bool read = std::fscanf(file, "%d", &code) == 1;
        std::fclose(file);
        if (!read) continue;  // not yet written
        DeleteFileA(windowsPath.c_str());
        return code;
    }
    return -1;
}

// Where the X server has the window's top-left corner (its X window, the
// one Wine made for it), in root coordinates; (-1, -1) when it cannot tell.
POINT XPositionOnce(HWND window)
{
    const auto id = reinterpret_cast<ULONG_PTR>(GetPropA(window, "__wine_x11_whole_window"));
    POINT at = {-1, -1};
    if (!id) return at;
    char done[64];
    std::snprintf(done, sizeof done, "/tmp/orvane-wm-geometry-%lu", GetCurrentProcessId());
    if (Xdotool("getwindowgeometry --shell " + std::to_string(id) + " > " + done) != 0) return at;
    std::string windowsPath = std::string("Z:") + done;
    for (char& c : windowsPath)
        if (c == '/') c = '\\';
    if (FILE* file = std::fopen(windowsPath.c_str(), "r")) {
        char key[32];
        long value;
        while (std::fscanf(file, "%31[^=]=%ld\n", key, &value) == 2) {
            if (std::string(key) == "X") at.x = value;
            if (std::string(key) == "Y") at.y = value;
        }
        std::fclose(file);
        DeleteFileA(windowsPath.c_str());
    }
    return at;
}

// xdotool, started through Wine on a busy machine, now and then gives no
// answer: asked up to three times.
POINT XPosition(HWND window)
{
    POINT at = {-1, -1};
    for (int attempt = 0; attempt < 3 && at.x == -1 && at.y == -1; ++attempt) at = XPositionOnce(window);
    return at;
}

class WindowManagerTest : public ::testing::TestWithParam<PathCase> {
protected:
    WindowManagerTest() : pattern_(others_.AddPattern(kPattern, 0))
    {
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
            refreshWait_.After(message, lParam);
            if (message == WM_ACTIVATE) ++activations_;
            Drag(message, lParam);
            return handled;
        });
    }

    ~WindowManagerTest() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, pattern_);
        ASSERT_NE(nullptr, window_.hwnd());
        image_ = GetParam().open(64, 48);
        ASSERT_NE(nullptr, image_);
        controller_ = OpenTalvoWindowEx(window_.hwnd(), kTimer, GetParam().openFlag);
        ASSERT_NE(nullptr, controller_);
        ASSERT_TRUE(SetLayeredImage(controller_, image_, GetParam().options.perPixelAlpha, GetParam().options.colourKey,
                                    GetParam().options.useColourKey, GetParam().options.alpha));
        ASSERT_EQ(GetParam().path, GetTalvoWindowPath(controller_));
        // The other program's window where it was made and on the screen
        // before ours shows over it.
        const orvane_test::WindowPlace pattern = {pattern_, kPattern};
        ASSERT_TRUE(orvane_test::KeepInPlace({pattern}));
        ASSERT_TRUE(orvane_test::WaitUntilScreenShows(kPattern, [this](int x, int y) { return Behind(x, y); }, 3000));
        // Shown and activated: from here on the window manager manages it,
        // and Windows may report it at (0, 0) meanwhile (window_place.h).
        window_.Show();
        ASSERT_TRUE(orvane_test::KeepInPlace({{window_.hwnd(), kStart}, pattern}));
        // Under openbox Wine now and then maps a new window away from where
        // Windows has it (seen: where the last test's window was left), and
        // leaves it there. Only that case, Windows right and X elsewhere, is
        // moved off its place and back once, so that each test starts where
        // it says.
        const RECT reported = WindowRect(window_.hwnd());
        const POINT x = XPosition(window_.hwnd());
        if (EqualRect(&reported, &kStart) && (x.x != kStart.left || x.y != kStart.top)) {
            const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
            SetWindowPos(window_.hwnd(), nullptr, kStart.left + 1, kStart.top, 0, 0, flags);
            SetWindowPos(window_.hwnd(), nullptr, kStart.left, kStart.top, 0, 0, flags);
        }
        ASSERT_TRUE(ShowsItselfAt(kStart));
    }

    // What the screen shows at (x, y) without the test window.
    uint32_t Behind(int x, int y) const
    {
        return coverBeneath_ && Contains(kCover, x, y) ? PatternPixel(x, y, 1) : PatternPixel(x, y, 0);
    }

    // Windows and the X server have the window at `rect`, and the screen
    // shows its image there over what lies behind. Where either has the
    // window elsewhere, `*lost` (when given) counts one more.
    ::testing::AssertionResult ShowsItselfAt(const RECT& rect, int* lost = nullptr)
    {
        orvane_test::PumpMessages(50);
        const RECT reported = WindowRect(window_.hwnd());
        if (!EqualRect(&reported, &rect)) {
            if (lost) ++*lost;
            return ::testing::AssertionFailure() << "Windows reports (" << reported.left << ", " << reported.top << ", "
                                                 << reported.right << ", " << reported.bottom << ")";
        }
        // The window manager carries out a move in its own time: on a busy
        // machine X may follow Windows a while later.
        POINT x = XPosition(window_.hwnd());
        for (DWORD start = GetTickCount(); (x.x != rect.left || x.y != rect.top) && GetTickCount() - start < 1500;) {
            orvane_test::PumpMessages(100);
            x = XPosition(window_.hwnd());
        }
        if (x.x != rect.left || x.y != rect.top) {
            if (lost) ++*lost;
            return ::testing::AssertionFailure() << "the X server has the window at (" << x.x << ", " << x.y << ")";
        }
        return ScreenShowsImage(window_.hwnd(), GetParam().path, image_, GetParam().options,
                                [this](int px, int py) { return Behind(px, py); });
    }

    // The screen over the window's last place shows only what lies behind.
    bool ScreenShowsOnlyTheBackgroundAt(const RECT& rect)
    {
        const RECT around = {rect.left - 8, rect.top - 8, rect.right + 8, rect.bottom + 8};
        return orvane_test::WaitUntilScreenShows(around, [this](int x, int y) { return Behind(x, y); }, 2000);
    }

    // The application drags its window as keldra does: the grabbed point
    // stays under the pointer.
    void Drag(UINT message, LPARAM lParam)
    {
        const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
        if (message == WM_LBUTTONDOWN) {
            SetCapture(window_.hwnd());
            anchor_ = {x, y};
        } else if (message == WM_MOUSEMOVE && GetCapture() == window_.hwnd()) {
            const RECT r = WindowRect(window_.hwnd());
            MoveWindow(window_.hwnd(), r.left + x - anchor_.x, r.top + y - anchor_.y, r.right - r.left,
                       r.bottom - r.top, TRUE);
            UpdateWindow(window_.hwnd());
        } else if (message == WM_LBUTTONUP) {
            ReleaseCapture();
        }
    }

    WindowThread others_;
    HWND pattern_;
    TestWindow window_{kStart, WS_POPUP};
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
    orvane_test::RefreshWait refreshWait_{window_.hwnd(), [this](int x, int y) { return Behind(x, y); }};
    POINT anchor_ = {};
    bool coverBeneath_ = false;
    int activations_ = 0;
};

std::string PathName(const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; }

// The pointer grabs band 1 (shown on both paths) and drags by (80, 60) in
// four steps of real X input.
TEST_P(WindowManagerTest, DragWithRealInput)
{
    const int x = kStart.left + 24, y = kStart.top + 10;
    std::string steps = "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 mousedown 1";
    for (int step = 1; step <= 4; ++step)
        steps += " sleep 0.1 mousemove --sync " + std::to_string(x + 20 * step) + " " + std::to_string(y + 15 * step);
    steps += " sleep 0.1 mouseup 1";
    ASSERT_EQ(0, Xdotool(steps));
    RECT moved = kStart;
    OffsetRect(&moved, 80, 60);
    for (DWORD start = GetTickCount(); GetTickCount() - start < 2000;) {
        const RECT now = WindowRect(window_.hwnd());
        if (EqualRect(&now, &moved)) break;
        orvane_test::PumpMessages(20);
    }
    EXPECT_TRUE(ShowsItselfAt(moved));
    EXPECT_TRUE(ScreenShowsOnlyTheBackgroundAt({kStart.left, kStart.top, moved.left, kStart.bottom}))
        << "the place it left";
}

// Another program's window comes over ours, then ours is raised above it,
// twenty times: the window never loses its place, is never deactivated,
// and each time shows the other window beneath it. The counts are printed.
TEST_P(WindowManagerTest, RaisedAboveAnotherProgramsWindow)
{
    constexpr int kRaises = 20;
    HWND cover = others_.AddPattern(kCover, 1);
    ASSERT_NE(nullptr, cover);
    int lost = 0, activated = 0;
    for (int round = 0; round < kRaises; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SetWindowPos(cover, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        // The other window now covers part of ours.
        EXPECT_TRUE(orvane_test::WaitUntilScreenShows(kCover, [](int px, int py) { return PatternPixel(px, py, 1); }));
        // What the window manager makes of that raise has arrived.
        orvane_test::PumpMessages(150);
        coverBeneath_ = true;
        activations_ = 0;
        ASSERT_TRUE(SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        EXPECT_TRUE(ShowsItselfAt(kStart, &lost));
        activated += activations_ > 0;
        coverBeneath_ = false;
    }
    std::printf("%s: %d raises, %d lost positions, %d with WM_ACTIVATE\n", GetParam().name, kRaises, lost, activated);
    EXPECT_EQ(0, lost) << "raises after which the window was elsewhere";
    EXPECT_EQ(0, activated) << "raises that brought WM_ACTIVATE";
}

TEST_P(WindowManagerTest, HiddenAndShownAgain)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ShowWindow(window_.hwnd(), SW_HIDE);
        EXPECT_FALSE(IsWindowVisible(window_.hwnd()));
        EXPECT_TRUE(ScreenShowsOnlyTheBackgroundAt(kStart));
        ShowWindow(window_.hwnd(), SW_SHOWNA);
        EXPECT_TRUE(IsWindowVisible(window_.hwnd()));
        EXPECT_TRUE(ShowsItselfAt(kStart));
    }
}

TEST_P(WindowManagerTest, MinimisedAndRestored)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ShowWindow(window_.hwnd(), SW_MINIMIZE);
        orvane_test::PumpMessages(50);
        EXPECT_TRUE(IsIconic(window_.hwnd()));
        EXPECT_TRUE(ScreenShowsOnlyTheBackgroundAt(kStart));
        ShowWindow(window_.hwnd(), SW_RESTORE);
        orvane_test::PumpMessages(50);
        EXPECT_FALSE(IsIconic(window_.hwnd()));
        EXPECT_TRUE(ShowsItselfAt(kStart));
    }
}

INSTANTIATE_TEST_SUITE_P(Path, WindowManagerTest, ::testing::ValuesIn(kPaths), PathName);

}  // namespace
