// SPDX-License-Identifier: MIT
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
#include "tests/support/layered_binding_seam.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::ImportHook;
using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::TestWindow;
using orvane_test::WindowThread;

namespace {

// Makes calls to the library's exports that are meant to fail, and compares both the returned
// value and the thread's last error with a table row. The fixture supplies a layered controller on
// a test window and three images: a usable one, an empty one and one without pixels. Check runs a
// row, with Bits turning results of different types into one comparable integer. Shortages and
// refusals come from hooks on the DLL's imports that last as long as a local object, so whatever
// must succeed first has to run before that object is declared.
constexpr DWORD kSentinel = 0x2A2A2A2A;

// orvane.dll's own allocations, refused while a NoMemory lives: its nothrow
// new and its buffers all come from msvcrt's malloc and calloc.
void* __cdecl RefuseMalloc(size_t) { return nullptr; }
void* __cdecl RefuseCalloc(size_t, size_t) { return nullptr; }

// Declared as a local after the set-up that still needs memory. It is gone before the fixture's
// destructor runs, so the handles are closed with the real allocator back in place.
class NoMemory {
public:
    // Both hooks must be in place: with one missing, some allocations would still succeed and a
    // row could fail for a reason unrelated to the export under test.
    bool applied() const { return malloc_.applied() && calloc_.applied(); }

private:
    ImportHook<void*(size_t)> malloc_{OrvaneDll(), "msvcrt.dll", "malloc", &RefuseMalloc};
    ImportHook<void*(size_t, size_t)> calloc_{OrvaneDll(), "msvcrt.dll", "calloc", &RefuseCalloc};
};

// Null pointers, FALSE and 0 all become 0 here, which is why one result column serves handles,
// pointers, BOOLs and sizes. Exports that return nothing are wrapped with Bits(0).
template <typename T>
uintptr_t Bits(T value)
{
    // The C-style cast is needed because T may be a pointer or an integer: static_cast rejects the
    // former and reinterpret_cast rejects a conversion between different integer types.
    return (uintptr_t)(value);
}

// Members are destroyed only after the destructor's body, so window_ still exists while the
// controller on it is closed.
class LastErrorTest : public ::testing::Test {
protected:
    LastErrorTest() : window_({300, 300, 400, 360})
    {
        // This controller is opened without TALVO_OPEN_SUBCLASS, so the window's messages are
        // handed to it here. The hook reads controller_ at each message, and that is still null
        // for messages sent while the controller is being opened.
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        });
        // Layered, so that asking for the emulated path needs a new renderer.
        controller_ = OpenTalvoWindowEx(window_.hwnd(), 7, TALVO_OPEN_LAYERED);
        // Ten rows make 0 to 9 the valid scan lines, so the rows -1 and 10 in the table are the
        // nearest ones outside.
        image_ = OpenTalvoBitmap(20, 10);
        empty_ = OpenTalvoBitmap(0, 0);
        // At 4 bytes a pixel one row would take 0x40000000 * 4 = 0x100000000 bytes, which already
        // wraps to 0 in 32 bits.
        tooLarge_ = OpenTalvoBitmap(0x40000000, 2);
    }

    ~LastErrorTest() override
    {
        // Cleared first, so that messages sent while the controller closes are not forwarded to
        // it.
        window_.SetHook(nullptr);
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
        CloseTalvoBitmap(&empty_);
        CloseTalvoBitmap(&tooLarge_);
    }

    // The constructor's results are checked here because ASSERT macros return from the function
    // and cannot be used in a constructor. A fatal failure here also keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_NE(nullptr, OrvaneDll());
        ASSERT_NE(nullptr, controller_);
        ASSERT_NE(nullptr, image_);
        ASSERT_NE(nullptr, empty_);
        ASSERT_NE(nullptr, tooLarge_);
        // The rows named "image without pixels" rest on this: the handle is valid, yet there are
        // no bits behind it.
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
    // Runs the export and reduces its result with Bits; it is called once by Check, after the
    // sentinel is set.
    std::function<uintptr_t()> call;
    uintptr_t result;
    DWORD error;
};

void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    // Set immediately before the call, since building the trace or the table may itself change the
    // last error.
    SetLastError(kSentinel);
    const uintptr_t result = c.call();
    // Read before the EXPECT lines, whose own work could overwrite it.
    const DWORD error = GetLastError();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.error, error);
}

TEST_F(LastErrorTest, UnusableArgumentsAreInvalidParameters)
{
    const DWORD invalid = ERROR_INVALID_PARAMETER;
    const DWORD notFound = ERROR_NOT_FOUND;
    // A lambda cannot capture a member by name, so this local copy lets rows take the handle by
    // value instead of capturing this.
    HTALVOWINDOW c = controller_;
    // A null handle is an invalid parameter throughout. For a valid image without pixels the code
    // depends on the export: the bitmap, device context, info and bits getters say not found,
    // while SetLayeredImage and GetLayeredImageScanLine say invalid parameter.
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
    // This c is a table row and hides the controller handle c above; the lambdas already hold
    // their own copies of the handle.
    for (const Case& c : cases) Check(c);
    // None of them changed the window.
    EXPECT_EQ(TALVO_PATH_LAYERED, GetTalvoWindowPath(controller_));
}

TEST_F(LastErrorTest, SizesThatCannotBeHeldAndMissingMemoryAreNotEnoughMemory)
{
    const DWORD memory = ERROR_NOT_ENOUGH_MEMORY;
    // Shown while memory is still available, so that the later switch of path has an image on
    // display and a layered renderer to replace.
    ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    // The lambdas store the handle here by reference, because their result is the bits pointer and
    // the handle would otherwise be lost.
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
        // Closed in each round, before the next row overwrites the handle.
        CloseTalvoBitmap(&opened);
    }

    NoMemory noMemory;
    ASSERT_TRUE(noMemory.applied());
    // Order matters: the switch to the emulated path must fail before the last row, which needs a
    // controller that has lost its renderer. Building these rows may allocate freely, as the hooks
    // replace only the DLL's imports.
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
    // Shown once without alpha or colour key while memory is available, so the emulated path is
    // already in use. The call below differs only in turning the colour key on, which leaves the
    // shape as the new thing to build.
    ASSERT_TRUE(SetLayeredImage(controller_, image_, FALSE, 0, FALSE, 255));
    ASSERT_EQ(TALVO_PATH_EMULATED, GetTalvoWindowPath(controller_));
    NoMemory noMemory;
    ASSERT_TRUE(noMemory.applied());
    Check({"SetLayeredImage, colour key on the emulated path",
           [this] { return Bits(SetLayeredImage(controller_, image_, FALSE, 0, TRUE, 255)); }, 0,
           ERROR_NOT_ENOUGH_MEMORY});
}

// The system's SetWindowSubclass as one that refuses, with a code of its own.
BOOL WINAPI RefuseSubclass(HWND, void*, UINT_PTR, DWORD_PTR)
{
    // Differs from the codes the other rows of that table expect, so the row passes only if this
    // very code reaches the caller.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

FARPROC WINAPI BindRefusingSubclass(HMODULE module, LPCSTR name)
{
    // GetProcAddress also accepts an ordinal in place of a name, passed as a value up to 0xFFFF.
    // Comparing that as a string would read an invalid address, so the range is tested first.
    if (reinterpret_cast<uintptr_t>(name) > 0xFFFF && lstrcmpA(name, "SetWindowSubclass") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&RefuseSubclass));
    // Other lookups get the real address. This call goes through the test program's own import,
    // not the DLL's hooked one, so it does not come back here.
    return GetProcAddress(module, name);
}

TEST_F(LastErrorTest, OpeningASubclassingControllerOnAnUnusableWindow)
{
    // Owns a window on a second thread, which a subclass set from this thread cannot serve.
    WindowThread others;
    HWND foreign = others.AddSolid({0, 0, 20, 20}, 0x808080);
    ASSERT_NE(nullptr, foreign);
    // A separate window, because the fixture's own already has a controller.
    TestWindow plain({400, 300, 440, 340});
    const HWND window = plain.hwnd();
    const DWORD subclass = TALVO_OPEN_SUBCLASS;
    const Case cases[] = {
        {"unknown flag", [window] { return Bits(OpenTalvoWindowEx(window, 1, 8)); }, 0, ERROR_INVALID_PARAMETER},
        {"both paths",
         [window] { return Bits(OpenTalvoWindowEx(window, 1, TALVO_OPEN_LAYERED | TALVO_OPEN_EMULATED)); }, 0,
         ERROR_INVALID_PARAMETER},
        {"null window", [] { return Bits(OpenTalvoWindowEx(nullptr, 1, 0)); }, 0, ERROR_INVALID_WINDOW_HANDLE},
        {"not a window", [subclass] { return Bits(OpenTalvoWindowEx(reinterpret_cast<HWND>(0x4321), 1, subclass)); },
         0, ERROR_INVALID_WINDOW_HANDLE},
        {"a window of another thread", [foreign, subclass] { return Bits(OpenTalvoWindowEx(foreign, 1, subclass)); },
         0, ERROR_ACCESS_DENIED},
        {"the system refuses the subclass",
         [window, subclass] {
             // Lives for this one call, so the other rows see the real lookup. Its destructor runs
             // before Check reads the last error and must leave that unchanged.
             ImportHook<decltype(GetProcAddress)> refuse(OrvaneDll(), "KERNEL32.dll", "GetProcAddress",
                                                         &BindRefusingSubclass);
             // If the hook could not be installed, 1 differs from the expected 0 and the row fails
             // instead of testing the real subclassing.
             return refuse.applied() ? Bits(OpenTalvoWindowEx(window, 1, subclass)) : 1;
         },
         0, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) Check(c);
    EXPECT_EQ(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYERED) << "nothing done to the window";

    // Without COMCTL32's subclassing the procedure is replaced, once per window.
    LayeredBindingSeam withoutChains(OrvaneDll(), "SetWindowSubclass");
    ASSERT_TRUE(withoutChains.applied());
    HTALVOWINDOW first = OpenTalvoWindowEx(window, 1, subclass);
    ASSERT_NE(nullptr, first);
    // The timer id differs from the first controller's, so the refusal comes from the window
    // already being taken, not from a repeated id.
    Check({"a second replaced procedure", [window, subclass] { return Bits(OpenTalvoWindowEx(window, 2, subclass)); },
           0, ERROR_ALREADY_EXISTS});
    // Closed while the window still exists; plain is destroyed only at the end of the test.
    CloseTalvoWindow(&first);
}

}  // namespace
