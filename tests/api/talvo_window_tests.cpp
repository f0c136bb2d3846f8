// The controller with the library linked into the test: which renderer it
// makes, what it hands it, and how it copes with a binding short of a
// function or with no memory for a renderer.
#include <gtest/gtest.h>

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "orvane/api/orvane.h"
#include "orvane/api/talvo_window.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/import_patch.h"
#include "tests/support/layered_loader_seam.h"
#include "tests/support/window_client.h"

using orvane::LayeredImage;
using orvane::LayeredRenderer;
using orvane::TalvoWindow;
using orvane_test::ClientWindow;
using orvane_test::ImportPatch;
using orvane_test::LoaderSeam;

namespace {

// While set, every nothrow allocation of the program fails.
bool refuseNothrowNew = false;

// Extended styles given to SetWindowLongA, and how many modules had been
// freed by then.
struct StyleCall {
    LONG value;
    size_t freedBefore;
};
std::vector<StyleCall>* styleCalls = nullptr;
ImportPatch* stylePatch = nullptr;
LoaderSeam* seam = nullptr;

LONG WINAPI RecordStyle(HWND window, int index, LONG value)
{
    if (index == GWL_EXSTYLE && styleCalls)
        styleCalls->push_back({value, seam ? seam->freed.size() : 0});
    return reinterpret_cast<decltype(&SetWindowLongA)>(stylePatch->original())(window, index, value);
}

LONG ExStyle(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE); }

class TalvoWindowTest : public ::testing::Test {
protected:
    TalvoWindowTest() : window_({300, 300, 500, 350})
    {
        image_.Create(nullptr, 32, 40, 30);
    }

    void SetUp() override { ASSERT_NE(nullptr, window_.hwnd()); }

    ClientWindow window_;
    LayeredImage image_;
};

}  // namespace

// Replaces the program's nothrow allocation, the one the library uses.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (refuseNothrowNew) return nullptr;
    try {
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
    ASSERT_TRUE(controller.api.available);

    EXPECT_TRUE(controller.Attach(window_.hwnd(), 123));
    auto* renderer = dynamic_cast<LayeredRenderer*>(controller.renderer);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(orvane::kLayeredRenderer, controller.rendererKind);
    EXPECT_EQ(window_.hwnd(), renderer->window);
    EXPECT_EQ(123u, renderer->timerId);
    EXPECT_TRUE(renderer->fitToImage);
    EXPECT_EQ(&controller.api, renderer->api);
    EXPECT_EQ(renderer, controller.EnsureRenderer());
}

TEST_F(TalvoWindowTest, ImagesGoToTheSameRendererWithoutStyleChanges)
{
    TalvoWindow controller;
    controller.Attach(window_.hwnd(), 5);
    orvane::WindowRenderer* first = controller.renderer;

    std::vector<StyleCall> calls;
    ImportPatch patch(GetModuleHandleA(nullptr), "user32.dll", "SetWindowLongA",
                      reinterpret_cast<void*>(&RecordStyle));
    ASSERT_TRUE(patch.applied());
    stylePatch = &patch;
    styleCalls = &calls;
    EXPECT_TRUE(controller.SetImage(&image_, false, 0x00FFFFFF, true, 100));
    EXPECT_TRUE(controller.SetImage(&image_, false, 0x000000FF, false, 50));
    styleCalls = nullptr;
    EXPECT_EQ(first, controller.renderer);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TalvoWindowTest, WithoutBothFunctionsTheWindowIsNeverLayered)
{
    for (const char* missing : {"SetLayeredWindowAttributes", "UpdateLayeredWindow"}) {
        SCOPED_TRACE(missing);
        LoaderSeam loader(GetModuleHandleA(nullptr));
        loader.missing = missing;
        auto* controller = new TalvoWindow;
        EXPECT_FALSE(controller->api.available);
        controller->Attach(window_.hwnd(), 123);
        EXPECT_EQ(orvane::kEmulatedRenderer, controller->rendererKind);
        EXPECT_EQ(nullptr, dynamic_cast<LayeredRenderer*>(controller->renderer));
        EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
        controller->SetImage(&image_, false, 0x00FFFFFF, true, 100);
        EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
        delete controller;
        EXPECT_EQ(1u, loader.freed.size());
    }
}

TEST_F(TalvoWindowTest, RendererGoesBeforeTheBinding)
{
    LoaderSeam loader(GetModuleHandleA(nullptr));
    auto* controller = new TalvoWindow;
    controller->Attach(window_.hwnd(), 1);

    std::vector<StyleCall> calls;
    ImportPatch patch(GetModuleHandleA(nullptr), "user32.dll", "SetWindowLongA",
                      reinterpret_cast<void*>(&RecordStyle));
    stylePatch = &patch;
    styleCalls = &calls;
    seam = &loader;
    delete controller;
    styleCalls = nullptr;
    seam = nullptr;

    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0, calls[0].value & WS_EX_LAYERED);
    EXPECT_EQ(0u, calls[0].freedBefore) << "USER32 freed while the renderer was still there";
    EXPECT_EQ(1u, loader.freed.size());
}

TEST_F(TalvoWindowTest, NoMemoryForARendererMeansNotHandledAndATryLater)
{
    TalvoWindow controller;
    refuseNothrowNew = true;
    controller.Attach(window_.hwnd(), 9);
    EXPECT_FALSE(controller.SetImage(&image_, false, 0x00FFFFFF, true, 100));
    refuseNothrowNew = false;
    EXPECT_EQ(nullptr, controller.renderer);
    EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);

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
    controller.HandleMessage(&handled, &result, WM_ERASEBKGND, 0, 0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(1, result);
}

TEST_F(TalvoWindowTest, NoMemoryForAControllerGivesNull)
{
    refuseNothrowNew = true;
    HTALVOWINDOW handle = OpenTalvoWindow(window_.hwnd(), 1);
    refuseNothrowNew = false;
    EXPECT_EQ(nullptr, handle);
    EXPECT_EQ(0, ExStyle(window_.hwnd()) & WS_EX_LAYERED);
}

}  // namespace
