// CompatibleBitmap when the system refuses the bitmap after giving the DC.
#include <gtest/gtest.h>

#include <windows.h>

#include "orvane/image/compatible_bitmap.h"
#include "tests/support/import_patch.h"
#include "tests/support/win_test_support.h"

using orvane::CompatibleBitmap;
using orvane_test::ImportPatch;

namespace {

ImportPatch* dcPatch = nullptr;
HDC madeDc = nullptr;

HDC WINAPI RecordCompatibleDC(HDC reference)
{
    madeDc = reinterpret_cast<HDC(WINAPI*)(HDC)>(dcPatch->original())(reference);
    return madeDc;
}

HBITMAP WINAPI RefuseCompatibleBitmap(HDC, int, int) { return nullptr; }

TEST(CompatibleBitmap, ARefusedBitmapKeepsNoDcAndNoSize)
{
    HDC screen = GetDC(nullptr);
    CompatibleBitmap bitmap;
    bitmap.Create(screen, 30, 20);  // one that works first: Create replaces it
    ASSERT_NE(nullptr, bitmap.bitmap);
    const HBITMAP first = bitmap.bitmap;
    madeDc = nullptr;
    {
        ImportPatch dc(GetModuleHandleA(nullptr), "GDI32.dll", "CreateCompatibleDC",
                       reinterpret_cast<void*>(&RecordCompatibleDC));
        ImportPatch refuse(GetModuleHandleA(nullptr), "GDI32.dll", "CreateCompatibleBitmap",
                           reinterpret_cast<void*>(&RefuseCompatibleBitmap));
        ASSERT_TRUE(dc.applied());
        ASSERT_TRUE(refuse.applied());
        dcPatch = &dc;
        bitmap.Create(screen, 40, 30);
        dcPatch = nullptr;
    }
    ReleaseDC(nullptr, screen);
    ASSERT_NE(nullptr, madeDc);
    const bool leaked = orvane_test::IsGdiObject(madeDc);
    if (leaked) DeleteDC(madeDc);
    EXPECT_FALSE(leaked) << "the DC made for the refused bitmap";
    EXPECT_FALSE(orvane_test::IsGdiObject(first));
    EXPECT_EQ(nullptr, bitmap.bitmap);
    EXPECT_EQ(nullptr, bitmap.dc);
    EXPECT_EQ(0, bitmap.width);
    EXPECT_EQ(0, bitmap.height);
}

}  // namespace
