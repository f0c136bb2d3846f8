// SPDX-License-Identifier: MIT
// LayeredRenderer against the real window manager, with the two layered-window
// entry points replaced by recording functions that forward to the real ones,
// and the program's own imports of the window calls patched to log their order.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "orvane/image/layered_image.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/layered_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/test_window.h"

using orvane::LayeredApi;
using orvane::LayeredImage;
using orvane::LayeredRenderer;
using orvane_test::ImportHook;
using orvane_test::TestWindow;
using orvane_test::ThisProgram;

namespace {

// Runs LayeredRenderer on a real window and checks which system calls it makes, with what
// arguments and in what order. The fixture hands it a binding whose two entry points are
// recorders, and hooks this program's imports of SetWindowPos, InvalidateRect and SetWindowLongA
// with more of them. The recorders find the fixture through active(), write to its log and forward
// to the real function, so a test can check both the log and the state the window ends in.
// MakeRenderer empties the log; a test that wants only a later step empties it again.
struct UpdateCall {
    HWND window;
    HDC destination;
    const POINT* destinationPoint;
    // Optional arguments are kept as a flag and a copy, because the pointers may lead to locals of
    // the caller that are gone after the call. Where the flag is false, the copy stays zero.
    bool hasSize;
    SIZE size;
    HDC source;
    bool hasSourcePoint;
    POINT sourcePoint;
    COLORREF key;
    bool hasBlend;
    BLENDFUNCTION blend;
    DWORD flags;
    BOOL answer;  // what the system answered
};

// Key and alpha are kept as passed, even when flags does not put them to use.
struct AttributesCall {
    HWND window;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
};

// Has to be read together with flags: under SWP_NOMOVE, for example, the system ignores x and y.
struct PositionCall {
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};

// A null rectangle means the whole client area to InvalidateRect; that is the one thing kept about
// the rectangle.
struct InvalidateCall {
    bool wholeClient;
    BOOL erase;
};

// Everything the renderer asked of the system, in order.
struct Log {
    // All kinds of call in one sequence. The lists below hold the arguments by kind, so the second
    // "SetWindowPos" here belongs to positions[1]; "SetLayered" and "ClearLayered" share exStyles.
    std::vector<std::string> order;
    std::vector<UpdateCall> updates;
    std::vector<AttributesCall> attributes;
    std::vector<PositionCall> positions;
    std::vector<InvalidateCall> invalidations;
    std::vector<LONG> exStyles;  // values given to SetWindowLongA(GWL_EXSTYLE)
};

// Fails as the real function does, with a null handle and null bits, which makes
// LayeredImage::Create leave bitmap null and still provide bits.
HBITMAP WINAPI RefuseDibSection(HDC, const BITMAPINFO*, UINT, void** bits, HANDLE, DWORD)
{
    *bits = nullptr;
    return nullptr;
}

// Fills a created 32-bit image with one premultiplied colour.
void Fill(LayeredImage& image, uint32_t pixel)
{
    for (int row = 0; row < image.height; ++row) {
        // Going through scanLines keeps this independent of how the rows lie in memory.
        auto* line = reinterpret_cast<uint32_t*>(image.scanLines[row]);
        for (int x = 0; x < image.width; ++x) line[x] = pixel;
    }
}

// The fixture records: the replacements reach it as the active seam.
class LayeredRendererTest : public ::testing::Test, public orvane_test::ActiveSeam<LayeredRendererTest> {
protected:
    // The window starts at 200 by 50 and the image is 60 by 40, so a change to the image's size
    // shows in both directions.
    LayeredRendererTest() : window_({300, 300, 500, 350})
    {
        // Only these two are replaced; updateLayeredWindowIndirect stays as it was bound, so a
        // call through it would not be logged.
        recording_.setLayeredWindowAttributes = &RecordAttributes;
        recording_.updateLayeredWindow = &RecordUpdate;
        image_.Create(nullptr, 32, 60, 40);
        // Alpha 0x80 over the channels 0x40, 0x20 and 0x10: none exceeds alpha, as premultiplied
        // pixels require.
        Fill(image_, 0x80402010);
    }

    // The members and the constructor have already done the work; a fatal failure here keeps the
    // test body from running on a half-made fixture.
    void SetUp() override
    {
        ASSERT_TRUE(real_.available);
        ASSERT_TRUE(positions_.applied() && invalidations_.applied() && styles_.applied());
        ASSERT_NE(nullptr, window_.hwnd());
        ASSERT_NE(nullptr, image_.bitmap);
    }

    // A renderer on the test window as the controller makes it.
    std::unique_ptr<LayeredRenderer> MakeRenderer(bool fitToImage = true)
    {
        auto renderer = std::make_unique<LayeredRenderer>(&recording_, window_.hwnd(), 77);
        renderer->fitToImage = fitToImage;
        // Emptied after construction, so neither the renderer's constructor nor a SetWindowPos the
        // test made earlier is counted.
        log_ = Log();
        return renderer;
    }

    // Gives the message straight to the renderer, past the window. The result starts as -7, so a
    // caller can tell a result left alone from one that was written, even if 0 was written.
    bool Handles(LayeredRenderer& renderer, UINT message, LRESULT* result)
    {
        *result = -7;
        return renderer.HandleMessage(result, message, 0, 0);
    }

    // Logs after forwarding, unlike the other recorders, because the entry also holds the system's
    // answer.
    static BOOL WINAPI RecordUpdate(HWND window, HDC destination, POINT* destinationPoint, SIZE* size, HDC source,
                                    POINT* sourcePoint, COLORREF key, BLENDFUNCTION* blend, DWORD flags)
    {
        LayeredRendererTest& test = active();
        UpdateCall call = {window, destination, destinationPoint, size != nullptr, {},
                           source, sourcePoint != nullptr, {}, key, blend != nullptr, {}, flags, FALSE};
        if (size) call.size = *size;
        if (sourcePoint) call.sourcePoint = *sourcePoint;
        if (blend) call.blend = *blend;
        call.answer = test.real_.updateLayeredWindow(window, destination, destinationPoint, size, source,
                                                     sourcePoint, key, blend, flags);
        test.log_.updates.push_back(call);
        test.log_.order.push_back("UpdateLayeredWindow");
        return call.answer;
    }

    static BOOL WINAPI RecordAttributes(HWND window, COLORREF key, BYTE alpha, DWORD flags)
    {
        LayeredRendererTest& test = active();
        test.log_.attributes.push_back({window, key, alpha, flags});
        test.log_.order.push_back("SetLayeredWindowAttributes");
        return test.real_.setLayeredWindowAttributes(window, key, alpha, flags);
    }

    // Calls from the tests themselves go through the same patched import and are logged too.
    // Forwarding has to use original(): a plain SetWindowPos here would come straight back to this
    // function.
    static BOOL WINAPI RecordPosition(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
    {
        LayeredRendererTest& test = active();
        test.log_.positions.push_back({insertAfter, x, y, width, height, flags});
        test.log_.order.push_back("SetWindowPos");
        return test.positions_.original()(window, insertAfter, x, y, width, height, flags);
    }

    static BOOL WINAPI RecordInvalidate(HWND window, const RECT* rect, BOOL erase)
    {
        LayeredRendererTest& test = active();
        test.log_.invalidations.push_back({rect == nullptr, erase});
        test.log_.order.push_back("InvalidateRect");
        return test.invalidations_.original()(window, rect, erase);
    }

    // Logs changes of the extended style only and forwards the rest unseen. The name follows the
    // layered bit in the new value, not whether the bit changed: setting it twice logs
    // "SetLayered" twice.
    static LONG WINAPI RecordStyle(HWND window, int index, LONG value)
    {
        LayeredRendererTest& test = active();
        if (index == GWL_EXSTYLE) {
            test.log_.exStyles.push_back(value);
            test.log_.order.push_back(value & WS_EX_LAYERED ? "SetLayered" : "ClearLayered");
        }
        return test.styles_.original()(window, index, value);
    }

    // Bound separately and left unreplaced, so that the recorders can forward through it; through
    // recording_ they would call themselves.
    LayeredApi real_;
    LayeredApi recording_;  // the same binding with its entry points replaced
    Log log_;
    // Declared before the hooks, so it is made before the imports are patched and destroyed after
    // they are restored. The ActiveSeam base is constructed before any member.
    TestWindow window_;
    ImportHook<decltype(SetWindowPos)> positions_{ThisProgram(), "user32.dll", "SetWindowPos", &RecordPosition};
    ImportHook<decltype(InvalidateRect)> invalidations_{ThisProgram(), "user32.dll", "InvalidateRect",
                                                        &RecordInvalidate};
    ImportHook<decltype(SetWindowLongA)> styles_{ThisProgram(), "user32.dll", "SetWindowLongA", &RecordStyle};
    LayeredImage image_;
};

TEST_F(LayeredRendererTest, PerPixelImageIsOneUpdateLayeredWindow)
{
    // Without a size the system takes the window's own, which must then lie
    // within the image: that case starts smaller than the image.
    for (bool fit : {true, false}) {
        SCOPED_TRACE(fit ? "fit to image" : "keep window size");
        const SIZE before = fit ? SIZE{200, 50} : SIZE{50, 30};
        SetWindowPos(window_.hwnd(), nullptr, 0, 0, before.cx, before.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        auto renderer = MakeRenderer(fit);
        ASSERT_TRUE(renderer->SetImage(&image_, true, 0x00123456, true, 200));

        // In this mode the size travels inside the update, so neither SetWindowPos nor
        // InvalidateRect may appear.
        ASSERT_EQ(std::vector<std::string>{"UpdateLayeredWindow"}, log_.order);
        const UpdateCall& call = log_.updates[0];
        EXPECT_EQ(window_.hwnd(), call.window);
        EXPECT_EQ(nullptr, call.destination);
        EXPECT_EQ(nullptr, call.destinationPoint);
        EXPECT_EQ(fit, call.hasSize);
        if (fit) {
            EXPECT_EQ(60, call.size.cx);
            EXPECT_EQ(40, call.size.cy);
        }
        EXPECT_EQ(image_.dc, call.source);
        ASSERT_TRUE(call.hasSourcePoint);
        EXPECT_EQ(0, call.sourcePoint.x);
        EXPECT_EQ(0, call.sourcePoint.y);
        // The key 0x00123456 was passed with its use switched on, yet it must arrive as 0 and the
        // flags must be ULW_ALPHA alone: per-pixel mode drops the colour key.
        EXPECT_EQ(0u, call.key);
        ASSERT_TRUE(call.hasBlend);
        EXPECT_EQ(AC_SRC_OVER, call.blend.BlendOp);
        EXPECT_EQ(0, call.blend.BlendFlags);
        EXPECT_EQ(200, call.blend.SourceConstantAlpha);
        EXPECT_EQ(AC_SRC_ALPHA, call.blend.AlphaFormat);
        EXPECT_EQ(static_cast<DWORD>(ULW_ALPHA), call.flags);
        EXPECT_TRUE(call.answer);

        const RECT rect = orvane_test::WindowRect(window_.hwnd());
        EXPECT_EQ(fit ? 60 : before.cx, rect.right - rect.left);
        EXPECT_EQ(fit ? 40 : before.cy, rect.bottom - rect.top);
    }
}

TEST_F(LayeredRendererTest, AttributeModeArgumentsThenSizeThenRepaint)
{
    struct Case {
        COLORREF key;
        bool useKey;
        BYTE alpha;
        DWORD flags;
    };
    // Use of the key brings LWA_COLORKEY; LWA_ALPHA comes with an alpha below 255 or with no key
    // in use. So alpha 255 gives LWA_COLORKEY alone with the key, and still LWA_ALPHA without it,
    // which keeps the flags from being 0.
    static const Case cases[] = {
        {0x00FFFFFF, true, 100, LWA_COLORKEY | LWA_ALPHA},  // keldra's options
        {0x00FFFFFF, true, 255, LWA_COLORKEY},
        {0x000000FF, false, 128, LWA_ALPHA},  // the key goes along, unused
        {0x00010203, false, 255, LWA_ALPHA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << std::hex << c.key << " alpha " << std::dec
                                        << int(c.alpha));
        // Another size first: the renderer sizes the window to the image.
        SetWindowPos(window_.hwnd(), nullptr, 0, 0, 30, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        auto renderer = MakeRenderer();
        ASSERT_TRUE(renderer->SetImage(&image_, false, c.key, c.useKey, c.alpha));

        // With the attributes first, a refusal by the system comes before the window has been
        // resized; with the repaint last, it is asked for at the final size.
        const std::vector<std::string> order = {"SetLayeredWindowAttributes", "SetWindowPos",
                                                "InvalidateRect"};
        ASSERT_EQ(order, log_.order);
        EXPECT_EQ(window_.hwnd(), log_.attributes[0].window);
        EXPECT_EQ(c.key, log_.attributes[0].key);
        EXPECT_EQ(c.alpha, log_.attributes[0].alpha);
        EXPECT_EQ(c.flags, log_.attributes[0].flags);
        const PositionCall& position = log_.positions[0];
        EXPECT_EQ(nullptr, position.insertAfter);
        EXPECT_EQ(60, position.width);
        EXPECT_EQ(40, position.height);
        EXPECT_EQ(static_cast<UINT>(SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE), position.flags);
        EXPECT_TRUE(log_.invalidations[0].wholeClient);
        EXPECT_FALSE(log_.invalidations[0].erase);

        // What the system keeps of it.
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        ASSERT_TRUE(GetLayeredWindowAttributes(window_.hwnd(), &key, &alpha, &flags));
        // A value is compared only if its flag was set. In the third case the key 0x000000FF goes
        // along without LWA_COLORKEY, so what the system reports for it does not matter.
        if (c.flags & LWA_COLORKEY) {
            EXPECT_EQ(c.key, key);
        }
        if (c.flags & LWA_ALPHA) {
            EXPECT_EQ(c.alpha, alpha);
        }
        EXPECT_EQ(c.flags, flags);
    }
}

TEST_F(LayeredRendererTest, WithoutFitTheWindowKeepsItsSize)
{
    // The options of keldra's case above, but with fitting off: SetWindowPos drops out of the
    // sequence and the width stays 200 although the image is 60 wide.
    auto renderer = MakeRenderer(false);
    ASSERT_TRUE(renderer->SetImage(&image_, false, 0x00FFFFFF, true, 100));
    const std::vector<std::string> order = {"SetLayeredWindowAttributes", "InvalidateRect"};
    EXPECT_EQ(order, log_.order);
    const RECT rect = orvane_test::WindowRect(window_.hwnd());
    EXPECT_EQ(200, rect.right - rect.left);
}

TEST_F(LayeredRendererTest, RefusedImageChangesNothing)
{
    // Two images SetImage must refuse: one of 16 bits per pixel and one on which Create was never
    // called. Both are declared before the renderer, which holds a plain pointer to its image, so
    // they outlive it.
    LayeredImage deep;
    deep.Create(nullptr, 16, 8, 8);
    LayeredImage empty;
    auto renderer = MakeRenderer();
    LRESULT result;

    for (bool perPixel : {false, true}) {
        ASSERT_TRUE(renderer->SetImage(&image_, perPixel, 0x00FFFFFF, true, 100));
        log_ = Log();
        // The refused calls ask for the opposite mode, so a refusal that came after part of the
        // switch would show in perPixelMode or in the messages handled.
        EXPECT_FALSE(renderer->SetImage(&deep, !perPixel, 0, false, 255));
        EXPECT_FALSE(renderer->SetImage(&empty, !perPixel, 0, false, 255));
        EXPECT_TRUE(log_.order.empty());
        EXPECT_EQ(&image_, renderer->image);
        EXPECT_EQ(perPixel, renderer->perPixelMode);
        // Probes the mode by behaviour: with perPixel false the renderer must still take
        // WM_ERASEBKGND, with perPixel true it must still leave it alone.
        EXPECT_EQ(!perPixel, Handles(*renderer, WM_ERASEBKGND, &result));
    }
}

TEST_F(LayeredRendererTest, ImageWithoutDibSectionIsRefusedPerPixelAndPaintsNothing)
{
    LayeredImage heap;
    {
        // The hook lives only in this block, so just this Create is refused; the fixture's image_
        // already has its section.
        ImportHook<decltype(CreateDIBSection)> refuse(ThisProgram(), "gdi32.dll", "CreateDIBSection",
                                                      &RefuseDibSection);
        ASSERT_TRUE(refuse.applied());
        heap.Create(nullptr, 32, 6, 4);
    }
    ASSERT_EQ(nullptr, heap.bitmap);
    ASSERT_NE(nullptr, heap.bits);

    auto renderer = MakeRenderer();
    // Per-pixel alpha takes the pixels from a DC: refused without asking the
    // system (which under Wine accepts a null source and shows nothing new).
    EXPECT_FALSE(renderer->SetImage(&heap, true, 0, false, 255));
    EXPECT_TRUE(log_.updates.empty());

    // The same image is accepted in attribute mode, where the window is painted through WM_PAINT
    // and the update call needs no source DC.
    EXPECT_TRUE(renderer->SetImage(&heap, false, 0, false, 255));
    // Routes the window's messages to the renderer. UpdateWindow then sends WM_PAINT directly
    // instead of queuing it, so no message loop is needed.
    window_.SetHook([&](UINT m, WPARAM w, LPARAM l, LRESULT* r) { return renderer->HandleMessage(r, m, w, l); });
    window_.ClearMessages();
    UpdateWindow(window_.hwnd());  // paints with nothing to copy
    // The hook refers to the local renderer, so it has to go before the renderer does.
    window_.SetHook(nullptr);
    const orvane_test::ReceivedMessage* paint = window_.Last(WM_PAINT);
    ASSERT_NE(nullptr, paint);
    EXPECT_TRUE(paint->handled);
}

TEST_F(LayeredRendererTest, LeavingAttributeModeRenewsTheLayeredStyle)
{
    auto renderer = MakeRenderer();

    // From a fresh renderer there is nothing to undo.
    ASSERT_TRUE(renderer->SetImage(&image_, true, 0, false, 255));
    EXPECT_EQ(std::vector<std::string>{"UpdateLayeredWindow"}, log_.order);

    ASSERT_TRUE(renderer->SetImage(&image_, false, 0x00FFFFFF, true, 100));
    log_ = Log();
    // Clearing the bit and setting it again discards the attribute state. Without that the system
    // refuses the update, as the next test shows.
    ASSERT_TRUE(renderer->SetImage(&image_, true, 0, false, 255));
    const std::vector<std::string> order = {"ClearLayered", "SetLayered", "UpdateLayeredWindow"};
    ASSERT_EQ(order, log_.order);
    EXPECT_TRUE(log_.updates[0].answer) << "the system refused the per-pixel update";
    // Only the layered bit went away and came back.
    const LONG style = GetWindowLongA(window_.hwnd(), GWL_EXSTYLE);
    EXPECT_EQ(style & ~WS_EX_LAYERED, log_.exStyles[0]);
    EXPECT_EQ(style, log_.exStyles[1]);
    // A window shown through UpdateLayeredWindow has no attributes to report.
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    EXPECT_FALSE(GetLayeredWindowAttributes(window_.hwnd(), &key, &alpha, &flags));

    // Per-pixel after per-pixel: nothing to renew.
    log_ = Log();
    ASSERT_TRUE(renderer->SetImage(&image_, true, 0, false, 128));
    EXPECT_EQ(std::vector<std::string>{"UpdateLayeredWindow"}, log_.order);
    EXPECT_TRUE(log_.updates[0].answer);
}

// The platform rule the renderer works around, so a change in it shows here.
TEST_F(LayeredRendererTest, SystemRefusesPerPixelUpdateAfterAttributesUntilStyleIsRenewed)
{
    // No renderer takes part: the calls go to the real functions, so the answers depend on the
    // system alone.
    HWND hwnd = window_.hwnd();
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    ASSERT_TRUE(real_.setLayeredWindowAttributes(hwnd, 0x00FFFFFF, 100, LWA_COLORKEY | LWA_ALPHA));
    SIZE size = {60, 40};
    POINT origin = {0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // This call and the last one have the same arguments. Only the style renewal lies between
    // them, so the change from refused to accepted is due to it.
    EXPECT_FALSE(real_.updateLayeredWindow(hwnd, nullptr, nullptr, &size, image_.dc, &origin, 0, &blend,
                                           ULW_ALPHA));
    // Two separate calls, since the bit must really be off in between; writing the same style back
    // would renew nothing. Each starts from the current style, so the other bits survive.
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
    SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    EXPECT_TRUE(real_.updateLayeredWindow(hwnd, nullptr, nullptr, &size, image_.dc, &origin, 0, &blend,
                                          ULW_ALPHA));
}

TEST_F(LayeredRendererTest, MessagesHandledOnlyInAttributeMode)
{
    // One renderer goes through three states: fresh, attribute mode, per-pixel mode. The last must
    // behave like the first, which shows that leaving attribute mode also ends its message
    // handling.
    auto renderer = MakeRenderer();
    LRESULT result;
    // Fresh: nothing handled, nothing written.
    for (UINT message : {WM_PAINT, WM_ERASEBKGND, WM_MOUSEMOVE}) {
        EXPECT_FALSE(Handles(*renderer, message, &result)) << message;
        EXPECT_EQ(-7, result);
    }
    ASSERT_TRUE(renderer->SetImage(&image_, false, 0x00FFFFFF, true, 100));
    EXPECT_TRUE(Handles(*renderer, WM_ERASEBKGND, &result));
    // A nonzero answer to WM_ERASEBKGND tells Windows that the background is dealt with, so it is
    // not erased before the paint.
    EXPECT_EQ(1, result);
    // Attribute mode does not claim everything: a message it has no use for is passed on with the
    // result untouched.
    EXPECT_FALSE(Handles(*renderer, WM_MOUSEMOVE, &result));
    EXPECT_EQ(-7, result);
    ASSERT_TRUE(renderer->SetImage(&image_, true, 0, false, 255));
    EXPECT_FALSE(Handles(*renderer, WM_ERASEBKGND, &result));
    EXPECT_EQ(-7, result);
}

}  // namespace
