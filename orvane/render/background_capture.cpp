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
#include "orvane/render/screen_read.h"
#include "orvane/render/scrolled_background.h"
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
        ReadScreen(target, strip.left - newRect.left, strip.top - newRect.top, screen, strip);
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
    // `spare` is about to hold another capture than one a move might undo;
    // strips read for a move that did not stand are dropped.
    unconfirmed_ = false;
    DropScroll();
    if (!whole && ScrollBackground(capturedRect, newRect)) return true;
    // All of it comes from the screen, or the overlap in window order.
    if (whole)
        compositor.backgroundOrigin = PixelPoint{0, 0};
    else
        Unscroll();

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

void EmulatedRenderer::CaptureFromLook(const Rect& r, LayeredImage& look)
{
    DropScroll();
    compositor.backgroundOrigin = PixelPoint{0, 0};  // every pixel is new
    capturedRect = r;
    backgroundChanged = true;
    unconfirmed_ = false;
    if (look.dc && look.width == r.right - r.left && look.height == r.bottom - r.top) {
        // The look becomes the copy, no pixel copied; the old copy's image
        // serves the next look.
        background.Swap(look);
        return;
    }
    // Nothing to take: the capture comes from the screen.
    capturedRect = Rect{0, 0, 0, 0};
    CaptureBackground(r, true);
}

namespace {

// Reads `strip` (screen) into the top-left corner of `into`, made larger
// when it is too small. False when no image can be had; true for an empty
// strip.
bool ReadStrip(ScreenStrips& screen, const Rect& strip, LayeredImage& into)
{
    const int width = strip.right - strip.left, height = strip.bottom - strip.top;
    if (width <= 0 || height <= 0) return true;
    if (!into.bitmap || into.width < width || into.height < height)
        into.Create(nullptr, 32, Larger(width, into.width), Larger(height, into.height));
    if (!into.bitmap) return false;
    screen.Copy(into.dc, Rect{strip.left, strip.top, strip.right, strip.bottom}, strip);
    return true;
}

Rect InWindow(const Rect& r, const Rect& window)
{
    return Rect{r.left - window.left, r.top - window.top, r.right - window.left, r.bottom - window.top};
}

}  // namespace

bool EmulatedRenderer::ScrollBackground(const Rect& old, const Rect& newRect)
{
    if (!hold_.active() || !background.bitmap || !OnAnyScreen(newRect) || !OnAnyScreen(old)) return false;
    const int width = newRect.right - newRect.left, height = newRect.bottom - newRect.top;
    if (width != old.right - old.left || height != old.bottom - old.top || width != background.width ||
        height != background.height)
        return false;
    const Rect shared = Intersect(old, newRect);
    if (shared.left >= shared.right || shared.top >= shared.bottom) return false;

    // The same strips as a copy takes: whole rows above or below the old
    // rectangle, and columns beside it in the rows both share.
    Rect rows = {0, 0, 0, 0}, columns = {0, 0, 0, 0};
    if (newRect.top < old.top) rows = Rect{newRect.left, newRect.top, newRect.right, old.top};
    if (old.bottom < newRect.bottom) rows = Rect{newRect.left, old.bottom, newRect.right, newRect.bottom};
    if (newRect.left < old.left) columns = Rect{newRect.left, shared.top, old.left, shared.bottom};
    if (old.right < newRect.right) columns = Rect{old.right, shared.top, newRect.right, shared.bottom};
    ScreenStrips screen(&hold_);
    if (!ReadStrip(screen, rows, rowsStrip_) || !ReadStrip(screen, columns, columnsStrip_)) return false;

    scrollFrom_ = old;
    capturedRect = newRect;  // planned; the background follows when the move stands
    rowsArea_ = InWindow(rows, newRect);
    columnsArea_ = InWindow(columns, newRect);
    scrollPending_ = true;
    return true;
}

void EmulatedRenderer::DropScroll()
{
    if (!scrollPending_) return;
    scrollPending_ = false;
    capturedRect = scrollFrom_;
}

void EmulatedRenderer::PutScrolledStrips()
{
    scrollPending_ = false;
    const int width = background.width, height = background.height;
    // The window's pixel (x, y) was at (x + dx, y + dy) before the move.
    const PixelPoint was = compositor.backgroundOrigin;
    const PixelPoint origin = {WrapInto(int64_t{was.x} + capturedRect.left - scrollFrom_.left, width),
                               WrapInto(int64_t{was.y} + capturedRect.top - scrollFrom_.top, height)};
    compositor.backgroundOrigin = origin;
    backgroundChanged = true;
    const struct {
        const Rect& area;
        const LayeredImage& strip;
    } strips[2] = {{rowsArea_, rowsStrip_}, {columnsArea_, columnsStrip_}};
    for (const auto& s : strips) {
        if (s.area.left >= s.area.right || s.area.top >= s.area.bottom) continue;
        ScrolledPiece pieces[4];
        const int count = ScrolledPieces(s.area, origin, width, height, pieces);
        for (int i = 0; i < count; ++i) {
            const Rect& p = pieces[i].window;
            BitBlt(background.dc, pieces[i].imageX, pieces[i].imageY, p.right - p.left, p.bottom - p.top,
                   s.strip.dc, p.left - s.area.left, p.top - s.area.top, SRCCOPY);
        }
    }
}

void EmulatedRenderer::Unscroll()
{
    const PixelPoint origin = compositor.backgroundOrigin;
    if (origin.x == 0 && origin.y == 0) return;
    compositor.backgroundOrigin = PixelPoint{0, 0};
    if (!background.bitmap) return;
    const int width = background.width, height = background.height;
    // Through `spare`, which holds nothing but the last composed picture.
    if (!spare.bitmap || spare.width != width || spare.height != height) spare.Create(nullptr, 32, width, height);
    if (!spare.bitmap) {
        // Nothing to put it in order with: the next capture takes all of it
        // from the screen.
        background.Destroy();
        capturedRect = Rect{0, 0, 0, 0};
        return;
    }
    ScrolledPiece pieces[4];
    const int count = ScrolledPieces(Rect{0, 0, width, height}, origin, width, height, pieces);
    for (int i = 0; i < count; ++i) {
        const Rect& p = pieces[i].window;
        BitBlt(spare.dc, p.left, p.top, p.right - p.left, p.bottom - p.top, background.dc, pieces[i].imageX,
               pieces[i].imageY, SRCCOPY);
    }
    background.Swap(spare);
}

}  // namespace orvane
