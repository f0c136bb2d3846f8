// SPDX-License-Identifier: MIT
// The controller with the library linked into the test: which renderer it
// makes, what it hands it, and how it copes with a binding short of a
// function or with no memory for a renderer.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "orvane/window/talvo_window.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/layered_binding_seam.h"
#include "tests/support/test_window.h"

using orvane::LayeredImage;
using orvane::LayeredRenderer;
using orvane::TalvoWindow;
using orvane_test::ImportHook;
using orvane_test::LayeredBindingSeam;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;

namespace {

// While set, every nothrow allocation of the program fails.
bool refuseNothrowNew = false;

// Extended styles given to SetWindowLongA of this program, and how many
// modules `loader` (when given) had seen freed by then.
class StyleSeam : public orvane_test::ActiveSeam<StyleSeam> {
public:
    // Without a loader, freedBefore is 0 in every record.
    explicit StyleSeam(const LayeredBindingSeam* loader = nullptr) : loader_(loader) {}
    bool applied() const { return hook_.applied(); }

    struct Call {
        LONG value;
        size_t freedBefore;
    };
    std::vector<Call> calls;

private:
    // Runs in place of the import, so it must pass each call on or the window's style would not
    // change. Other indices go through unrecorded.
    static LONG WINAPI Record(HWND window, int index, LONG value)
    {
        StyleSeam& seam = active();
        if (index == GWL_EXSTYLE) seam.calls.push_back({value, seam.loader_ ? seam.loader_->freed.size() : 0});
        return seam.hook_.original()(window, index, value);
    }

    // Not owned; it must live as long as calls are recorded.
    const LayeredBindingSeam* loader_;
    // Declared last, so `calls` and `loader_` are ready before the hook is made and outlive it.
    ImportHook<decltype(SetWindowLongA)> hook_{ThisProgram(), "user32.dll", "SetWindowLongA", &Record};
};

LONG ExStyle(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE); }

class TalvoWindowTest : public ::testing::Test {
protected:
    TalvoWindowTest() : window_({300, 300, 500, 350})
    {
        image_.Create(nullptr, 32, 40, 30);
    }

    void SetUp() override { ASSERT_NE(nullptr, window_.hwnd()); }

    TestWindow window_;
    LayeredImage image_;
};

}  // namespace

// Replaces the program's nothrow allocation, the one the library uses.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Only the nothrow form is refused. Plain new still works while the flag is set, so strings,
    // vectors and the test framework can go on allocating.
    if (refuseNothrowNew) return nullptr;
    try {
        // Memory comes from the plain form, so the ordinary delete fits it. That form throws when
        // it fails, which must not leave a noexcept function, hence the catch.
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

TEST_F(TalvoWindowTest, LayeredRendererGetsWindowTimerAndFit)
{
    TalvoWindow controller;
    EXPECT_TRUE(controller.preferLayered);
    EXPECT_TRUE(controller.fitToImage);
    EXPECT_EQ(nullptr, controller.renderer);
    // Checked before Attach: the binding is already loaded when the constructor returns.
    ASSERT_TRUE(controller.api.available);

    EXPECT_TRUE(controller.Attach(window_.hwnd(), 123));
    auto* renderer = dynamic_cast<LayeredRenderer*>(controller.renderer);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(orvane::kLayeredRenderer, controller.rendererKind);
    EXPECT_EQ(window_.hwnd(), renderer->window);
    EXPECT_EQ(123u, renderer->timerId);
    EXPECT_TRUE(renderer->fitToImage);
    // The renderer points into the controller and keeps no binding of its own, so it must not
    // outlive the controller.
    EXPECT_EQ(&controller.api, renderer->api);
    // A second request gives the existing renderer instead of making another.
    EXPECT_EQ(renderer, controller.EnsureRenderer());
}

TEST_F(TalvoWindowTest, ImagesGoToTheSameRendererWithoutStyleChanges)
{
    TalvoWindow controller;
    controller.Attach(window_.hwnd(), 5);
    orvane::WindowRenderer* first = controller.renderer;

    // Set up after Attach, which makes the window layered, so that only style changes made by
    // SetImage would be recorded.
    StyleSeam styles;
    ASSERT_TRUE(styles.applied());
    EXPECT_TRUE(controller.SetImage(&image_, false, 0x00FFFFFF, true, 100));
    EXPECT_TRUE(controller.SetImage(&image_, false, 0x000000FF, false, 50));
    EXPECT_EQ(first, controller.renderer);
    EXPECT_TRUE(styles.calls.empty());
}

TEST_F(TalvoWindowTest, WithoutBothFunctionsTheWindowIsNeverLayered)
{
    for (const char* missing : {"SetLayeredWindowAttributes", "UpdateLayeredWindow"}) {
        SCOPED_TRACE(missing);
        // Must come before the controller, whose constructor looks the functions up. One of the
        // two names is enough to make the binding unavailable.
        LayeredBindingSeam loader(ThisProgram(), missing);
        // On the heap, so that the controller can be destroyed while the seam still lives and can
        // be asked what was freed.
        auto controller = std::make_unique<TalvoWindow>();
        EXPECT_FALSE(controller->api.available);
        controller->Attach(window_.hwnd(), 123);
        EXPECT_EQ(orvane::kEmulatedRenderer, controller->rendererKind);
        EXPECT_EQ(nullptr, dynamic_cast<LayeredRenderer*>(controller->renderer));
        EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
        controller->SetImage(&image_, false, 0x00FFFFFF, true, 100);
        EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
        controller.reset();
        // The module is given back once, even though the binding was never usable.
        EXPECT_EQ(1u, loader.freed.size());
    }
}

TEST_F(TalvoWindowTest, RendererGoesBeforeTheBinding)
{
    LayeredBindingSeam loader(ThisProgram());
    auto controller = std::make_unique<TalvoWindow>();
    controller->Attach(window_.hwnd(), 1);

    // Attach has already set its style by now, so the one call expected below is the one made
    // while the controller is destroyed.
    StyleSeam styles(&loader);
    ASSERT_TRUE(styles.applied());
    controller.reset();

    ASSERT_EQ(1u, styles.calls.size());
    EXPECT_EQ(0, styles.calls[0].value & WS_EX_LAYERED);
    // The record holds how many modules were freed when the style was cleared. 0 there and 1 at
    // the end prove the order: renderer first, then USER32.
    EXPECT_EQ(0u, styles.calls[0].freedBefore) << "USER32 freed while the renderer was still there";
    EXPECT_EQ(1u, loader.freed.size());
}

TEST_F(TalvoWindowTest, NoMemoryForARendererMeansNotHandledAndATryLater)
{
    TalvoWindow controller;
    refuseNothrowNew = true;
    // Finds no memory for a renderer, but the window and the timer id are kept: the renderer made
    // later carries timer 9.
    controller.Attach(window_.hwnd(), 9);
    EXPECT_FALSE(controller.SetImage(&image_, false, 0x00FFFFFF, true, 100));
    // Reset before the checks, so that an early return from the test cannot leave allocation
    // refused for the tests after it.
    refuseNothrowNew = false;
    EXPECT_EQ(nullptr, controller.renderer);
    EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);

    // Starting values that differ from the expected outcome: `handled` must be written as false,
    // while `result` must be left at -5.
    bool handled = true;
    LRESULT result = -5;
    controller.HandleMessage(&handled, &result, WM_ERASEBKGND, 0, 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(-5, result);
    // HandleMessage never creates one.
    EXPECT_EQ(nullptr, controller.renderer);

    // Memory again: the next image brings the renderer.
    EXPECT_TRUE(controller.SetImage(&image_, false, 0x00FFFFFF, true, 100));
    ASSERT_NE(nullptr, dynamic_cast<LayeredRenderer*>(controller.renderer));
    EXPECT_EQ(9u, controller.renderer->timerId);
    EXPECT_TRUE(controller.renderer->fitToImage);
    EXPECT_NE(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
    // The same message as before, now answered with 1 because a colour key image is shown.
    controller.HandleMessage(&handled, &result, WM_ERASEBKGND, 0, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(1, result);
}

TEST_F(TalvoWindowTest, NoMemoryForAControllerGivesNull)
{
    // The library is linked into this program, so its allocation of the controller goes through
    // the operator new above.
    refuseNothrowNew = true;
    HTALVOWINDOW handle = OpenTalvoWindow(window_.hwnd(), 1);
    refuseNothrowNew = false;
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
}

}  // namespace
