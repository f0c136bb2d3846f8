// SPDX-License-Identifier: MIT
// SetTalvoWindowInput through orvane.dll with real input: the pointer moved
// and pressed by xdotool on the X server, on both paths. Dragging by a shown
// pixel moves the window; a click on a pixel the image does not show reaches
// the window beneath; with click-through (layered path) so does a click on a
// shown one, and the emulated path refuses click-through.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

using orvane_test::TestWindow;

namespace {

constexpr UINT kTimer = 55;
constexpr int kLeft = 200, kTop = 150, kWidth = 128, kHeight = 64;

// A window of another thread, as another program's, under the test window;
// it counts the presses it receives.
class Beneath {
public:
    Beneath()
    {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this] { Main(); });
        WaitForSingleObject(ready_, 10000);
    }
    ~Beneath()
    {
        PostMessageA(window_, WM_CLOSE, 0, 0);
        thread_.join();
        CloseHandle(ready_);
    }
    long presses() const { return presses_; }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Beneath*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message == WM_LBUTTONDOWN && self) InterlockedIncrement(&self->presses_);
        // Clicked, it stays beneath: activation would raise it over the test window.
        if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
        if (message == WM_CLOSE) {
            DestroyWindow(window);
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    void Main()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &Procedure;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = "orvane.input.beneath";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                                  wc.hInstance, nullptr);
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetEvent(ready_);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    }

    std::thread thread_;
    HANDLE ready_ = nullptr;
    HWND window_ = nullptr;
    volatile LONG presses_ = 0;
};

// Runs xdotool on the X server with `arguments`, pumping this thread's
// messages meanwhile (a drag's move loop runs inside them); true when it
// ended within 20 s. Wine starts a Unix program but gives no handle to wait
// on: the shell that runs it leaves a file behind when it is done.
bool Xdotool(const std::string& arguments)
{
    static int runs = 0;
    char marker[64];
    std::snprintf(marker, sizeof marker, "/tmp/orvane-input-%lu-%d", GetCurrentProcessId(), ++runs);
    std::string command = "Z:\\bin\\sh -c \"/usr/bin/xdotool " + arguments + " && touch " + marker + "\"";
    std::string dosMarker = std::string("Z:") + marker;
    for (char& c : dosMarker)
        if (c == '/') c = '\\';
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    bool done = false;
    for (DWORD start = GetTickCount(); !done && GetTickCount() - start < 20000;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        orvane_test::PumpMessages(0);
        done = GetFileAttributesA(dosMarker.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    DeleteFileA(dosMarker.c_str());
    orvane_test::PumpMessages(150);  // what the X server sent last
    return done;
}

std::string Click(int x, int y)
{
    char text[96];
    std::snprintf(text, sizeof text, "mousemove %d %d sleep 0.1 click 1 sleep 0.1 mousemove 5 5", x, y);
    return text;
}

// Presses at (x, y), moves by (dx, dy) in steps, releases.
std::string Drag(int x, int y, int dx, int dy)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "mousemove %d %d sleep 0.1 mousedown 1 sleep 0.1 mousemove %d %d sleep 0.1 mousemove %d %d sleep 0.1 "
                  "mousemove %d %d sleep 0.2 mouseup 1 sleep 0.1 mousemove 5 5",
                  x, y, x + dx / 3, y + dy / 3, x + 2 * dx / 3, y + 2 * dy / 3, x + dx, y + dy);
    return text;
}

RECT WindowRect(HWND window)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(window, &r);
    return r;
}

class InputFixture : public ::testing::Test {
protected:
    ~InputFixture() override
    {
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    // The test window over the one beneath, showing alpha bands: columns
    // 0-31 opaque, 96-127 transparent.
    void Open(DWORD path)
    {
        window_ = std::make_unique<TestWindow>(RECT{kLeft, kTop, kLeft + kWidth, kTop + kHeight}, WS_POPUP);
        window_->Show();
        controller_ = OpenTalvoWindowEx(window_->hwnd(), kTimer, TALVO_OPEN_SUBCLASS);
        ASSERT_NE(nullptr, controller_);
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
        image_ = orvane_test::OpenAlphaBands(kWidth, kHeight);
        ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
        ASSERT_EQ(path, GetTalvoWindowPath(controller_));
        orvane_test::PumpMessages(200);
        window_->ClearMessages();
    }

    int Presses() const { return window_->Count(WM_LBUTTONDOWN) + window_->Count(WM_NCLBUTTONDOWN); }

    Beneath beneath_;
    std::unique_ptr<TestWindow> window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
};

class InputTest : public InputFixture, public ::testing::WithParamInterface<DWORD> {
protected:
    void Open() { InputFixture::Open(GetParam()); }
};

TEST_P(InputTest, DragByAShownPixelMovesTheWindow)
{
    Open();
    ASSERT_TRUE(SetTalvoWindowInput(controller_, TALVO_INPUT_DRAG));
    // What the system asks: shown pixels are the caption, the others are left alone.
    EXPECT_EQ(HTCAPTION, SendMessageA(window_->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 10, kTop + 10)));
    EXPECT_EQ(HTCAPTION, SendMessageA(window_->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 70, kTop + 10)));
    EXPECT_NE(HTCAPTION, SendMessageA(window_->hwnd(), WM_NCHITTEST, 0, MAKELPARAM(kLeft + 110, kTop + 10)));

    ASSERT_TRUE(Xdotool(Drag(kLeft + 10, kTop + 20, 60, 45)));
    EXPECT_EQ((RECT{kLeft + 60, kTop + 45, kLeft + 60 + kWidth, kTop + 45 + kHeight}), WindowRect(window_->hwnd()));
    EXPECT_EQ(0, beneath_.presses());

    // Off again: a press is a click in the window, which stays.
    ASSERT_TRUE(SetTalvoWindowInput(controller_, 0));
    window_->ClearMessages();
    ASSERT_TRUE(Xdotool(Drag(kLeft + 70, kTop + 65, 40, 30)));
    EXPECT_EQ((RECT{kLeft + 60, kTop + 45, kLeft + 60 + kWidth, kTop + 45 + kHeight}), WindowRect(window_->hwnd()));
    EXPECT_EQ(1, window_->Count(WM_LBUTTONDOWN));
}

TEST_P(InputTest, AClickOnAPixelNotShownReachesTheWindowBeneath)
{
    Open();
    ASSERT_TRUE(SetTalvoWindowInput(controller_, TALVO_INPUT_DRAG));
    ASSERT_TRUE(Xdotool(Click(kLeft + 110, kTop + 20)));
    EXPECT_EQ(1, beneath_.presses());
    EXPECT_EQ(0, Presses());
    EXPECT_EQ((RECT{kLeft, kTop, kLeft + kWidth, kTop + kHeight}), WindowRect(window_->hwnd()));
    // A shown pixel keeps its click.
    ASSERT_TRUE(SetTalvoWindowInput(controller_, 0));
    ASSERT_TRUE(Xdotool(Click(kLeft + 10, kTop + 20)));
    EXPECT_EQ(1, beneath_.presses());
    EXPECT_EQ(1, window_->Count(WM_LBUTTONDOWN));
}

TEST_P(InputTest, ClickThroughPassesEveryClickOnTheLayeredPathAndIsRefusedOnTheEmulated)
{
    Open();
    SetLastError(0);
    const BOOL set = SetTalvoWindowInput(controller_, TALVO_INPUT_CLICK_THROUGH | TALVO_INPUT_DRAG);
    const DWORD error = GetLastError();
    const LONG exStyle = GetWindowLongA(window_->hwnd(), GWL_EXSTYLE);
    ASSERT_TRUE(Xdotool(Click(kLeft + 10, kTop + 20)));
    if (GetParam() == TALVO_PATH_LAYERED) {
        EXPECT_TRUE(set);
        EXPECT_TRUE(exStyle & WS_EX_TRANSPARENT);
        EXPECT_EQ(1, beneath_.presses());
        EXPECT_EQ(0, Presses());
        // Off again: the style goes, the click stays in the window.
        ASSERT_TRUE(SetTalvoWindowInput(controller_, 0));
        EXPECT_FALSE(GetWindowLongA(window_->hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
        ASSERT_TRUE(Xdotool(Click(kLeft + 10, kTop + 20)));
        EXPECT_EQ(1, beneath_.presses());
        EXPECT_EQ(1, window_->Count(WM_LBUTTONDOWN));
    } else {
        EXPECT_FALSE(set);
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), error);
        EXPECT_FALSE(exStyle & WS_EX_TRANSPARENT);
        // Nothing changed: no drag, the click stays in the window.
        EXPECT_EQ(0, beneath_.presses());
        EXPECT_EQ(1, window_->Count(WM_LBUTTONDOWN));
    }
}

TEST_F(InputFixture, ClickThroughGoesWithTheLayeredPathAndComesBackWithIt)
{
    Open(TALVO_PATH_LAYERED);
    ASSERT_TRUE(SetTalvoWindowInput(controller_, TALVO_INPUT_CLICK_THROUGH));
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    EXPECT_FALSE(GetWindowLongA(window_->hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_LAYERED));
    EXPECT_TRUE(GetWindowLongA(window_->hwnd(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    CloseTalvoWindow(&controller_);
    EXPECT_FALSE(GetWindowLongA(window_->hwnd(), GWL_EXSTYLE) & (WS_EX_TRANSPARENT | WS_EX_LAYERED));

    SetLastError(0);
    EXPECT_FALSE(SetTalvoWindowInput(nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    controller_ = OpenTalvoWindowEx(window_->hwnd(), kTimer, TALVO_OPEN_SUBCLASS);
    SetLastError(0);
    EXPECT_FALSE(SetTalvoWindowInput(controller_, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
}

INSTANTIATE_TEST_SUITE_P(BothPaths, InputTest, ::testing::Values(TALVO_PATH_LAYERED, TALVO_PATH_EMULATED),
                         [](const ::testing::TestParamInfo<DWORD>& info) {
                             return std::string(info.param == TALVO_PATH_LAYERED ? "Layered" : "Emulated");
                         });

}  // namespace
