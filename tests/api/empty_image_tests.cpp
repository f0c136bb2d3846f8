// SPDX-License-Identifier: MIT
// Images without pixels through orvane.dll: a width or height of 0 (asked
// for, or a size too large to hold). SetLayeredImage refuses them on both
// paths and leaves the window as it was.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <memory>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::HasWindowRegion;
using orvane_test::TestWindow;
using orvane_test::WindowRect;

namespace {

TEST(EmptyImage, GettersOfAnImageOfNoPixels)
{
    HTALVOBITMAP image = OpenTalvoBitmap(0, 0);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0, GetLayeredImageWidth(image));
    EXPECT_EQ(0, GetLayeredImageHeight(image));
    EXPECT_EQ(0, GetLayeredImageStride(image));
    EXPECT_EQ(nullptr, GetLayeredImageBitmapHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageDeviceContextHandle(image));
    EXPECT_EQ(nullptr, GetLayeredImageScanLine(image, 0));
    // A header that describes 0 x 0, and an address with no pixels behind it.
    ASSERT_NE(nullptr, GetLayeredImageBitmapInfo(image));
    EXPECT_EQ(0, GetLayeredImageBitmapInfo(image)->bmiHeader.biWidth);
    EXPECT_NE(nullptr, GetLayeredImageBits(image));
    CloseTalvoBitmap(&image);
}

TEST(EmptyImage, SetLayeredImageRefusesItOnBothPathsAndChangesNothing)
{
    ASSERT_NE(nullptr, OrvaneDll());
    const int sizes[][2] = {{0, 0}, {0, 20}, {20, 0}, {INT_MAX, INT_MAX}};
    for (bool emulated : {false, true}) {
        std::unique_ptr<LayeredBindingSeam> seam;
        if (emulated) seam.reset(new LayeredBindingSeam(OrvaneDll(), "UpdateLayeredWindow"));
        TestWindow window(RECT{300, 300, 360, 340});
        // Layered wherever the system offers it, whatever the screen shows.
        HTALVOWINDOW controller = OpenTalvoWindowEx(window.hwnd(), 9, TALVO_OPEN_LAYERED);
        window.SetHook([&](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller, message, wParam, lParam, result) != 0;
        });
        const LONG exStyle = GetWindowLongA(window.hwnd(), GWL_EXSTYLE);
        EXPECT_EQ(emulated ? 0 : WS_EX_LAYERED, exStyle & WS_EX_LAYERED);
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << (emulated ? "emulated " : "layered ") << size[0] << " x " << size[1]);
            HTALVOBITMAP image = OpenTalvoBitmap(size[0], size[1]);
            window.ClearMessages();
            for (BOOL perPixelAlpha : {TRUE, FALSE})
                EXPECT_EQ(FALSE, SetLayeredImage(controller, image, perPixelAlpha, 0, TRUE, 200));
            EXPECT_EQ((RECT{300, 300, 360, 340}), WindowRect(window.hwnd()));
            EXPECT_EQ(0, window.Count(WM_WINDOWPOSCHANGING)) << "no refresh, no shape, no sizing";
            EXPECT_EQ(exStyle, GetWindowLongA(window.hwnd(), GWL_EXSTYLE));
            EXPECT_FALSE(HasWindowRegion(window.hwnd()));
            CloseTalvoBitmap(&image);
        }
        window.SetHook(nullptr);
        CloseTalvoWindow(&controller);
    }
}

}  // namespace
