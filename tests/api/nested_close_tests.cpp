// SPDX-License-Identifier: MIT
// Closing a controller from inside a message its own work sent: the
// application's window procedure calls CloseTalvoWindow on a WM_SIZE, WM_MOVE
// or WM_STYLECHANGED that SetLayeredImage or a refresh caused. The exports
// and the library are linked in; the emulated path is reached by making
// GetProcAddress miss UpdateLayeredWindow.
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "orvane/window/talvo_window.h"
#include "orvane/render/emulated_renderer.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"

using orvane_test::LayeredBindingSeam;
using orvane_test::HasWindowRegion;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;

// Freed objects are overwritten before their memory goes back, so that a
// use after free reads nonsense (and calls through a ruined vtable) instead
// of the intact old contents.
// (operator new takes its blocks from malloc.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (!block) return;
    std::memset(block, 0xDD, _msize(block));
    std::free(block);
}
#pragma GCC diagnostic pop
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

constexpr UINT kTimer = 57;

// Bytes in use on every heap of the process.
size_t HeapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        HeapLock(heaps[i]);
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

HTALVOBITMAP OpenFilled(int width, int height, uint32_t pixel)
{
    HTALVOBITMAP image = OpenTalvoBitmap(width, height);
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(GetLayeredImageScanLine(image, y));
        for (int x = 0; x < width; ++x) std::memcpy(row + 4 * x, &pixel, 4);
    }
    return image;
}

enum Path { kLayered, kEmulated };

// What the application does before the close is armed, and how the library
// call that is to send the message is made.
enum Trigger {
    kImageInAttributeMode,   // SetLayeredImage with a colour key, a new size
    kImageInPerPixelMode,    // SetLayeredImage with alpha after a colour key
    kRefreshAfterReorder,    // the refresh timer after a change of z-order
};

struct Case {
    const char* name;
    Path path;
    Trigger trigger;
    UINT closeOn;
};

class NestedCloseTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        window_.ReserveMessages(100000);
        cover_.ReserveMessages(100000);
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return Forward(message, wParam, lParam, result);
        });
        if (GetParam().path == kEmulated) {
            seam_ = std::make_unique<LayeredBindingSeam>(ThisProgram(), "UpdateLayeredWindow");
            ASSERT_TRUE(seam_->applied());
        }
        small_ = OpenFilled(60, 40, 0x80402010);
        large_ = OpenFilled(90, 70, 0xFF102030);
        window_.Show();
    }

    void TearDown() override
    {
        CloseTalvoWindow(&controller_);
        window_.SetHook(nullptr);
        CloseTalvoBitmap(&small_);
        CloseTalvoBitmap(&large_);
    }

    bool Forward(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
    {
        const bool handled = UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        if (armed_ && message == GetParam().closeOn && controller_) {
            armed_ = false;
            RecordGdiHandles();
            CloseTalvoWindow(&controller_);
            closedInside_ = true;
        }
        return handled;
    }

    // The emulated renderer's captures, which closing must release.
    void RecordGdiHandles()
    {
        gdi_.clear();
        auto* controller = reinterpret_cast<orvane::TalvoWindow*>(controller_);
        if (auto* emulated = dynamic_cast<orvane::EmulatedRenderer*>(controller->renderer))
            for (const orvane::LayeredImage* image : {&emulated->background, &emulated->spare})
                if (image->bitmap) {
                    gdi_.push_back(image->bitmap);
                    gdi_.push_back(image->dc);
                }
    }

    // One controller's life: opened, made to show an image, closed from
    // inside the message. Whether the close came from inside.
    void RunOnce()
    {
        SetWindowPos(window_.hwnd(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (seam_) {  // what it records would count as kept
            seam_->loaded.clear();
            seam_->loadResults.clear();
            seam_->lookedUp.clear();
            seam_->freed.clear();
        }
        // Layered unless the seam takes the binding away, whatever the screen shows.
        controller_ = OpenTalvoWindowEx(window_.hwnd(), kTimer, TALVO_OPEN_LAYERED);
        closedInside_ = false;
        switch (GetParam().trigger) {
        case kImageInAttributeMode:
            armed_ = true;
            SetLayeredImage(controller_, large_, FALSE, 0x00FFFFFF, TRUE, 200);
            break;
        case kImageInPerPixelMode:
            SetLayeredImage(controller_, small_, FALSE, 0x00FFFFFF, TRUE, 200);
            armed_ = true;
            SetLayeredImage(controller_, large_, TRUE, 0, FALSE, 255);
            break;
        case kRefreshAfterReorder:
            SetLayeredImage(controller_, small_, TRUE, 0, FALSE, 200);
            // Raised above a window over it: what lies behind it changes.
            SetWindowPos(cover_.hwnd(), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            armed_ = true;
            SetWindowPos(window_.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            for (int i = 0; i < 50 && armed_; ++i) orvane_test::PumpMessages(10);
            break;
        }
        armed_ = false;
    }

    TestWindow window_{RECT{200, 150, 250, 200}, WS_POPUP};
    TestWindow cover_{RECT{210, 160, 240, 190}, WS_POPUP};
    std::unique_ptr<LayeredBindingSeam> seam_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP small_ = nullptr;
    HTALVOBITMAP large_ = nullptr;
    bool armed_ = false;
    bool closedInside_ = false;
    std::vector<HGDIOBJ> gdi_;
};

TEST_P(NestedCloseTest, LeavesTheWindowAsClosingDoesAndLeaksNothing)
{
    RunOnce();
    ASSERT_TRUE(closedInside_) << "the message never came";
    EXPECT_EQ(nullptr, controller_);
    EXPECT_EQ(0, GetWindowLongA(window_.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(HasWindowRegion(window_.hwnd()));
    EXPECT_FALSE(KillTimer(window_.hwnd(), kTimer)) << "a refresh is still pending";
    for (HGDIOBJ object : gdi_) EXPECT_FALSE(orvane_test::IsGdiObject(object)) << object;

    // The same again and again: the heap does not grow with each round.
    const int rounds = 8;
    const size_t before = HeapBytesInUse();
    int closedInside = 0;
    for (int i = 0; i < rounds; ++i) {
        window_.ClearMessages();
        RunOnce();
        closedInside += closedInside_;
    }
    const size_t after = HeapBytesInUse();
    EXPECT_EQ(rounds, closedInside);
    EXPECT_LT(static_cast<long>(after) - static_cast<long>(before), 256L) << "bytes kept by " << rounds << " rounds";
}

const Case kCases[] = {
    {"LayeredSizeDuringSetImage", kLayered, kImageInAttributeMode, WM_SIZE},
    {"LayeredStyleDuringSetImage", kLayered, kImageInPerPixelMode, WM_STYLECHANGED},
    {"EmulatedRegionDuringFirstSetImage", kEmulated, kImageInAttributeMode, WM_WINDOWPOSCHANGED},
    {"EmulatedSizeDuringSetImage", kEmulated, kImageInPerPixelMode, WM_SIZE},
    {"EmulatedRegionDuringRefresh", kEmulated, kRefreshAfterReorder, WM_WINDOWPOSCHANGED},
};

INSTANTIATE_TEST_SUITE_P(Close, NestedCloseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// While one renderer is destroyed and the next is made, the window's
// messages (the style changes both make) reach no renderer at all.
struct SwitchProbe {
    orvane::TalvoWindow* controller = nullptr;
    std::vector<const orvane::WindowRenderer*> seen;  // renderer at each style message
};

bool RecordRenderer(SwitchProbe* probe, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!probe->controller) return false;
    if (message == WM_STYLECHANGING || message == WM_STYLECHANGED) probe->seen.push_back(probe->controller->renderer);
    bool handled = false;
    probe->controller->HandleMessage(&handled, result, message, wParam, lParam);
    return handled;
}

TEST(RendererSwitch, MessagesSentWhileRenderersChangeReachNone)
{
    TestWindow window(RECT{100, 100, 150, 150}, WS_POPUP);
    SwitchProbe probe;
    window.SetHook([&probe](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        return RecordRenderer(&probe, message, wParam, lParam, result);
    });
    orvane::TalvoWindow controller;
    ASSERT_TRUE(controller.api.available);
    controller.preferLayered = false;
    controller.Attach(window.hwnd(), kTimer);  // emulated: touches no style
    probe.controller = &controller;

    controller.preferLayered = true;  // made: adds WS_EX_LAYERED
    ASSERT_NE(nullptr, controller.EnsureRenderer());
    controller.preferLayered = false;  // destroyed: takes it away
    ASSERT_NE(nullptr, controller.EnsureRenderer());
    probe.controller = nullptr;

    ASSERT_GE(probe.seen.size(), 4u);
    for (const orvane::WindowRenderer* renderer : probe.seen) EXPECT_EQ(nullptr, renderer);
    window.SetHook(nullptr);
}

}  // namespace
