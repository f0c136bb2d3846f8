// SPDX-License-Identifier: MIT
// CompatibleBitmap when the system refuses the bitmap after giving the DC.
#include <gtest/gtest.h>

#include <windows.h>

#include "orvane/image/compatible_bitmap.h"
#include "tests/support/gdi_objects.h"
#include "tests/support/import_hook.h"

using orvane::CompatibleBitmap;
using orvane_test::ImportHook;
using orvane_test::ThisProgram;

namespace {

// CreateCompatibleDC recorded, CreateCompatibleBitmap refused.
class RefusedBitmapSeam : public orvane_test::ActiveSeam<RefusedBitmapSeam> {
public:
    // Both hooks must have taken hold. Without the second, the real CreateCompatibleBitmap would
    // succeed and the failure path would not be reached.
    bool applied() const { return dc_.applied() && bitmap_.applied(); }

    // The last DC handed out, kept so that the test can ask about it after Create has returned;
    // null if no DC was requested.
    HDC madeDc = nullptr;

private:
    static HDC WINAPI RecordCompatibleDC(HDC reference)
    {
        // The real function is called, so there is a genuine GDI object that could leak. The hook
        // is a static function without a this pointer and reaches its state through active().
        active().madeDc = active().dc_.original()(reference);
        return active().madeDc;
    }
    static HBITMAP WINAPI RefuseCompatibleBitmap(HDC, int, int) { return nullptr; }

    ImportHook<decltype(CreateCompatibleDC)> dc_{ThisProgram(), "GDI32.dll", "CreateCompatibleDC",
                                                 &RecordCompatibleDC};
    ImportHook<decltype(CreateCompatibleBitmap)> bitmap_{ThisProgram(), "GDI32.dll", "CreateCompatibleBitmap",
                                                         &RefuseCompatibleBitmap};
};

TEST(CompatibleBitmap, ARefusedBitmapKeepsNoDcAndNoSize)
{
    HDC screen = GetDC(nullptr);
    CompatibleBitmap bitmap;
    bitmap.Create(screen, 30, 20);  // one that works first: Create replaces it
    ASSERT_NE(nullptr, bitmap.bitmap);
    const HBITMAP first = bitmap.bitmap;
    // Declared outside the block because the seam, which holds the handle, is gone by the time it
    // is checked.
    HDC madeDc = nullptr;
    {
        RefusedBitmapSeam seam;
        ASSERT_TRUE(seam.applied());
        bitmap.Create(screen, 40, 30);
        madeDc = seam.madeDc;
    }
    ReleaseDC(nullptr, screen);
    ASSERT_NE(nullptr, madeDc);
    // Looked up before the clean-up below, since deleting the DC first would hide a leak.
    const bool leaked = orvane_test::IsGdiObject(madeDc);
    if (leaked) DeleteDC(madeDc);
    EXPECT_FALSE(leaked) << "the DC made for the refused bitmap";
    // The earlier bitmap must go even though its replacement failed.
    EXPECT_FALSE(orvane_test::IsGdiObject(first));
    EXPECT_EQ(nullptr, bitmap.bitmap);
    EXPECT_EQ(nullptr, bitmap.dc);
    EXPECT_EQ(0, bitmap.width);
    EXPECT_EQ(0, bitmap.height);
}

}  // namespace
