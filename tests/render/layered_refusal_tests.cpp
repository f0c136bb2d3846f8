// SPDX-License-Identifier: MIT
// LayeredRenderer when the system refuses UpdateLayeredWindow or
// SetLayeredWindowAttributes: SetImage answers false and takes nothing on.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "orvane/image/layered_image.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

using orvane::LayeredApi;
using orvane::LayeredImage;
using orvane::LayeredRenderer;
using orvane_test::ImportHook;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;
using orvane_test::WindowRect;

namespace {

BOOL WINAPI RefuseUpdate(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, BLENDFUNCTION*, DWORD) { return FALSE; }
BOOL WINAPI RefuseAttributes(HWND, COLORREF, BYTE, DWORD) { return FALSE; }

void Fill(LayeredImage& image, uint32_t pixel)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) std::memcpy(image.scanLines[y] + 4 * x, &pixel, 4);
}

TEST(LayeredRefusal, ARefusedCallIsReportedAndChangesNothingElse)
{
    TestWindow window(RECT{300, 300, 350, 340});
    LayeredImage shown, next;
    shown.Create(nullptr, 32, 50, 40);
    next.Create(nullptr, 32, 90, 70);
    Fill(shown, 0xFF102030);
    Fill(next, 0xFF302010);
    LayeredApi api;
    ASSERT_TRUE(api.available);
    LayeredRenderer renderer(&api, window.hwnd(), 5);
    renderer.fitToImage = true;
    ASSERT_TRUE(renderer.SetImage(&shown, false, 0, false, 200));  // attribute mode: the renderer paints

    api.setLayeredWindowAttributes = &RefuseAttributes;
    EXPECT_FALSE(renderer.SetImage(&next, false, 0x00FFFFFF, true, 100));
    EXPECT_EQ((RECT{300, 300, 350, 340}), WindowRect(window.hwnd())) << "not sized to the refused image";
    EXPECT_EQ(&shown, renderer.image) << "painting goes on from the image shown";

    api.updateLayeredWindow = &RefuseUpdate;
    EXPECT_FALSE(renderer.SetImage(&next, true, 0, false, 255));
    EXPECT_EQ(&shown, renderer.image);
    EXPECT_EQ((RECT{300, 300, 350, 340}), WindowRect(window.hwnd()));
}

// CreateDIBSection refused: the image lives on the heap, without a DC.
HBITMAP WINAPI RefuseSection(HDC, const BITMAPINFO*, UINT, void** bits, HANDLE, DWORD)
{
    *bits = nullptr;
    return nullptr;
}

TEST(LayeredRefusal, AHeapImageWithPerPixelAlphaIsNotShown)
{
    TestWindow window(RECT{300, 300, 350, 340});
    LayeredImage heap;
    {
        ImportHook<decltype(CreateDIBSection)> refuse(ThisProgram(), "gdi32.dll", "CreateDIBSection", &RefuseSection);
        ASSERT_TRUE(refuse.applied());
        heap.Create(nullptr, 32, 60, 40);
    }
    ASSERT_EQ(nullptr, heap.bitmap);
    ASSERT_NE(nullptr, heap.bits);
    Fill(heap, 0x80402010);
    LayeredApi api;
    ASSERT_TRUE(api.available);
    LayeredRenderer renderer(&api, window.hwnd(), 5);
    renderer.fitToImage = true;
    // There is no DC to give the system the pixels from.
    EXPECT_FALSE(renderer.SetImage(&heap, true, 0, false, 255));
    EXPECT_EQ(nullptr, renderer.image);
}

// A capture cleared with Destroy is sized from again: a heap image must not
// keep the size of the pixels it let go of.
TEST(LayeredRefusal, ADestroyedHeapImageKeepsNoSize)
{
    LayeredImage heap;
    {
        ImportHook<decltype(CreateDIBSection)> refuse(ThisProgram(), "gdi32.dll", "CreateDIBSection", &RefuseSection);
        ASSERT_TRUE(refuse.applied());
        heap.Create(nullptr, 32, 60, 40);
    }
    ASSERT_EQ(nullptr, heap.bitmap);
    ASSERT_EQ(60, heap.width);
    heap.Destroy();
    EXPECT_EQ(nullptr, heap.bits);
    EXPECT_EQ(0, heap.width);
    EXPECT_EQ(0, heap.height);
    EXPECT_EQ(0, heap.stride);
}

}  // namespace
