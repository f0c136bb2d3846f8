// SPDX-License-Identifier: MIT
// The controller that subclasses its window (OpenTalvoWindowEx with
// TALVO_OPEN_SUBCLASS), through orvane.dll, on a window whose procedure
// forwards nothing to the library. Both ways of subclassing are tried: the
// system's chained subclassing of COMCTL32, and the replaced window procedure
// the library falls back to when COMCTL32 lacks it (made to miss here).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>

#include "orvane/api/orvane.h"
#include "tests/api/path_test_support.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/refresh_wait.h"
#include "tests/support/screen.h"
#include "tests/support/test_window.h"
#include "tests/support/window_thread.h"

using orvane_test::BackdropPattern;
using orvane_test::DllHeap;
using orvane_test::FreeGdiHandles;
using orvane_test::LayeredBindingSeam;
using orvane_test::OrvaneDll;
using orvane_test::ScreenShowsImage;
using orvane_test::ShownOptions;
using orvane_test::HasWindowRegion;
using orvane_test::TestWindow;
using orvane_test::WindowThread;

namespace {

constexpr UINT kTimer = 91;

HMODULE ModuleOf(LONG_PTR address)
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(address), &module);
    return module;
}

LONG_PTR Procedure(HWND window) { return GetWindowLongPtrA(window, GWLP_WNDPROC); }

enum class Mechanism { Chained, Replacing };
const Mechanism kMechanisms[] = {Mechanism::Chained, Mechanism::Replacing};
const char* Name(Mechanism m) { return m == Mechanism::Chained ? "chained (COMCTL32)" : "replaced procedure"; }

// Opens a subclassing controller; for Replacing with COMCTL32's
// SetWindowSubclass looked up in vain, as on a system without it.
HTALVOWINDOW OpenSubclassing(HWND window, Mechanism mechanism)
{
    if (mechanism == Mechanism::Chained) return OpenTalvoWindowEx(window, kTimer, TALVO_OPEN_SUBCLASS);
    LayeredBindingSeam seam(OrvaneDll(), "SetWindowSubclass");
    return seam.applied() ? OpenTalvoWindowEx(window, kTimer, TALVO_OPEN_SUBCLASS) : nullptr;
}

const struct {
    const char* name;
    HTALVOBITMAP (*open)(int width, int height);
    ShownOptions options;
} kOptions[] = {
    {"per-pixel alpha at 200", &orvane_test::OpenAlphaBands, {true, 0, false, 200}},
    {"colour key at alpha 100", &orvane_test::OpenKeyedBands, {false, orvane_test::kBandKey, true, 100}},
};

class SubclassTest : public ::testing::Test {
protected:
    SubclassTest() : pattern_(backdrop_.AddPattern({0, 0, 640, 480}, 0)) {}

    ~SubclassTest() override
    {
        CloseTalvoWindow(&controller_);
        CloseTalvoBitmap(&image_);
    }

    void SetUp() override { ASSERT_NE(nullptr, pattern_); }

    // A window whose procedure forwards nothing. It only waits, while the
    // emulated path's refresh has moved it away, until the screen shows
    // what it uncovered (Wine repaints that a moment later).
    void NewWindow(const RECT& rect = {120, 100, 184, 124})
    {
        window_.reset();
        window_.reset(new TestWindow(rect, WS_POPUP));
        refreshWait_ = std::make_unique<orvane_test::RefreshWait>(window_->hwnd(), &BackdropPattern);
        window_->SetHook([this](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
            refreshWait_->After(message, lParam);
            return false;
        });
    }

    HWND hwnd() const { return window_->hwnd(); }

    WindowThread backdrop_;
    HWND pattern_;
    std::unique_ptr<orvane_test::RefreshWait> refreshWait_;  // outlives the window's hook
    std::unique_ptr<TestWindow> window_;
    HTALVOWINDOW controller_ = nullptr;
    HTALVOBITMAP image_ = nullptr;
};

TEST_F(SubclassTest, BothPathsShowOnTheScreenWithAProcedureThatForwardsNothing)
{
    // One window for every case, as the application keeps its window.
    NewWindow();
    window_->Show();
    const LONG_PTR own = Procedure(hwnd());
    for (Mechanism mechanism : kMechanisms)
        for (DWORD path : {TALVO_PATH_LAYERED, TALVO_PATH_EMULATED})
            for (const auto& option : kOptions) {
                SCOPED_TRACE(::testing::Message() << Name(mechanism) << ", path " << path << ", " << option.name);
                MoveWindow(hwnd(), 120, 100, 64, 24, TRUE);
                controller_ = OpenSubclassing(hwnd(), mechanism);
                ASSERT_NE(nullptr, controller_);
                EXPECT_EQ(mechanism == Mechanism::Chained ? GetModuleHandleA("comctl32.dll") : OrvaneDll(),
                          ModuleOf(Procedure(hwnd())));
                ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
                image_ = option.open(64, 24);
                const ShownOptions& o = option.options;
                ASSERT_TRUE(SetLayeredImage(controller_, image_, o.perPixelAlpha, o.colourKey, o.useColourKey, o.alpha));
                ASSERT_EQ(path, GetTalvoWindowPath(controller_));
                EXPECT_TRUE(ScreenShowsImage(hwnd(), path, image_, o, &BackdropPattern));

                // Moved, and raised above the pattern window put over it.
                window_->ClearMessages();
                MoveWindow(hwnd(), 150, 130, 64, 24, TRUE);
                SetWindowPos(pattern_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                EXPECT_TRUE(ScreenShowsImage(hwnd(), path, image_, o, &BackdropPattern));
                // What the library acts on and leaves to the application reaches it.
                EXPECT_LE(1, window_->Count(WM_WINDOWPOSCHANGING));
                EXPECT_LE(1, window_->Count(WM_WINDOWPOSCHANGED));
                EXPECT_LE(1, window_->Count(WM_MOVE));
                if (path == TALVO_PATH_EMULATED) {
                    // A raise in place needs no timer; put below the pattern
                    // window, a new place among the windows over it, the
                    // window gets a whole new copy on the library's timer
                    // (about 10 ms; longer on a loaded machine).
                    SetWindowPos(hwnd(), pattern_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    for (int i = 0; i < 100 && window_->Count(WM_TIMER, kTimer) == 0; ++i)
                        orvane_test::PumpMessages(20);
                    EXPECT_LE(1, window_->Count(WM_TIMER, kTimer));
                    SetWindowPos(hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                    // What it handles does not.
                    EXPECT_EQ(0, window_->Count(WM_PAINT));
                    EXPECT_EQ(0, window_->Count(WM_ERASEBKGND));
                }
                // Forwarding anyway does no harm: the hook leaves it alone.
                LRESULT result = -5;
                EXPECT_FALSE(UpdateTalvoWindow(controller_, WM_ERASEBKGND, 0, 0, &result));
                EXPECT_EQ(0, result);

                CloseTalvoWindow(&controller_);
                EXPECT_EQ(own, Procedure(hwnd())) << "the window procedure is the window's own again";
                EXPECT_FALSE(GetWindowLongA(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
                EXPECT_FALSE(HasWindowRegion(hwnd()));
                CloseTalvoBitmap(&image_);
            }
}

TEST_F(SubclassTest, DestroyingTheWindowFirstOrClosingFirstLeavesNothingBehind)
{
    for (Mechanism mechanism : kMechanisms)
        for (DWORD path : {TALVO_PATH_LAYERED, TALVO_PATH_EMULATED})
            for (bool destroyFirst : {true, false}) {
                SCOPED_TRACE(::testing::Message() << Name(mechanism) << ", path " << path
                                                  << (destroyFirst ? ", destroyed first" : ", closed first"));
                NewWindow();
                window_->Show();
                image_ = orvane_test::OpenAlphaBands(64, 24);
                orvane_test::PumpMessages(30);
                const int gdi = FreeGdiHandles();
                DllHeap heap;
                ASSERT_TRUE(heap.applied());

                controller_ = OpenSubclassing(hwnd(), mechanism);
                ASSERT_NE(nullptr, controller_);
                ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, path));
                ASSERT_TRUE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
                ASSERT_EQ(path, GetTalvoWindowPath(controller_));

                if (destroyFirst) {
                    const HWND gone = hwnd();
                    DestroyWindow(gone);
                    EXPECT_FALSE(IsWindow(gone));
                    EXPECT_EQ(1, window_->Count(WM_NCDESTROY)) << "passed on to the window's procedure";
                    // Nothing of the library stays with the window; the controller waits to be closed.
                    orvane_test::PumpMessages(30);
                    EXPECT_EQ(gdi, FreeGdiHandles());
                    EXPECT_EQ(TALVO_PATH_NONE, GetTalvoWindowPath(controller_));
                    SetLastError(0);
                    EXPECT_FALSE(SetLayeredImage(controller_, image_, TRUE, 0, FALSE, 255));
                    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
                    CloseTalvoWindow(&controller_);
                } else {
                    CloseTalvoWindow(&controller_);
                    window_->ClearMessages();
                    SendMessageA(hwnd(), WM_ERASEBKGND, 0, 0);
                    EXPECT_EQ(1, window_->Count(WM_ERASEBKGND)) << "no longer taken by the library";
                    DestroyWindow(hwnd());
                    orvane_test::PumpMessages(30);
                    EXPECT_EQ(gdi, FreeGdiHandles());
                }
                EXPECT_EQ(0, heap.live()) << "blocks of orvane.dll still allocated";
                CloseTalvoBitmap(&image_);
            }
}

// A subclass the application puts on after the library's, as an ordinary
// chain: it saves the procedure it replaces and calls it in turn.
WNDPROC saved = nullptr;
int seenByApplicationSubclass = 0;

LRESULT CALLBACK ApplicationSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++seenByApplicationSubclass;
    return CallWindowProcA(saved, window, message, wParam, lParam);
}

LRESULT CALLBACK ApplicationChained(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    ++seenByApplicationSubclass;
    using Def = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    static const auto def = reinterpret_cast<Def>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("comctl32.dll"), "DefSubclassProc")));
    return def(window, message, wParam, lParam);
}

using SetSubclass = BOOL(WINAPI*)(HWND, LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR),
                                  UINT_PTR, DWORD_PTR);
using RemoveSubclass = BOOL(WINAPI*)(HWND, LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR),
                                     UINT_PTR);

template <typename Proc>
Proc Comctl32(const char* name)
{
    return reinterpret_cast<Proc>(
        reinterpret_cast<void (*)()>(GetProcAddress(LoadLibraryA("comctl32.dll"), name)));
}

TEST_F(SubclassTest, ASubclassAddedAfterTheLibrarysKeepsWorkingWhenItGoes)
{
    for (Mechanism mechanism : kMechanisms)
        for (bool applicationChains : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "library: " << Name(mechanism) << ", application: "
                                              << (applicationChains ? "SetWindowSubclass" : "SetWindowLongPtr"));
            NewWindow();
            window_->Show();
            image_ = orvane_test::OpenKeyedBands(64, 24);
            const LONG_PTR own = Procedure(hwnd());
            DllHeap heap;
            ASSERT_TRUE(heap.applied());
            controller_ = OpenSubclassing(hwnd(), mechanism);
            ASSERT_NE(nullptr, controller_);
            ASSERT_TRUE(SetTalvoWindowPreferredPath(controller_, TALVO_PATH_EMULATED));
            ASSERT_TRUE(SetLayeredImage(controller_, image_, FALSE, orvane_test::kBandKey, TRUE, 100));

            seenByApplicationSubclass = 0;
            if (applicationChains) {
                ASSERT_TRUE(Comctl32<SetSubclass>("SetWindowSubclass")(hwnd(), &ApplicationChained, 1, 0));
            } else {
                saved = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrA(hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ApplicationSubclass)));
                ASSERT_NE(nullptr, saved);
            }
            window_->ClearMessages();
            EXPECT_EQ(1, SendMessageA(hwnd(), WM_ERASEBKGND, 0, 0)) << "the library's answer";
            EXPECT_EQ(1, seenByApplicationSubclass);
            EXPECT_EQ(0, window_->Count(WM_ERASEBKGND));

            CloseTalvoWindow(&controller_);
            EXPECT_FALSE(HasWindowRegion(hwnd()));
            seenByApplicationSubclass = 0;
            window_->ClearMessages();
            SendMessageA(hwnd(), WM_ERASEBKGND, 0, 0);
            SendMessageA(hwnd(), WM_USER + 5, 0, 0);
            EXPECT_EQ(2, seenByApplicationSubclass) << "the application's subclass still sees every message";
            EXPECT_EQ(1, window_->Count(WM_ERASEBKGND)) << "and the window's own procedure after it";
            EXPECT_EQ(1, window_->Count(WM_USER + 5));

            // The application takes its subclass away again: the window works as before.
            if (applicationChains) {
                ASSERT_TRUE(Comctl32<RemoveSubclass>("RemoveWindowSubclass")(hwnd(), &ApplicationChained, 1));
            } else {
                SetWindowLongPtrA(hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
            }
            window_->ClearMessages();
            SendMessageA(hwnd(), WM_USER + 6, 0, 0);
            EXPECT_EQ(1, window_->Count(WM_USER + 6));
            // Both chained: COMCTL32 gives the window its own procedure back.
            if (applicationChains && mechanism == Mechanism::Chained) {
                EXPECT_EQ(own, Procedure(hwnd()));
            }

            DestroyWindow(hwnd());
            EXPECT_EQ(0, heap.live()) << "blocks of orvane.dll still allocated";
            CloseTalvoBitmap(&image_);
        }
}

}  // namespace
