// SPDX-License-Identifier: MIT
// keldra as a user meets it: started as its own process, found by class and
// title, dragged with real mouse input, closed with WM_CLOSE. Runs in the
// folder that holds keldra.exe and its orvane.dll.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/demo/module_imports.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

namespace {

const std::vector<std::string> kSystemDlls = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "MSVCRT.DLL"};

bool IsSystemDll(const std::string& name)
{
    return std::find(kSystemDlls.begin(), kSystemDlls.end(), name) != kSystemDlls.end();
}

// Absolute mouse input is given in 0..65535 across the primary screen.
void SendMouse(DWORD flags, int x, int y)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    input.mi.dy = (y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
    // Give keldra time to take the message and move its window.
    orvane_test::PumpMessages(60);
}

// keldra moves its window in its own process: its rectangle once it equals
// `expected`, or the last one seen after two seconds.
RECT RectSoon(HWND window, const RECT& expected)
{
    RECT rect = orvane_test::WindowRect(window);
    for (int i = 0; i < 100 && !(rect == expected); ++i) {
        orvane_test::PumpMessages(20);
        rect = orvane_test::WindowRect(window);
    }
    return rect;
}

// Started with /layered: the layered path even on a screen that would show
// its translucency opaque (the plain X server of these tests).
class KeldraTest : public ::testing::Test {
protected:
    void SetUp() override { Start("keldra.exe /layered"); }

    void Start(const char* commandLine)
    {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        std::string command = commandLine;
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &process_))
            << "cannot start keldra.exe, error " << GetLastError();
        for (int i = 0; i < 200 && !window_; ++i) {
            window_ = FindWindowA("TTalvoWindow", "TalvoWindow");
            if (!window_) Sleep(25);
        }
        ASSERT_NE(nullptr, window_) << "keldra's window did not appear";
        orvane_test::PumpMessages(200);
    }

    void TearDown() override
    {
        if (!process_.hProcess) return;
        if (window_ && IsWindow(window_) && PostMessageA(window_, WM_CLOSE, 0, 0))
            WaitForSingleObject(process_.hProcess, 5000);
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    PROCESS_INFORMATION process_ = {};
    HWND window_ = nullptr;
};

TEST(KeldraFiles, ImportOnlySystemDllsAndKeldraImportsOrvane)
{
    for (const char* path : {"keldra.exe", "orvane.dll"}) {
        SCOPED_TRACE(path);
        const std::vector<std::string> dlls = orvane_test::ImportedDlls(path);
        ASSERT_FALSE(dlls.empty());
        for (const std::string& dll : dlls)
            EXPECT_TRUE(IsSystemDll(dll) || (dll == "ORVANE.DLL" && std::string(path) == "keldra.exe")) << dll;
    }
    const std::vector<std::string> dlls = orvane_test::ImportedDlls("keldra.exe");
    EXPECT_NE(dlls.end(), std::find(dlls.begin(), dlls.end(), "ORVANE.DLL"));
}

TEST_F(KeldraTest, ShowsItsWindowDragsItAndExitsWithZero)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window_, &owner);
    EXPECT_EQ(process_.dwProcessId, owner);
    EXPECT_EQ((RECT{0, 0, 100, 100}), orvane_test::WindowRect(window_));
    const LONG style = GetWindowLongA(window_, GWL_STYLE);
    EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_VISIBLE),
              style & static_cast<LONG>(WS_POPUP | WS_VISIBLE | WS_CHILD | WS_CAPTION | WS_THICKFRAME));
    EXPECT_NE(0, GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window_, &key, &alpha, &flags));
    EXPECT_EQ(0x00FFFFFFu, key);
    EXPECT_EQ(100, alpha);
    EXPECT_EQ(static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA), flags);

    // Grab the grey square (client (75, 75)) and drag by (100, 100) in steps.
    SendMouse(0, 75, 75);
    POINT cursor;
    GetCursorPos(&cursor);
    ASSERT_EQ(75, cursor.x);
    ASSERT_EQ(75, cursor.y);
    SendMouse(MOUSEEVENTF_LEFTDOWN, 75, 75);
    for (int step = 1; step <= 4; ++step) SendMouse(0, 75 + 25 * step, 75 + 25 * step);
    SendMouse(MOUSEEVENTF_LEFTUP, 175, 175);
    EXPECT_EQ((RECT{100, 100, 200, 200}), RectSoon(window_, {100, 100, 200, 200}));

    // Moving without the button does not move the window.
    SendMouse(0, 150, 160);
    EXPECT_EQ((RECT{100, 100, 200, 200}), orvane_test::WindowRect(window_));

    // A jump above and left of the window: the captured pointer's client
    // coordinates are negative, (-65, -65), and must move the window by that.
    SendMouse(0, 175, 175);
    SendMouse(MOUSEEVENTF_LEFTDOWN, 175, 175);
    SendMouse(0, 35, 35);
    SendMouse(MOUSEEVENTF_LEFTUP, 35, 35);
    EXPECT_EQ((RECT{-40, -40, 60, 60}), RectSoon(window_, {-40, -40, 60, 60}));

    ASSERT_TRUE(PostMessageA(window_, WM_CLOSE, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_.hProcess, 5000));
    DWORD exitCode = 99;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    EXPECT_EQ(0u, exitCode);
    EXPECT_FALSE(IsWindow(window_));
}

}  // namespace

// Started with /emulated, or without a switch on this X server, which shows
// a layered window's translucency opaque: the emulated path, so never
// layered, cut to the image's shape (white see-through), and it still drags
// and closes.
class KeldraEmulatedTest : public KeldraTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { Start(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Switch, KeldraEmulatedTest, ::testing::Values("keldra.exe /emulated", "keldra.exe"));

TEST_P(KeldraEmulatedTest, IsCutToShapeWithoutBeingLayeredAndDrags)
{
    EXPECT_EQ((RECT{0, 0, 100, 100}), orvane_test::WindowRect(window_));
    EXPECT_EQ(0, GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_LAYERED);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(window_, region));
    EXPECT_FALSE(PtInRegion(region, 25, 25)) << "the white square";
    EXPECT_TRUE(PtInRegion(region, 0, 0)) << "its black outline";
    EXPECT_TRUE(PtInRegion(region, 75, 75)) << "the grey square";
    DeleteObject(region);

    SendMouse(0, 75, 75);
    SendMouse(MOUSEEVENTF_LEFTDOWN, 75, 75);
    SendMouse(0, 125, 95);
    SendMouse(MOUSEEVENTF_LEFTUP, 125, 95);
    EXPECT_EQ((RECT{50, 20, 150, 120}), RectSoon(window_, {50, 20, 150, 120}));

    ASSERT_TRUE(PostMessageA(window_, WM_CLOSE, 0, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process_.hProcess, 5000));
    DWORD exitCode = 99;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    EXPECT_EQ(0u, exitCode);
}
