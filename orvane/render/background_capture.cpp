// SPDX-License-Identifier: MIT
// EmulatedRenderer::CaptureBackground: keeps the copy of the screen behind
// the window current. Where the new rectangle overlaps the old one the screen
// shows the window itself, so that part comes from the previous capture; only
// the strips the old rectangle did not cover are read from the screen.
#include "orvane/render/emulated_renderer.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "orvane/image/gdi_holders.h"
#include "orvane/render/drag_hold.h"
#include "orvane/shape/window_stack.h"

namespace orvane {
namespace {

// Where the strips come from: the screen, through the desktop's DC, each
// strip made current through a window-stack snapshot. During a drag both are
// the hold's, kept from step to step; otherwise both are made at the first
// strip, so a capture that copies none (a move within the old rectangle, a
// capture off the screen) makes no DC and no snapshot.
class ScreenStrips {
public:
    explicit ScreenStrips(DragHold* hold) : hold_(hold) {}

    // Makes the windows under `strip` finish their pending painting, then
    // copies the strip from the screen to its place relative to `newRect`.
    void Copy(HDC target, const Rect& newRect, const Rect& strip)
    {
        if (strip.left >= strip.right || strip.top >= strip.bottom) return;
        HDC screen = nullptr;
        if (hold_) {
            hold_->Stack().RepaintRect(strip);
            screen = hold_->ScreenDC();
        } else {
            if (!stack_) {
                screen_.emplace(GetDesktopWindow());
                stack_.emplace();
            }
            stack_->RepaintRect(strip);
            screen = screen_->get();
        }
        BitBlt(target, strip.left - newRect.left, strip.top - newRect.top, strip.right - strip.left,
               strip.bottom - strip.top, screen, strip.left, strip.top, SRCCOPY);
    }

private:
    DragHold* hold_;
    std::optional<ScopedWindowDC> screen_;
    std::optional<WindowStack> stack_;  // goes first, with the regions it holds
};

// Coordinates no screen reaches (a hand-made position message may carry
// them); within these every size and offset below fits in 32 bits.
bool OnAnyScreen(const Rect& r)
{
    const int32_t limit = 1 << 29;
    return r.left > -limit && r.left < limit && r.top > -limit && r.top < limit && r.right > -limit &&
           r.right < limit && r.bottom > -limit && r.bottom < limit;
}

int Smaller(int a, int b) { return a < b ? a : b; }
int Larger(int a, int b) { return a > b ? a : b; }

}  // namespace

bool EmulatedRenderer::CaptureBackground(Rect newRect, bool whole)
{
    if (newRect == capturedRect && !whole) return false;
    // `spare` is about to hold another capture than one a move might undo.
    unconfirmed_ = false;

    // The current capture becomes the previous one; `background` receives
    // what `spare` held, reused below when it has the new size.
    background.Swap(spare);
    const Rect old = capturedRect;
    capturedRect = newRect;
    backgroundChanged = true;
    const bool onScreen = OnAnyScreen(newRect);
    const int width = onScreen ? newRect.right - newRect.left : 0;
    const int height = onScreen ? newRect.bottom - newRect.top : 0;
    if (width <= 0 || height <= 0) {
        // Nothing there to copy (and off every screen the offsets into it
        // would overflow). Without a bitmap here, the next capture takes
        // everything from the screen.
        background.Destroy();
        return true;
    }
    // Every pixel is written below: the overlap and the strips divide the
    // rectangle, so a kept image needs no clearing.
    if (!background.bitmap || background.width != width || background.height != height)
        background.Create(nullptr, 32, width, height);
    if (!background.bitmap) {
        // The system refused the DIB section: the pixels are a heap buffer
        // nothing can copy into. Black, not whatever the heap held, is
        // blended and shown until a capture succeeds.
        if (background.bits)
            std::memset(background.bits, 0, static_cast<size_t>(background.stride) * background.height);
        return true;
    }

    ScreenStrips screen(hold_.active() ? &hold_ : nullptr);
    HDC target = background.dc;
    if (spare.bitmap && !whole) {
        // The overlap first: a forced repaint below may paint this window,
        // which composes into `spare`.
        const Rect r = Intersect(old, newRect);
        if (r.left < r.right && r.top < r.bottom)
            BitBlt(target, r.left - newRect.left, r.top - newRect.top, r.right - r.left, r.bottom - r.top,
                   spare.dc, r.left - old.left, r.top - old.top, SRCCOPY);
        if (newRect.top < old.top)
            screen.Copy(target, newRect, Rect{newRect.left, newRect.top, newRect.right, Smaller(old.top, newRect.bottom)});
        if (old.bottom < newRect.bottom)
            screen.Copy(target, newRect,
                        Rect{newRect.left, Larger(newRect.top, old.bottom), newRect.right, newRect.bottom});
        // The side strips span exactly the rows both rectangles share.
        if (r.top < r.bottom) {
            if (newRect.left < old.left)
                screen.Copy(target, newRect, Rect{newRect.left, r.top, Smaller(old.left, newRect.right), r.bottom});
            if (old.right < newRect.right)
                screen.Copy(target, newRect, Rect{Larger(newRect.left, old.right), r.top, newRect.right, r.bottom});
        }
    } else {
        // Nothing to reuse: the whole rectangle comes from the screen.
        screen.Copy(target, newRect, newRect);
    }
    return true;
}

void EmulatedRenderer::CaptureFromLook(const Rect& r, const LayeredImage& look)
{
    const int width = r.right - r.left, height = r.bottom - r.top;
    background.Swap(spare);
    capturedRect = r;
    backgroundChanged = true;
    unconfirmed_ = false;
    if (!background.bitmap || background.width != width || background.height != height)
        background.Create(nullptr, 32, width, height);
    if (!background.bitmap || !look.dc || look.width != width || look.height != height) {
        // Nothing to copy into, or from: the capture comes from the screen.
        capturedRect = Rect{0, 0, 0, 0};
        CaptureBackground(r, true);
        return;
    }
    BitBlt(background.dc, 0, 0, width, height, look.dc, 0, 0, SRCCOPY);
}

}  // namespace orvane
