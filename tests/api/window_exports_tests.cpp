// SPDX-License-Identifier: MIT
// The window family, called through orvane.dll itself on a window the test
// owns; its window procedure offers every message to UpdateTalvoWindow first.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/printers.h"
#include "tests/support/test_window.h"

using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::TestWindow;

namespace {

// Calls the exported window functions on a real window and checks what the system then reports:
// styles, layered attributes, size and window procedure. The fixture's hook passes the window's
// messages to UpdateTalvoWindow with controller_, which is null until a test opens it, so one
// window can be watched before, during and after a controller's life. Offer calls the same
// function directly, without sending a message. Tests that keep controllers in local variables
// leave controller_ null and must close their own. The export test reads the module's name table,
// so a surplus name is found as well as an absent one.
std::vector<std::string> ExportedNames(HMODULE module)
{
    // The handle of a loaded module is the address of its image, so the offsets in its headers can
    // be added to it directly.
    auto* base = reinterpret_cast<const BYTE*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    // A table of offsets to zero-terminated names. Functions exported by ordinal alone have no
    // entry here.
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.push_back(reinterpret_cast<const char*>(base + names[i]));
    return result;
}

struct Attributes {
    // FALSE when the system keeps no attributes for the window, as in per-pixel mode; the other
    // fields then tell nothing.
    BOOL found;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
};

Attributes LayeredAttributes(HWND window)
{
    // Zeroed, so the fields have defined values even when the call fails.
    Attributes a = {};
    a.found = GetLayeredWindowAttributes(window, &a.key, &a.alpha, &a.flags);
    return a;
}

LONG ExStyle(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE); }

class WindowExportsTest : public ::testing::Test {
protected:
    WindowExportsTest() : window_({300, 300, 500, 350})
    {
        // Reads controller_ anew for each message, so the hook needs no change when a test opens
        // or closes a controller. True means the message is handled.
        window_.SetHook([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
            return UpdateTalvoWindow(controller_, message, wParam, lParam, result) != 0;
        });
        image_ = OpenTalvoBitmap(100, 100);
        small_ = OpenTalvoBitmap(30, 20);
    }

    ~WindowExportsTest() override
    {
        // window_ is the first member and so the last destroyed. A message it got then would make
        // the hook read controller_ after its lifetime, so the hook goes first.
        window_.SetHook(nullptr);
        // Closed before the images, so that no controller is left showing an image that is gone.
        // Does nothing when the test has closed it already.
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
        CloseTalvoBitmap(&small_);
    }

    // Fatal assertions cannot be used in a constructor; here a failure keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_NE(nullptr, OrvaneDll()) << "the test must be bound to orvane.dll at load time";
        ASSERT_NE(nullptr, window_.hwnd());
        ASSERT_NE(nullptr, image_);
    }

    void Open()
    {
        // The layered path, which these tests are about, also on a screen
        // that would show its translucency opaque.
        controller_ = OpenTalvoWindowEx(window_.hwnd(), 123, TALVO_OPEN_LAYERED);
        ASSERT_NE(nullptr, controller_);
    }

    // The hook's answer and result for `message`, starting from a result of -5.
    std::pair<BOOL, LRESULT> Offer(UINT message)
    {
        LRESULT result = -5;
        const BOOL answer = UpdateTalvoWindow(controller_, message, 0, 0, &result);
        return {answer, result};
    }

    TestWindow window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
    HTALVOBITMAP small_ = nullptr;
};

TEST_F(WindowExportsTest, DllExportsTheFourteenPlainNamesAndTheAdditions)
{
    // 14 plain names and 11 additions, 25 in all. A new export has to be added here too, or the
    // comparison below fails.
    const std::set<std::string> expected = {
        "OpenTalvoWindow",      "CloseTalvoWindow",      "UpdateTalvoWindow",
        "SetLayeredImage",      "OpenTalvoBitmap",       "CloseTalvoBitmap",
        "GetLayeredImageBitmapHandle", "GetLayeredImageDeviceContextHandle",
        "GetLayeredImageBitmapInfo",   "GetLayeredImageBits", "GetLayeredImageWidth",
        "GetLayeredImageHeight", "GetLayeredImageStride", "GetLayeredImageScanLine",
        // Additions
        "SetTalvoWindowPreferredPath", "GetTalvoWindowPath", "SetTalvoWindowFitToImage", "OpenTalvoWindowEx",
        "OpenTalvoBitmapFromFile", "OpenTalvoBitmapFromMemory", "PremultiplyLayeredImage",
        "SetLayeredImageAlpha", "GetOrvaneVersion", "UpdateLayeredImageRect", "SetTalvoWindowInput",
    };
    const std::vector<std::string> names = ExportedNames(OrvaneDll());
    EXPECT_EQ(expected, std::set<std::string>(names.begin(), names.end()));
    // The set hides a name listed twice; the plain count does not.
    EXPECT_EQ(expected.size(), names.size());
    for (const std::string& name : expected) EXPECT_NE(nullptr, GetProcAddress(OrvaneDll(), name.c_str())) << name;
}

TEST_F(WindowExportsTest, LayeredFromOpenUntilCloseAndOnlyThatBit)
{
    // Some other extended style, to show that opening adds the layered bit to what is there and
    // closing takes only that bit away.
    SetWindowLongA(window_.hwnd(), GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    ASSERT_EQ(WS_EX_TOOLWINDOW, ExStyle(window_.hwnd()));
    Open();
    // Layered at once, before any image.
    EXPECT_EQ(WS_EX_TOOLWINDOW | WS_EX_LAYERED, ExStyle(window_.hwnd()));
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    CloseTalvoWindow(&controller_);
    EXPECT_EQ(nullptr, controller_);
    EXPECT_EQ(WS_EX_TOOLWINDOW, ExStyle(window_.hwnd()));

    CloseTalvoWindow(&controller_);  // holds null: nothing
    EXPECT_EQ(nullptr, controller_);
    // No handle variable at all is accepted too; that the call returns is the whole check.
    CloseTalvoWindow(nullptr);
}

TEST_F(WindowExportsTest, MessagesHandledBeforeAndAfterEachKindOfImage)
{
    struct Expectation {
        UINT message;
        BOOL answer;
        LRESULT result;
    };
    // Offer starts the result at -5, so the 0 here shows that UpdateTalvoWindow writes a result
    // even for a message it does not handle.
    const std::vector<Expectation> none = {
        {WM_PAINT, 0, 0}, {WM_ERASEBKGND, 0, 0}, {WM_MOUSEMOVE, 0, 0}, {WM_TIMER, 0, 0}};
    // Painting and erasing belong to the library in this mode. The 1 for WM_ERASEBKGND tells the
    // system that the background is erased.
    const std::vector<Expectation> attributeMode = {
        {WM_PAINT, 1, 0}, {WM_ERASEBKGND, 1, 1}, {WM_MOUSEMOVE, 0, 0}, {WM_TIMER, 0, 0}};
    auto check = [this](const std::vector<Expectation>& expectations, const char* state) {
        for (const Expectation& e : expectations) {
            const std::pair<BOOL, LRESULT> got = Offer(e.message);
            EXPECT_EQ(e.answer, got.first) << state << ", message " << e.message;
            EXPECT_EQ(e.result, got.second) << state << ", message " << e.message;
        }
    };

    check(none, "no controller");
    Open();
    check(none, "no image yet");
    // Forgets earlier paints, so that the one found below was caused by the image.
    window_.ClearMessages();
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    // The repaint the image asked for reaches the library through the window procedure.
    orvane_test::PumpMessages(50);
    const orvane_test::ReceivedMessage* paint = window_.Last(WM_PAINT);
    ASSERT_NE(nullptr, paint);
    EXPECT_TRUE(paint->handled);
    EXPECT_EQ(0, paint->result);
    check(attributeMode, "colour key");

    // Per-pixel mode comes between the two attribute modes, so each check follows a real change of
    // mode: the handling must stop and then start again.
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    check(none, "per-pixel alpha");
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0, FALSE, 200));
    check(attributeMode, "constant alpha");
    CloseTalvoWindow(&controller_);
    check(none, "closed");
}

TEST_F(WindowExportsTest, WindowTakesTheSizeOfEachImage)
{
    Open();
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    RECT rect = orvane_test::WindowRect(window_.hwnd());
    // The corner stays at (300, 300) while the window of 200 by 50 becomes 100 by 100: narrower
    // and taller.
    EXPECT_EQ((RECT{300, 300, 400, 400}), rect);
    ASSERT_EQ(1, SetLayeredImage(controller_, small_, TRUE, 0, FALSE, 255));
    rect = orvane_test::WindowRect(window_.hwnd());
    // 300 + 30 and 300 + 20. The second image is set with per-pixel alpha, so the size follows the
    // image in both modes.
    EXPECT_EQ((RECT{300, 300, 330, 320}), rect);
}

TEST_F(WindowExportsTest, KeldraOptionsAsTheSystemKeepsThem)
{
    Open();
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    const Attributes a = LayeredAttributes(window_.hwnd());
    ASSERT_TRUE(a.found);
    EXPECT_EQ(0x00FFFFFFu, a.key);
    EXPECT_EQ(100, a.alpha);
    // Key and constant alpha are in force together, so both flags must be set.
    EXPECT_EQ(static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA), a.flags);
}

TEST_F(WindowExportsTest, BooleanAndAlphaSlotsCountTheirLowByteOnly)
{
    // The parameters as the stack holds them: six 32-bit slots.
    using RawSetLayeredImage = BOOL(WINAPI*)(HTALVOWINDOW, HTALVOBITMAP, DWORD, DWORD, DWORD, DWORD);
    // Called through a type with plain 32-bit slots, because the declared parameter types would
    // narrow the values before the library saw them.
    auto raw = reinterpret_cast<RawSetLayeredImage>(
        reinterpret_cast<void (*)()>(GetProcAddress(OrvaneDll(), "SetLayeredImage")));
    ASSERT_NE(nullptr, raw);
    Open();

    // 0x100 is false, 0x201 is true, alpha takes 0x78 of 0x12345678.
    EXPECT_EQ(1, raw(controller_, image_, 0x100, 0x00FFFFFF, 0x201, 0x12345678));
    Attributes a = LayeredAttributes(window_.hwnd());
    ASSERT_TRUE(a.found) << "a low byte of 0 counts as false: attributes, not per pixel";
    EXPECT_EQ(0x78, a.alpha);
    EXPECT_EQ(static_cast<DWORD>(LWA_COLORKEY | LWA_ALPHA), a.flags);

    // 0xFF00 has a low byte of 0, so the key is off although the slot is not zero, and 0xFFFFFF80
    // gives alpha 0x80. LWA_COLORKEY must therefore be gone.
    EXPECT_EQ(1, raw(controller_, image_, 0x100, 0x00FFFFFF, 0xFF00, 0xFFFFFF80));
    a = LayeredAttributes(window_.hwnd());
    EXPECT_EQ(0x80, a.alpha);
    EXPECT_EQ(static_cast<DWORD>(LWA_ALPHA), a.flags);

    // The low byte of 0x301 is 1, so this asks for per-pixel alpha.
    EXPECT_EQ(1, raw(controller_, image_, 0x301, 0, 0, 255));
    EXPECT_FALSE(LayeredAttributes(window_.hwnd()).found) << "per-pixel mode has no attributes";
}

TEST_F(WindowExportsTest, NullArgumentsChangeNothing)
{
    HTALVOWINDOW none = nullptr;
    EXPECT_EQ(0, SetLayeredImage(none, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    for (UINT message : {WM_PAINT, WM_ERASEBKGND, WM_CREATE, WM_NCDESTROY}) {
        LRESULT result = -5;
        // For WM_CREATE lParam is normally a pointer. The 2 is none, so the call must answer
        // without following it.
        EXPECT_EQ(0, UpdateTalvoWindow(none, message, 1, 2, &result));
        EXPECT_EQ(0, result);
    }

    Open();
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
    // Taken with the first image shown, to prove below that a refused image does not resize the
    // window either.
    const RECT before = orvane_test::WindowRect(window_.hwnd());
    // A null image, and an empty one (too large to hold), leave the per-pixel
    // image in place: no attributes appear, no message starts being handled.
    HTALVOBITMAP empty = OpenTalvoBitmap(INT_MAX, INT_MAX);
    for (HTALVOBITMAP image : {static_cast<HTALVOBITMAP>(nullptr), empty}) {
        // Asks for the opposite mode on purpose: had the call taken effect in part, attributes
        // would appear and WM_ERASEBKGND would be handled.
        EXPECT_EQ(0, SetLayeredImage(controller_, image, FALSE, 0x00FFFFFF, TRUE, 100));
        EXPECT_FALSE(LayeredAttributes(window_.hwnd()).found);
        EXPECT_EQ(0, Offer(WM_ERASEBKGND).first);
        EXPECT_EQ(before, orvane_test::WindowRect(window_.hwnd()));
    }
    CloseTalvoBitmap(&empty);

    // With a colour key shown, a message that would be handled is not when
    // there is nowhere to write its result.
    ASSERT_EQ(1, SetLayeredImage(controller_, image_, FALSE, 0x00FFFFFF, TRUE, 100));
    // Shows that the message is handled in this state, so that the 0 on the next line can only
    // come from the null result pointer.
    EXPECT_EQ(1, Offer(WM_ERASEBKGND).first);
    EXPECT_EQ(0, UpdateTalvoWindow(controller_, WM_ERASEBKGND, 0, 0, nullptr));
}

TEST_F(WindowExportsTest, TwoControllersEachLoadAndFreeUser32Once)
{
    TestWindow other({320, 360, 360, 400});
    // In place before either controller is opened, so that both loads are recorded.
    LayeredBindingSeam seam(OrvaneDll());
    ASSERT_TRUE(seam.applied());

    HTALVOWINDOW first = OpenTalvoWindowEx(window_.hwnd(), 1, TALVO_OPEN_LAYERED);
    HTALVOWINDOW second = OpenTalvoWindowEx(other.hwnd(), 2, TALVO_OPEN_LAYERED);
    // Two loads, not one shared: each controller holds its own reference to the module and can
    // give it back without regard to the other.
    EXPECT_EQ((std::vector<std::string>{"USER32.DLL", "USER32.DLL"}), seam.loaded);
    EXPECT_TRUE(seam.freed.empty());

    CloseTalvoWindow(&first);
    // Exactly one entry: closing the first must not release what the second loaded.
    EXPECT_EQ(std::vector<HMODULE>{seam.loadResults[0]}, seam.freed);
    // The second still calls through its own binding.
    EXPECT_EQ(1, SetLayeredImage(second, small_, FALSE, 0, FALSE, 77));
    EXPECT_EQ(77, LayeredAttributes(other.hwnd()).alpha);
    CloseTalvoWindow(&second);
    // Freed in the order of closing, one release for each load.
    EXPECT_EQ((std::vector<HMODULE>{seam.loadResults[0], seam.loadResults[1]}), seam.freed);
}

// OpenTalvoWindowEx serves a top-level window once: a child window and a
// window with an open controller are refused, and the system shows nothing
// done to them (style, window procedure). OpenTalvoWindow checks neither.
TEST_F(WindowExportsTest, OpenExRefusesChildWindowsAndSecondControllers)
{
    // The controllers here are kept in local variables. controller_ stays null, so the fixture's
    // hook handles nothing and does not disturb the checks.
    const HWND window = window_.hwnd();
    const HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, window, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, child);
    // Both procedures are noted before any call, as the state that a refusal or a close must
    // leave.
    const LONG_PTR childProcedure = GetWindowLongPtrA(child, GWLP_WNDPROC);
    const LONG_PTR procedure = GetWindowLongPtrA(window, GWLP_WNDPROC);
    // With and without subclassing, since a refusal that came too late could already have replaced
    // the window procedure.
    for (DWORD flags : {DWORD{0}, DWORD{TALVO_OPEN_SUBCLASS}}) {
        // Cleared, so that an error left by an earlier call cannot pass for this one.
        SetLastError(0);
        EXPECT_EQ(nullptr, OpenTalvoWindowEx(child, 7, flags)) << flags;
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError()) << flags;
        EXPECT_EQ(0, ExStyle(child) & WS_EX_LAYERED);
        EXPECT_EQ(childProcedure, GetWindowLongPtrA(child, GWLP_WNDPROC));
    }

    struct Opener {
        const char* name;
        // A plain function pointer, so the lambdas below must capture nothing.
        HTALVOWINDOW (*open)(HWND window);
    };
    // Each on the layered path, also where the screen would show its
    // translucency opaque, so that the first controller's layered state can
    // be seen to stay.
    const Opener openers[] = {
        {"OpenTalvoWindow",
         [](HWND w) {
             HTALVOWINDOW opened = OpenTalvoWindow(w, 5);
             // OpenTalvoWindow takes no flags, so the path is chosen once the controller exists.
             if (opened) SetTalvoWindowPreferredPath(opened, TALVO_PATH_LAYERED);
             return opened;
         }},
        {"OpenTalvoWindowEx", [](HWND w) { return OpenTalvoWindowEx(w, 5, TALVO_OPEN_LAYERED); }},
        {"OpenTalvoWindowEx subclassing",
         [](HWND w) { return OpenTalvoWindowEx(w, 5, TALVO_OPEN_SUBCLASS | TALVO_OPEN_LAYERED); }},
    };
    // Three ways to open the first controller and two sets of flags for the second give six
    // refusals. Each round must close its controller, or the next OpenTalvoWindowEx would be
    // refused as well.
    for (const Opener& first : openers) {
        HTALVOWINDOW controller = first.open(window);
        ASSERT_NE(nullptr, controller) << first.name;
        // Alpha 90 marks the first controller's state: finding it after a refusal shows that the
        // layered attributes were not touched.
        ASSERT_EQ(1, SetLayeredImage(controller, small_, FALSE, 0, FALSE, 90)) << first.name;
        // Read again after opening, because a subclassing controller has put another procedure in
        // place, and that one has to stay.
        const LONG_PTR served = GetWindowLongPtrA(window, GWLP_WNDPROC);
        for (DWORD flags : {DWORD{0}, DWORD{TALVO_OPEN_SUBCLASS}}) {
            SetLastError(0);
            EXPECT_EQ(nullptr, OpenTalvoWindowEx(window, 6, flags)) << first.name << ", then flags " << flags;
            EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError()) << first.name;
            EXPECT_EQ(served, GetWindowLongPtrA(window, GWLP_WNDPROC)) << first.name;
            EXPECT_EQ(WS_EX_LAYERED, ExStyle(window) & WS_EX_LAYERED) << first.name;
            EXPECT_EQ(90, LayeredAttributes(window).alpha) << first.name;
        }
        CloseTalvoWindow(&controller);
        EXPECT_EQ(0, ExStyle(window) & WS_EX_LAYERED) << first.name;
        // Compared with the procedure from before any controller, so a subclass that stayed behind
        // would show.
        EXPECT_EQ(procedure, GetWindowLongPtrA(window, GWLP_WNDPROC)) << first.name;
    }

    // Closed, the window takes a controller again; OpenTalvoWindow still
    // accepts what it always did.
    HTALVOWINDOW again = OpenTalvoWindowEx(window, 5, 0);
    // Closing has to remove whatever marks the window as served, or this would fail with
    // ERROR_ALREADY_EXISTS.
    EXPECT_NE(nullptr, again);
    CloseTalvoWindow(&again);
    // All three are open at the same time: one on the child, and two on the same window, the
    // second with another timer id.
    HTALVOWINDOW unchecked[] = {OpenTalvoWindow(child, 8), OpenTalvoWindow(window, 5), OpenTalvoWindow(window, 6)};
    // By reference, so that CloseTalvoWindow clears the entry in the array and not a copy.
    for (HTALVOWINDOW& controller : unchecked) {
        EXPECT_NE(nullptr, controller);
        CloseTalvoWindow(&controller);
    }
    DestroyWindow(child);
}

}  // namespace
