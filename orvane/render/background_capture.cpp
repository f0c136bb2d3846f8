// EmulatedRenderer::CaptureBackground: keeps the copy of the screen behind
// the window current. Where the new rectangle overlaps the old one the screen
// shows the window itself, so that part comes from the previous capture; only
// the strips the old rectangle did not cover are read from the screen.
#include "orvane/render/emulated_renderer.h"

#include <cstdint>
#include <cstring>

#include "orvane/image/gdi_holders.h"
#include "orvane/shape/window_stack.h"

namespace orvane {
namespace {

// Makes the windows under `strip` finish their pending painting, then copies
// the strip from the screen to its place relative to `newRect`.
void CopyStripFromScreen(const WindowStack& stack, HDC screen, HDC target, const Rect& newRect,
                         const Rect& strip)
{
    stack.RepaintRect(strip);
    BitBlt(target, strip.left - newRect.left, strip.top - newRect.top, strip.right - strip.left,
           strip.bottom - strip.top, screen, strip.left, strip.top, SRCCOPY);
}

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

void EmulatedRenderer::CaptureBackground(Rect newRect)
{
    if (newRect == capturedRect) return;

    const ScopedWindowDC screenDC(GetDesktopWindow());
    HDC screen = screenDC.get();

    // The current capture becomes the previous one; what `spare` held is
    // discarded by the Create below.
    background.Swap(spare);
    const Rect old = capturedRect;
    const bool onScreen = OnAnyScreen(newRect);
    background.Create(screen, 32, onScreen ? newRect.right - newRect.left : 0,
                      onScreen ? newRect.bottom - newRect.top : 0);
    capturedRect = newRect;
    // Nothing there to copy, and the offsets into it would overflow.
    if (!onScreen) return;
    if (!background.bitmap) {
        // The system refused the DIB section: the pixels are a heap buffer
        // nothing can copy into. Black, not whatever the heap held, is
        // blended and shown until a capture succeeds.
        if (background.bits)
            std::memset(background.bits, 0, static_cast<size_t>(background.stride) * background.height);
        return;
    }

    WindowStack stack;  // one snapshot serves every strip of this capture
    HDC target = background.dc;
    if (spare.bitmap) {
        const Rect r = Intersect(old, newRect);
        if (r.left < r.right && r.top < r.bottom)
            BitBlt(target, r.left - newRect.left, r.top - newRect.top, r.right - r.left,
                   r.bottom - r.top, spare.dc, r.left - old.left, r.top - old.top, SRCCOPY);
        if (newRect.top < old.top)
            CopyStripFromScreen(stack, screen, target, newRect,
                                Rect{newRect.left, newRect.top, newRect.right,
                                     Smaller(old.top, newRect.bottom)});
        if (old.bottom < newRect.bottom)
            CopyStripFromScreen(stack, screen, target, newRect,
                                Rect{newRect.left, Larger(newRect.top, old.bottom),
                                     newRect.right, newRect.bottom});
        // The side strips span exactly the rows both rectangles share.
        if (r.top < r.bottom) {
            if (newRect.left < old.left)
                CopyStripFromScreen(stack, screen, target, newRect,
                                    Rect{newRect.left, r.top, Smaller(old.left, newRect.right),
                                         r.bottom});
            if (old.right < newRect.right)
                CopyStripFromScreen(stack, screen, target, newRect,
                                    Rect{Larger(newRect.left, old.right), r.top,
                                         newRect.right, r.bottom});
        }
    } else {
        // Nothing to reuse: the whole rectangle comes from the screen.
        CopyStripFromScreen(stack, screen, target, newRect, newRect);
    }
}

}  // namespace orvane
