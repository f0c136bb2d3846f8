// SPDX-License-Identifier: MIT
// The image family, called through orvane.dll itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "orvane/api/orvane.h"
#include "process_counts.h"
#include "tests/support/import_hook.h"

// Calls the image exports as a client would and checks sizes, addresses and handles against each
// other. An image is opened, queried or drawn on, then closed through the address of its handle.
// The cases cover ordinary images, odd and oversized dimensions, null handles, and GDI calls made
// to fail by hooks in the DLL's imports. A handle can be non-null and still stand for an empty
// image, so callers have to look at the size or the bits as well, and must close it either way.
TEST(ImageExports, DllExportsPlainNames)
{
    // GetModuleHandleA finds only modules already loaded, so it does not load the DLL on the
    // test's behalf.
    HMODULE dll = GetModuleHandleA("orvane.dll");
    ASSERT_NE(nullptr, dll) << "the test must be bound to orvane.dll at load time";
    static const char* const names[] = {
        "OpenTalvoBitmap",        "CloseTalvoBitmap",       "GetLayeredImageBitmapHandle",
        "GetLayeredImageDeviceContextHandle", "GetLayeredImageBitmapInfo", "GetLayeredImageBits",
        "GetLayeredImageWidth",   "GetLayeredImageHeight",  "GetLayeredImageStride",
        "GetLayeredImageScanLine",
    };
    for (const char* name : names) EXPECT_NE(nullptr, GetProcAddress(dll, name)) << name;
    // 32-bit stdcall decoration appends the argument bytes, here two ints of 4 bytes. Callers of
    // GetProcAddress depend on the undecorated name.
    EXPECT_EQ(nullptr, GetProcAddress(dll, "OpenTalvoBitmap@8"));
}

TEST(ImageExports, OpenDrawReadClose)
{
    HTALVOBITMAP image = OpenTalvoBitmap(3, 2);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(3, GetLayeredImageWidth(image));
    EXPECT_EQ(2, GetLayeredImageHeight(image));
    // Four bytes per pixel: 3 * 4 = 12, so row 1 starts 12 bytes after row 0.
    EXPECT_EQ(12, GetLayeredImageStride(image));
    uint8_t* bits = static_cast<uint8_t*>(GetLayeredImageBits(image));
    EXPECT_EQ(bits, GetLayeredImageScanLine(image, 0));
    EXPECT_EQ(bits + 12, GetLayeredImageScanLine(image, 1));
    EXPECT_EQ(nullptr, GetLayeredImageScanLine(image, 2));
    EXPECT_EQ(nullptr, GetLayeredImageScanLine(image, -1));

    HDC dc = GetLayeredImageDeviceContextHandle(image);
    HBITMAP bitmap = GetLayeredImageBitmapHandle(image);
    ASSERT_NE(nullptr, dc);
    // The bitmap is already selected into the DC, so drawing on the DC lands in the image's own
    // bits.
    EXPECT_EQ(static_cast<HGDIOBJ>(bitmap), GetCurrentObject(dc, OBJ_BITMAP));
    SetPixel(dc, 2, 1, RGB(0xAA, 0xBB, 0xCC));
    // GDI may batch drawing calls, so the batch is flushed before the pixels are read directly
    // from memory.
    GdiFlush();
    uint32_t pixel;
    // Column 2 starts at byte 2 * 4 = 8 of its row.
    std::memcpy(&pixel, static_cast<uint8_t*>(GetLayeredImageScanLine(image, 1)) + 8, 4);
    EXPECT_EQ(0x00AABBCCu, pixel & 0x00FFFFFF);

    CloseTalvoBitmap(&image);
    EXPECT_EQ(nullptr, image);
    // GetObjectType answers 0 for a handle that is no longer valid, which shows that closing
    // deleted both objects.
    EXPECT_EQ(0u, GetObjectType(bitmap));
    EXPECT_EQ(0u, GetObjectType(dc));
    CloseTalvoBitmap(&image);  // null variable: nothing
    EXPECT_EQ(nullptr, image);
    CloseTalvoBitmap(nullptr);
}

TEST(ImageExports, BitmapInfoOfAHundredSquare)
{
    HTALVOBITMAP image = OpenTalvoBitmap(100, 100);
    const BITMAPINFO* info = GetLayeredImageBitmapInfo(image);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(100, info->bmiHeader.biWidth);
    EXPECT_EQ(-100, info->bmiHeader.biHeight);
    EXPECT_EQ(32, info->bmiHeader.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_BITFIELDS), info->bmiHeader.biCompression);
    // 100 rows of 100 pixels at 4 bytes each.
    EXPECT_EQ(40000u, info->bmiHeader.biSizeImage);
    CloseTalvoBitmap(&image);
}

TEST(ImageExports, NegativeWidthGivesRowsAtOneAddress)
{
    HTALVOBITMAP image = OpenTalvoBitmap(-5, 10);
    ASSERT_NE(nullptr, image);
    // A negative width counts as 0, which makes the stride 0 and puts row y at bits + y * 0.
    EXPECT_EQ(0, GetLayeredImageWidth(image));
    EXPECT_EQ(10, GetLayeredImageHeight(image));
    EXPECT_EQ(0, GetLayeredImageStride(image));
    void* bits = GetLayeredImageBits(image);
    EXPECT_NE(nullptr, bits);
    for (int row = 0; row < 10; ++row) EXPECT_EQ(bits, GetLayeredImageScanLine(image, row));
    // No DIB section of width 0: the image has pixels but no DC.
    EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageBitmapHandle(image));
    CloseTalvoBitmap(&image);
}

TEST(ImageExports, OversizedRequestsGiveAnEmptyImageAtOnce)
{
    // Each defeats a different size check: 0x40000000 * 4 is 2^32 and wraps to 0 in 32 bits,
    // 100000 squared has a harmless stride of 400000 but needs 40000000000 bytes, and the last is
    // the largest int both ways.
    static const int sizes[][2] = {{0x40000000, 2}, {100000, 100000}, {INT_MAX, INT_MAX}};
    for (const auto& size : sizes) {
        HTALVOBITMAP image = OpenTalvoBitmap(size[0], size[1]);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(0, GetLayeredImageWidth(image));
        EXPECT_EQ(0, GetLayeredImageHeight(image));
        EXPECT_EQ(nullptr, GetLayeredImageBits(image));
        EXPECT_EQ(nullptr, GetLayeredImageBitmapInfo(image));
        EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(image));
        EXPECT_EQ(nullptr, GetLayeredImageScanLine(image, 0));
        CloseTalvoBitmap(&image);
    }
}

TEST(ImageExports, NullImageGivesZeroAndNull)
{
    // Every getter has to accept null, since callers may pass on a handle without testing it.
    EXPECT_EQ(nullptr, GetLayeredImageBitmapHandle(nullptr));
    EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(nullptr));
    EXPECT_EQ(nullptr, GetLayeredImageBitmapInfo(nullptr));
    EXPECT_EQ(nullptr, GetLayeredImageBits(nullptr));
    EXPECT_EQ(0, GetLayeredImageWidth(nullptr));
    EXPECT_EQ(0, GetLayeredImageHeight(nullptr));
    EXPECT_EQ(0, GetLayeredImageStride(nullptr));
    EXPECT_EQ(nullptr, GetLayeredImageScanLine(nullptr, 0));
}

namespace {
int g_dibCalls = 0;
HBITMAP WINAPI RefusingCreateDIBSection(HDC, const BITMAPINFO*, UINT, void** bits, HANDLE, DWORD)
{
    ++g_dibCalls;
    *bits = nullptr;
    return nullptr;
}
}  // namespace

TEST(ImageExports, RefusedDibSectionFallsBackToHeapPixels)
{
    // The hook goes into the DLL's import table, not this program's, because the call to be
    // refused is made inside orvane.dll.
    orvane_test::ImportHook<decltype(CreateDIBSection)> patch(orvane_test::OrvaneDll(), "gdi32.dll",
                                                             "CreateDIBSection", &RefusingCreateDIBSection);
    ASSERT_TRUE(patch.applied());
    HTALVOBITMAP image = OpenTalvoBitmap(4, 3);
    // Shows that the hook was really reached and that the library did not retry.
    EXPECT_EQ(1, g_dibCalls);
    EXPECT_EQ(nullptr, GetLayeredImageBitmapHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(image));
    EXPECT_EQ(4, GetLayeredImageWidth(image));
    EXPECT_EQ(3, GetLayeredImageHeight(image));
    EXPECT_EQ(16, GetLayeredImageStride(image));
    ASSERT_NE(nullptr, GetLayeredImageBits(image));
    ASSERT_NE(nullptr, GetLayeredImageBitmapInfo(image));
    EXPECT_EQ(-3, GetLayeredImageBitmapInfo(image)->bmiHeader.biHeight);
    uint8_t* row2 = static_cast<uint8_t*>(GetLayeredImageScanLine(image, 2));
    // Row 2 lies 2 * 16 = 32 bytes in, and its 16 bytes end the 48-byte buffer.
    EXPECT_EQ(static_cast<uint8_t*>(GetLayeredImageBits(image)) + 32, row2);
    std::memset(row2, 0xAB, 16);  // the whole buffer is the image's to write
    CloseTalvoBitmap(&image);
}

namespace {
int g_dcCalls = 0;
HDC WINAPI RefusingCreateCompatibleDC(HDC)
{
    ++g_dcCalls;
    return nullptr;
}
}  // namespace

// The DIB section made, its DC refused: an empty image and the failure's last
// error, the section deleted at once, not held until the image is closed.
TEST(ImageExports, RefusedDcGivesAnEmptyImageAndKeepsNoSection)
{
    // The baseline is taken before the image exists, so a section left alive would raise the later
    // counts.
    const size_t gdiBefore = image_test::LiveGdiObjects();
    HTALVOBITMAP image = nullptr;
    size_t gdiWhileOpen = 0;
    {
        orvane_test::ImportHook<decltype(CreateCompatibleDC)> patch(orvane_test::OrvaneDll(), "gdi32.dll",
                                                                   "CreateCompatibleDC", &RefusingCreateCompatibleDC);
        ASSERT_TRUE(patch.applied());
        SetLastError(ERROR_SUCCESS);
        image = OpenTalvoBitmap(4, 3);
        // Read straight after the call, before anything else can change it. The hook sets no error
        // itself, so this code comes from the library.
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
        EXPECT_EQ(1, g_dcCalls);
        // Counted while the image is still open; after closing, a section held until then would go
        // unnoticed.
        gdiWhileOpen = image_test::LiveGdiObjects();
    }
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(gdiBefore, gdiWhileOpen) << "GDI objects held by the empty image";
    EXPECT_EQ(0, GetLayeredImageWidth(image));
    EXPECT_EQ(0, GetLayeredImageHeight(image));
    EXPECT_EQ(0, GetLayeredImageStride(image));
    EXPECT_EQ(nullptr, GetLayeredImageBitmapHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageBits(image));
    EXPECT_EQ(nullptr, GetLayeredImageBitmapInfo(image));
    EXPECT_EQ(nullptr, GetLayeredImageScanLine(image, 0));
    CloseTalvoBitmap(&image);
    EXPECT_EQ(gdiBefore, image_test::LiveGdiObjects());
}
