// SPDX-License-Identifier: MIT
// The mouse on a shown window, through orvane.dll, as docs/api.md tells it:
// a window that answers WM_NCHITTEST with HTCAPTION is dragged by the system
// on both paths; on the emulated path a click on a see-through pixel (alpha
// 0, or the colour key) reaches the window below, one on a shown pixel the
// window itself. Input goes through SendInput, as a user's mouse would.
// (Wine routes SendInput by window rectangles for layered windows, unlike
// Windows and unlike the X server's own clicks, so the layered path's
// click-through is left to the system.)
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "orvane/api/orvane.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

using orvane_test::TestWindow;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 80;
constexpr COLORREF kKey = RGB(255, 0, 255);

// Absolute mouse input is given in 0..65535 across the primary screen.
void SendMouse(DWORD flags, int x, int y)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = (x * 65536 + GetSystemMetrics(SM_CXSCREEN) / 2) / GetSystemMetrics(SM_CXSCREEN);
    input.mi.dy = (y * 65536 + GetSystemMetrics(SM_CYSCREEN) / 2) / GetSystemMetrics(SM_CYSCREEN);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

// Pumps until `done` holds, for at most about two seconds.
template <typename Condition>
bool PumpUntil(Condition done)
{
    for (int i = 0; i < 100 && !done(); ++i) orvane_test::PumpMessages(20);
    return done();
}

struct Case {
    const char* name;
    DWORD path;
    bool colourKey;  // else per-pixel alpha
};

class WindowInputTest : public ::testing::TestWithParam<Case> {
protected:
    WindowInputTest() : below_({200, 200, 200 + kWidth, 200 + kHeight}), window_({200, 200, 201, 201}, WS_POPUP)
    {
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            if (UpdateTalvoWindow(controller_, message, wParam, lParam, result)) return true;
            if (message != WM_NCHITTEST || !drag_) return false;
            const LRESULT hit = DefWindowProcA(window_.hwnd(), message, wParam, lParam);
            *result = hit == HTCLIENT ? HTCAPTION : hit;
            return true;
        });
        image_ = OpenTalvoBitmap(kWidth, kHeight);
    }

    ~WindowInputTest() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    // The left half see-through, the right half opaque blue.
    void Show()
    {
        const Case& c = GetParam();
        ASSERT_NE(nullptr, image_);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image_, y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = x >= kWidth / 2 ? 0xFF2040C0u : c.colourKey ? 0x00FF00FFu : 0u;
        }
        controller_ = OpenTalvoWindowEx(window_.hwnd(), 9, 0);
        ASSERT_NE(nullptr, controller_);
        ASSERT_EQ(1, SetTalvoWindowPreferredPath(controller_, c.path));
        ASSERT_EQ(1, SetLayeredImage(controller_, image_, !c.colourKey, kKey, c.colourKey, 255));
        ASSERT_EQ(c.path, GetTalvoWindowPath(controller_));
        SetWindowPos(below_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(window_.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        orvane_test::PumpMessages(200);
        below_.ClearMessages();
        window_.ClearMessages();
    }

    TestWindow below_;
    TestWindow window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
    bool drag_ = false;
};

class SeeThroughClickTest : public WindowInputTest {};
class DragTest : public WindowInputTest {};

TEST_P(SeeThroughClickTest, ClicksOnSeeThroughPixelsReachTheWindowBelow)
{
    Show();
    const RECT r = orvane_test::WindowRect(window_.hwnd());
    const int y = r.top + kHeight / 2;
    SendMouse(MOUSEEVENTF_LEFTDOWN, r.left + kWidth / 4, y);
    SendMouse(MOUSEEVENTF_LEFTUP, r.left + kWidth / 4, y);
    EXPECT_TRUE(PumpUntil([this] { return below_.Count(WM_LBUTTONDOWN) == 1; })) << "see-through half";
    EXPECT_EQ(0, window_.Count(WM_LBUTTONDOWN));

    SendMouse(MOUSEEVENTF_LEFTDOWN, r.left + kWidth * 3 / 4, y);
    SendMouse(MOUSEEVENTF_LEFTUP, r.left + kWidth * 3 / 4, y);
    EXPECT_TRUE(PumpUntil([this] { return window_.Count(WM_LBUTTONDOWN) == 1; })) << "shown half";
    EXPECT_EQ(1, below_.Count(WM_LBUTTONDOWN));
}

TEST_P(DragTest, HtCaptionLetsTheSystemDragTheWindow)
{
    drag_ = true;
    Show();
    const RECT start = orvane_test::WindowRect(window_.hwnd());
    const int x = start.left + kWidth * 3 / 4;
    const int y = start.top + kHeight / 2;
    // The system's move loop runs inside this thread's dispatch: the mouse
    // is moved from another thread meanwhile.
    std::atomic<bool> sent{false};
    std::thread mouse([&] {
        SendMouse(MOUSEEVENTF_LEFTDOWN, x, y);
        for (int step = 1; step <= 10; ++step) {
            Sleep(30);
            SendMouse(0, x + 6 * step, y + 3 * step);
        }
        Sleep(30);
        SendMouse(MOUSEEVENTF_LEFTUP, x + 60, y + 30);
        sent = true;
    });
    const RECT expected = {start.left + 60, start.top + 30, start.right + 60, start.bottom + 30};
    PumpUntil([&] { return sent && orvane_test::WindowRect(window_.hwnd()) == expected; });
    mouse.join();
    EXPECT_EQ(expected, orvane_test::WindowRect(window_.hwnd()));
    EXPECT_EQ(0, below_.Count(WM_LBUTTONDOWN));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

const Case kEmulated[] = {
    {"EmulatedAlpha", TALVO_PATH_EMULATED, false},
    {"EmulatedColourKey", TALVO_PATH_EMULATED, true},
};
const Case kBothPaths[] = {
    {"LayeredAlpha", TALVO_PATH_LAYERED, false},
    {"LayeredColourKey", TALVO_PATH_LAYERED, true},
    {"EmulatedAlpha", TALVO_PATH_EMULATED, false},
    {"EmulatedColourKey", TALVO_PATH_EMULATED, true},
};
INSTANTIATE_TEST_SUITE_P(Paths, SeeThroughClickTest, ::testing::ValuesIn(kEmulated), CaseName);
INSTANTIATE_TEST_SUITE_P(Paths, DragTest, ::testing::ValuesIn(kBothPaths), CaseName);

}  // namespace
