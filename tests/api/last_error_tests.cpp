// What each export leaves in the thread's last error when it fails, through
// orvane.dll itself: one table of failing calls, each with the result and the
// code it must give. Every call starts from a sentinel code, so a failure that
// sets nothing shows as the sentinel.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/test_window.h"

using orvane_test::ImportHook;
using orvane_test::OrvaneDll;
using orvane_test::TestWindow;

namespace {

constexpr DWORD kSentinel = 0x2A2A2A2A;

// orvane.dll's own allocations, refused while a NoMemory lives: its nothrow
// new and its buffers all come from msvcrt's malloc and calloc.
void* __cdecl RefuseMalloc(size_t) { return nullptr; }
void* __cdecl RefuseCalloc(size_t, size_t) { return nullptr; }

class NoMemory {
public:
    bool applied() const { return malloc_.applied() && calloc_.applied(); }

private:
    ImportHook<void*(size_t)> malloc_{OrvaneDll(), "msvcrt.dll", "malloc", &RefuseMalloc};
    ImportHook<void*(size_t, size_t)> calloc_{OrvaneDll(), "msvcrt.dll", "calloc", &RefuseCalloc};
};

template <typename T>
uintptr_t Bits(T value)
{
    return (uintptr_t)(value);
}

class LastErrorTest : public ::testing::Test {
protected:
    LastErrorTest() : window_({300, 300, 400, 360})
    {
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        });
        controller_ = OpenTalvoWindow(window_.hwnd(), 7);
        image_ = OpenTalvoBitmap(20, 10);
        empty_ = OpenTalvoBitmap(0, 0);
        tooLarge_ = OpenTalvoBitmap(0x40000000, 2);
    }

    ~LastErrorTest() override
    {
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
        CloseTalvoBitmap(&empty_);
        CloseTalvoBitmap(&tooLarge_);
    }

    void SetUp() override
    {
        ASSERT_NE(nullptr, OrvaneDll());
        ASSERT_NE(nullptr, controller_);
        ASSERT_NE(nullptr, image_);
        ASSERT_NE(nullptr, empty_);
        ASSERT_NE(nullptr, tooLarge_);
        ASSERT_EQ(nullptr, GetLayeredImageBits(tooLarge_));
    }

    TestWindow window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
    HTALVOBITMAP empty_ = nullptr;     // 0 x 0
    HTALVOBITMAP tooLarge_ = nullptr;  // asked for more than can be held: no pixels
};

struct Case {
    const char* name;
    std::function<uintptr_t()> call;
    uintptr_t result;
    DWORD error;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    SetLastError(kSentinel);
    const uintptr_t result = c.call();
    const DWORD error = GetLastError();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.error, error);
}

TEST_F(LastErrorTest, UnusableArgumentsAreInvalidParameters)
{
    const DWORD invalid = ERROR_INVALID_PARAMETER;
    const DWORD notFound = ERROR_NOT_FOUND;
    HTALVOWINDOW c = controller_;
    const Case cases[] = {
        {"CloseTalvoWindow(null)", [] { CloseTalvoWindow(nullptr); return Bits(0); }, 0, invalid},
        {"UpdateTalvoWindow, null result", [c] { return Bits(UpdateTalvoWindow(c, WM_PAINT, 0, 0, nullptr)); }, 0,
         invalid},
        {"SetLayeredImage, null window", [this] { return Bits(SetLayeredImage(nullptr, image_, 0, 0, 0, 255)); }, 0,
         invalid},
        {"SetLayeredImage, null image", [c] { return Bits(SetLayeredImage(c, nullptr, 0, 0, 0, 255)); }, 0, invalid},
        {"SetLayeredImage, 0 x 0 image", [this] { return Bits(SetLayeredImage(controller_, empty_, 1, 0, 0, 255)); },
         0, invalid},
        {"SetLayeredImage, image without pixels",
         [this] { return Bits(SetLayeredImage(controller_, tooLarge_, 0, 0, 1, 255)); }, 0, invalid},
        {"SetTalvoWindowPreferredPath, null window",
         [] { return Bits(SetTalvoWindowPreferredPath(nullptr, TALVO_PATH_EMULATED)); }, 0, invalid},
        {"SetTalvoWindowPreferredPath, TALVO_PATH_NONE",
         [c] { return Bits(SetTalvoWindowPreferredPath(c, TALVO_PATH_NONE)); }, 0, invalid},
        {"SetTalvoWindowPreferredPath, 3", [c] { return Bits(SetTalvoWindowPreferredPath(c, 3)); }, 0, invalid},
        {"SetTalvoWindowPreferredPath, 0x101", [c] { return Bits(SetTalvoWindowPreferredPath(c, 0x101)); }, 0,
         invalid},
        {"GetTalvoWindowPath(null)", [] { return Bits(GetTalvoWindowPath(nullptr)); }, TALVO_PATH_NONE, invalid},
        {"SetTalvoWindowFitToImage(null)", [] { return Bits(SetTalvoWindowFitToImage(nullptr, TRUE)); }, 0, invalid},
        {"CloseTalvoBitmap(null)", [] { CloseTalvoBitmap(nullptr); return Bits(0); }, 0, invalid},
        {"GetLayeredImageBitmapHandle(null)", [] { return Bits(GetLayeredImageBitmapHandle(nullptr)); }, 0, invalid},
        {"GetLayeredImageDeviceContextHandle(null)", [] { return Bits(GetLayeredImageDeviceContextHandle(nullptr)); },
         0, invalid},
        {"GetLayeredImageBitmapInfo(null)", [] { return Bits(GetLayeredImageBitmapInfo(nullptr)); }, 0, invalid},
        {"GetLayeredImageBits(null)", [] { return Bits(GetLayeredImageBits(nullptr)); }, 0, invalid},
        {"GetLayeredImageWidth(null)", [] { return Bits(GetLayeredImageWidth(nullptr)); }, 0, invalid},
        {"GetLayeredImageHeight(null)", [] { return Bits(GetLayeredImageHeight(nullptr)); }, 0, invalid},
        {"GetLayeredImageStride(null)", [] { return Bits(GetLayeredImageStride(nullptr)); }, 0, invalid},
        {"GetLayeredImageScanLine(null, 0)", [] { return Bits(GetLayeredImageScanLine(nullptr, 0)); }, 0, invalid},
        {"GetLayeredImageScanLine, row -1", [this] { return Bits(GetLayeredImageScanLine(image_, -1)); }, 0, invalid},
        {"GetLayeredImageScanLine, row = height", [this] { return Bits(GetLayeredImageScanLine(image_, 10)); }, 0,
         invalid},
        {"GetLayeredImageScanLine, image without pixels",
         [this] { return Bits(GetLayeredImageScanLine(tooLarge_, 0)); }, 0, invalid},
        {"GetLayeredImageBitmapHandle, image without pixels",
         [this] { return Bits(GetLayeredImageBitmapHandle(tooLarge_)); }, 0, notFound},
        {"GetLayeredImageDeviceContextHandle, image without pixels",
         [this] { return Bits(GetLayeredImageDeviceContextHandle(tooLarge_)); }, 0, notFound},
        {"GetLayeredImageBitmapInfo, image without pixels",
         [this] { return Bits(GetLayeredImageBitmapInfo(tooLarge_)); }, 0, notFound},
        {"GetLayeredImageBits, image without pixels", [this] { return Bits(GetLayeredImageBits(tooLarge_)); }, 0,
         notFound},
    };
    for (const Case& c : cases) Check(c);
    // None of them changed the window.
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
}

TEST_F(LastErrorTest, SizesThatCannotBeHeldAndMissingMemoryAreNotEnoughMemory)
{
    const DWORD memory = ERROR_NOT_ENOUGH_MEMORY;
    ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    HTALVOBITMAP opened = nullptr;
    const Case sizes[] = {
        {"OpenTalvoBitmap(0x40000000, 2)",
         [&opened] { return Bits(GetLayeredImageBits(opened = OpenTalvoBitmap(0x40000000, 2))); }, 0, memory},
        {"OpenTalvoBitmap(INT_MAX, INT_MAX)",
         [&opened] { return Bits(GetLayeredImageBits(opened = OpenTalvoBitmap(INT_MAX, INT_MAX))); }, 0, memory},
    };
    for (const Case& c : sizes) {
        Check(c);
        // The image itself exists, empty, and is the caller's to close.
        EXPECT_NE(nullptr, opened);
        EXPECT_EQ(0, GetLayeredImageWidth(opened));
        CloseTalvoBitmap(&opened);
    }

    NoMemory noMemory;
    ASSERT_TRUE(noMemory.applied());
    const Case cases[] = {
        {"OpenTalvoWindow", [this] { return Bits(OpenTalvoWindow(window_.hwnd(), 8)); }, 0, memory},
        {"OpenTalvoBitmap(4, 4)", [] { return Bits(OpenTalvoBitmap(4, 4)); }, 0, memory},
        // A new renderer cannot be had: the window is left with none.
        {"SetTalvoWindowPreferredPath, emulated with an image shown",
         [this] { return Bits(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED)); }, 0, memory},
        {"SetLayeredImage without a renderer", [this] { return Bits(SetLayeredImage(controller_, image_, 1, 0, 0, 255)); },
         0, memory},
    };
    for (const Case& c : cases) Check(c);
    EXPECT_EQ(TALVO_PATH_NONE, GetTalvoWindowPath(controller_));
}

TEST_F(LastErrorTest, AShapeThatCannotBeBuiltIsNotEnoughMemory)
{
    ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
    ASSERT_TRUE(SetLayeredImage(controller_, image_, FALSE, 0, FALSE, 255));
    ASSERT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
    NoMemory noMemory;
    ASSERT_TRUE(noMemory.applied());
    Check({"SetLayeredImage, colour key on the emulated path",
           [this] { return Bits(SetLayeredImage(controller_, image_, FALSE, 0, TRUE, 255)); }, 0,
           ERROR_NOT_ENOUGH_MEMORY});
}

}  // namespace
