// SPDX-License-Identifier: MIT
// A renderer replaced or let go of from inside a message its own work sent:
// during the emulated renderer's refresh the application answers a WM_SIZE by
// asking for the layered path, or by destroying a window whose controller
// subclasses it. The renderer is still running further up the stack; it must
// stay valid until the outermost library call returns. The library is linked
// in, so that its frees come through the operator delete below.
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvane/api/orvane.h"
#include "tests/support/test_window.h"

using orvane_test::HasWindowRegion;
using orvane_test::TestWindow;

namespace {

// While `quarantine` is on, freed blocks are filled with 0xDD and kept, so
// that a write after the free shows as a byte that is no longer 0xDD.
struct FreedBlock {
    unsigned char* bytes;
    size_t size;
};
bool quarantine = false;
FreedBlock freedBlocks[512];
int freedCount = 0;

// Blocks written to after their free; releases them all.
int WrittenAfterFree()
{
    int written = 0;
    for (int i = 0; i < freedCount; ++i) {
        const FreedBlock& block = freedBlocks[i];
        for (size_t k = 0; k < block.size; ++k)
            if (block.bytes[k] != 0xDD) {
                ++written;
                break;
            }
        std::free(block.bytes);
    }
    freedCount = 0;
    return written;
}

}  // namespace

// (operator new takes its blocks from malloc.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept
{
    if (!block) return;
    const size_t size = _msize(block);
    std::memset(block, 0xDD, size);
    if (quarantine && freedCount < 512) {
        freedBlocks[freedCount++] = FreedBlock{static_cast<unsigned char*>(block), size};
        return;
    }
    std::free(block);
}
#pragma GCC diagnostic pop
void operator delete(void* block, size_t) noexcept { operator delete(block); }

namespace {

constexpr UINT kTimer = 61;

enum Action { kAskForLayered, kDestroySubclassedWindow };

struct Case {
    const char* name;
    Action action;
};

const Case kCases[] = {
    {"the layered path asked for", kAskForLayered},
    {"the subclassed window destroyed", kDestroySubclassedWindow},
};

TEST(NestedSwitch, ARendererLetGoOfInsideItsOwnRefreshStaysValidUntilTheCallReturns)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestWindow window(RECT{120, 110, 180, 150});
        const bool subclass = c.action == kDestroySubclassedWindow;
        HTALVOWINDOW controller = subclass ? OpenTalvoWindowEx(window.hwnd(), kTimer, TALVO_OPEN_SUBCLASS)
                                           : OpenTalvoWindow(window.hwnd(), kTimer);
        ASSERT_NE(nullptr, controller);
        bool armed = false;
        window.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            const bool handled = !subclass && UpdateTalvoWindow(controller, message, wParam, lParam, result);
            if (armed && message == WM_WINDOWPOSCHANGED) {
                armed = false;
                if (c.action == kAskForLayered)
                    SetTalvoWindowPreferredPath(controller, TALVO_PATH_LAYERED);
                else
                    DestroyWindow(window.hwnd());
            }
            return handled;
        });
        window.Show();

        HTALVOBITMAP image = OpenTalvoBitmap(60, 40);
        for (int y = 0; y < 40; ++y) {
            auto* row = static_cast<uint32_t*>(GetLayeredImageScanLine(image, y));
            for (int x = 0; x < 60; ++x) row[x] = 0x80402010;
        }
        ASSERT_TRUE(SetTalvoWindowPreferredPath(controller, TALVO_PATH_EMULATED));
        ASSERT_TRUE(SetLayeredImage(controller, image, TRUE, 0, FALSE, 255));
        ASSERT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller));

        // The refresh hides the window's picture with an empty region and
        // puts the region back: WM_WINDOWPOSCHANGED twice.
        armed = true;
        quarantine = true;
        SendMessageA(window.hwnd(), WM_TIMER, kTimer, 0);
        quarantine = false;
        EXPECT_FALSE(armed) << "no WM_WINDOWPOSCHANGED came during the refresh";
        EXPECT_EQ(0, WrittenAfterFree()) << "freed blocks written to afterwards";

        if (c.action == kAskForLayered) {
            EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller));
            EXPECT_TRUE(GetWindowLongA(window.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
            EXPECT_FALSE(HasWindowRegion(window.hwnd()));
            const RECT at = orvane_test::WindowRect(window.hwnd());
            EXPECT_EQ(120, at.left);
            EXPECT_EQ(110, at.top);
        } else {
            EXPECT_FALSE(IsWindow(window.hwnd()));
            EXPECT_EQ(TALVO_PATH_NONE, GetTalvoWindowPath(controller));
        }
        window.SetHook(nullptr);
        CloseTalvoWindow(&controller);
        CloseTalvoBitmap(&image);
    }
}

}  // namespace
