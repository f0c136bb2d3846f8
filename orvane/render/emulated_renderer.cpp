// SPDX-License-Identifier: MIT
#include "orvane/render/emulated_renderer.h"

#include <cstddef>
#include <cstdint>

#include "orvane/image/gdi_holders.h"
#include "orvane/render/screen_read.h"
#include "orvane/render/uncovered_wait.h"
#include "orvane/render/scrolled_background.h"
#include "orvane/render/window_picture.h"
#include "orvane/shape/window_stack.h"
#include "orvane/shape/image_region.h"
#include "orvane/shape/region_scan.h"

namespace orvane {
namespace {

Rect WindowRect(HWND window)
{
    RECT r = {0, 0, 0, 0};
    GetWindowRect(window, &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

bool IsEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Whether every pixel of `inner` lies in `outer` (an empty `inner` does).
bool Within(const Rect& inner, const Rect& outer)
{
    return IsEmpty(inner) || (inner.left >= outer.left && inner.top >= outer.top &&
                              inner.right <= outer.right && inner.bottom <= outer.bottom);
}

Rect VirtualScreen()
{
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return Rect{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Whether the window is client area throughout (no frame, caption, menu or
// scroll bars), as a see-through popup is; `w` is its window rectangle.
bool AllClient(HWND window, const Rect& w)
{
    RECT client = {0, 0, 0, 0};
    POINT origin = {0, 0};
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    return origin.x == w.left && origin.y == w.top && client.right == w.right - w.left &&
           client.bottom == w.bottom - w.top;
}

// The window property that leads the hold's timer to its renderer.
constexpr char kHoldProperty[] = "orvane.EmulatedRenderer.hold";

int32_t Clamp32(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

EmulatedRenderer::EmulatedRenderer(HWND window, UINT timerId) : hold_(window)
{
    this->window = window;
    this->timerId = timerId;
}

EmulatedRenderer::~EmulatedRenderer()
{
    hold_.Release();
    KillTimer(window, HoldTimerId());
    if (GetPropA(window, kHoldProperty) == this) RemovePropA(window, kHoldProperty);
    SetWindowRgn(window, nullptr, TRUE);
    // A refresh still pending would otherwise keep posting WM_TIMER to a
    // window nobody handles it for any more.
    KillTimer(window, timerId);
    // The members then release `spare`, then `background`.
}

bool EmulatedRenderer::SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                                bool useColourKey, BYTE alpha)
{
    if (!image || image->bitsPerPixel != 32) return false;
    SettleMove();

    // A full capture first, before anything of the new image is installed:
    // the position messages it causes run through this renderer. The
    // window takes the image's size before it: under openbox a size change
    // that follows the capture's region changes was undone now and then
    // (a plain Wine program doing the same: 4 in 80), one before them never.
    const Rect unfitted = WindowRect(window);
    bool fittedFirst = false;
    if (!background.bitmap) {
        if (fitToImage) {
            copyFollows_ = true;
            fittedFirst = FitWindowTo(window, image->width, image->height);
            copyFollows_ = false;
        }
        Refresh();
    }

    compositor.image = image;
    compositor.view = PixelView{image->width, image->height, image->stride, image->bits,
                                perPixelAlpha ? Argb32Premultiplied : Rgb32};
    compositor.alpha = alpha;
    compositor.hasImage = true;
    // Set before SetWindowRgn and SetWindowPos: the position messages they
    // send must already see the new options.
    needsBlend = alpha != 255 || perPixelAlpha;
    shapePerPixel_ = perPixelAlpha;
    shapeKeyed_ = useColourKey;
    shapeKey_ = colourKey;

    if (!ApplyShape(perPixelAlpha, colourKey, useColourKey)) {
        compositor.hasImage = false;
        if (fittedFirst)
            SetWindowPos(window, nullptr, 0, 0, unfitted.right - unfitted.left, unfitted.bottom - unfitted.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return false;
    }

    if (fitToImage) FitWindowTo(window, image->width, image->height);
    // A new image is a new picture everywhere.
    InvalidateRect(window, nullptr, FALSE);
    return true;
}

bool EmulatedRenderer::ApplyShape(bool perPixelAlpha, COLORREF colourKey, bool useColourKey)
{
    if (!perPixelAlpha && !useColourKey) {
        if (shape_ != kShapeNone) SetWindowRgn(window, nullptr, TRUE);
        shape_ = kShapeNone;
        return true;
    }
    const int next = shape_ == kShapeRuns0 ? 1 : 0;
    RectArray& runs = shapeRuns_[next];
    const bool scanned = perPixelAlpha ? ScanAlphaShape(&runs, &compositor.view)
                                       : ScanColorKeyShape(&runs, &compositor.view, colourKey);
    // The window keeps its region; the next image sets one again.
    if (!scanned) {
        shape_ = kShapeUnknown;
        return false;
    }
    // The same run list as the window's region: the same shape. An animation
    // that keeps its outline pays no region call and no reshaping.
    const int shown = shape_ == kShapeRuns0 ? 0 : shape_ == kShapeRuns1 ? 1 : -1;
    if (shown >= 0 && SameShape(runs, shapeRuns_[shown])) return true;

    ScopedRegion region(CreateShapeRegion(runs));
    if (!region.get()) {
        shape_ = kShapeUnknown;
        return false;
    }
    // The system owns the region only once it has accepted it.
    if (SetWindowRgn(window, region.get(), TRUE)) {
        region.Detach();
        shape_ = next == 0 ? kShapeRuns0 : kShapeRuns1;
    } else {
        shape_ = kShapeUnknown;
    }
    return true;
}

bool EmulatedRenderer::HandleMessage(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        if (!compositor.hasImage) return false;
        *result = OnPaint();
        return true;
    case WM_ERASEBKGND:
        *result = 1;  // the picture covers everything; nothing to erase
        return true;
    // The next three are acted on yet left to the application as well.
    case WM_WINDOWPOSCHANGING:
        *result = OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        return false;
    case WM_WINDOWPOSCHANGED:
        *result = OnWindowPosChanged(reinterpret_cast<const WINDOWPOS*>(lParam));
        return false;
    case WM_EXITSIZEMOVE:
        ReleaseHold();  // the modal move loop is over
        return false;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        hold_.ForgetStack();  // another window comes to the top or goes
        return false;
    case WM_TIMER:
        if (wParam == timerId) {
            SettleMove();
            Refresh();
            KillTimer(window, timerId);
        }
        *result = 0;
        return false;
    default:
        return false;
    }
}

const LayeredImage* EmulatedRenderer::ShownPicture(const Rect& r)
{
    if (!compositor.hasImage || !compositor.image || !(capturedRect == r)) return nullptr;
    const Rect whole = {0, 0, r.right - r.left, r.bottom - r.top};
    if (!needsBlend)
        return compositor.image->width >= whole.right && compositor.image->height >= whole.bottom ? compositor.image
                                                                                                  : nullptr;
    // Composed into `spare`, the painting's own image, as a paint would.
    if (!background.bitmap) return nullptr;
    compositor.Draw(nullptr, background, spare, whole);
    return spare.bitmap && spare.width == whole.right && spare.height == whole.bottom ? &spare : nullptr;
}

void EmulatedRenderer::Refresh()
{
    SettleMove();
    // The window leaves the screen or its region for a while: no step of a
    // drag goes on through the hold.
    ReleaseHold();
    const Rect r = WindowRect(window);
    // Hidden, the window shows nothing: the screen holds what lies behind it.
    if (!IsWindowVisible(window)) {
        CaptureBackground(r, true);
        return;
    }
    const Rect seen = Intersect(r, VirtualScreen());
    refreshing_ = true;
    if (!regionHides_) {
        // What the screen shows now is what the window shows.
        CopyScreen(seen, screenBefore_);
        if (!RefreshByMove(r, seen)) return;
    } else if (!RefreshByRegion(r, seen)) {
        return;
    }
    refreshing_ = false;
    InvalidateRect(window, nullptr, FALSE);
}

bool EmulatedRenderer::RefreshByRegion(const Rect& r, const Rect& seen)
{
    // What the window shows now: the screen shows it until the windows
    // beneath have painted what it uncovers.
    const LayeredImage* picture = ShownPicture(r);
    int pictureLeft = seen.left - r.left, pictureTop = seen.top - r.top;
    if (!picture) {
        // Nothing of the library's own yet (a first image on a shown
        // window): what the window shows is learnt from the screen once it
        // shows what the window holds itself, and needs nothing more where
        // it shows exactly that. Where not (a frame the system draws
        // otherwise, another window over it), the screen's look, painted
        // over the window, is its picture from now on: a read of the screen
        // alone may still change for reasons of its own (a compositor
        // catching up with the window's last change); painted, it is what
        // the window shows.
        if (!LearnShownPicture(r, seen)) return RefreshByMove(r, seen);
        picture = &screenBefore_;
        pictureLeft = pictureTop = 0;
    }
    const LayeredImage& shown = *picture;
    // What is held of the screen behind the window, when it is for this place.
    const bool holds = capturedRect == r && background.bits && background.width == r.right - r.left &&
                       background.height == r.bottom - r.top;
    // Out of sight without a move, which window managers take for the
    // window leaving and coming back: an empty window region. The region it
    // had is put back afterwards.
    ScopedRegion kept(CreateRectRgn(0, 0, 0, 0));
    const bool hadRegion = kept.get() && GetWindowRgn(window, kept.get()) != ERROR;
    ScopedRegion empty(CreateRectRgn(0, 0, 0, 0));
    if (!empty.get()) return true;
    // The windows beneath, listed while the window still shows: the
    // snapshot's time is not spent with the window out of sight.
    WindowStack beneath;
    beneath.Remove(window);
    // The system owns the region only once it has accepted it.
    if (SetRefreshRegion(empty.get(), true)) empty.Detach();
    // Let go of meanwhile: whoever serves the window now sets its region.
    if (letGo) return false;
    // The library's own picture shows only within the window's region.
    Showing showing = {&shown, pictureLeft, pictureTop};
    if (picture != &screenBefore_ && (shape_ == kShapeRuns0 || shape_ == kShapeRuns1)) {
        // Past the block's header and bounds.
        const RectArray& runs = shapeRuns_[shape_ == kShapeRuns0 ? 0 : 1];
        if (runs.count() >= kRegionHeaderElements) {
            showing.shape = runs.data() + kRegionHeaderElements;
            showing.shapeCount = runs.count() - kRegionHeaderElements;
        }
    }
    const UncoveredWait::Outcome outcome = uncovered_.Wait(seen, showing, true, holds ? &background : nullptr,
                                                           seen.left - r.left, seen.top - r.top, &beneath);
    if (outcome == UncoveredWait::kAsHeld) {
        // Nothing changed behind the window: the copy stands as it is.
    } else if (outcome == UncoveredWait::kUncovered && seen == r) {
        // The last look is the screen behind the window: no second read.
        CaptureFromLook(r, uncovered_.lastLook());
    } else if (outcome == UncoveredWait::kUnchanged) {
        // Still on the screen: a compositor that does not follow window
        // regions shows the window regardless, a window beneath may still
        // be busy, or the window was never drawn. Off the screen and back;
        // when that uncovers what the region did not, the region does not
        // hide this window, and later refreshes move at once.
        CopyScreen(seen, screenBefore_);
        if (!RefreshByMove(r, seen)) return false;
        if (movedUncovered_) regionHides_ = false;
    } else {
        CaptureBackground(r, true);
    }
    if (letGo) return false;
    HRGN back = hadRegion ? kept.get() : nullptr;
    if (SetRefreshRegion(back, false) && back) kept.Detach();
    return !letGo;
}

bool EmulatedRenderer::LearnShownPicture(const Rect& r, const Rect& seen)
{
    // Into the painting's own image, which the first painting reuses.
    LayeredImage& own = spare;
    const bool held = ReadOwnPixels(r, seen, own);
    if (held) {
        uncovered_.ShowsWindow(seen, ClientPart(seen), own);
    } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
        CopyScreen(seen, uncovered_.lastLook());
    }
    const bool exact = held && uncovered_.SameAsLastLook(own);
    screenBefore_.Swap(uncovered_.lastLook());
    if (exact) return true;
    // Where the screen no longer shows that once it is painted (a
    // compositor in the middle of the window's last change), the move
    // tells the window leaving apart.
    return screenBefore_.dc && PaintOver(r, seen, screenBefore_) && uncovered_.Shows(seen, screenBefore_);
}

bool EmulatedRenderer::ReadOwnPixels(const Rect& r, const Rect& seen, LayeredImage& into)
{
    const int width = seen.right - seen.left, height = seen.bottom - seen.top;
    if (width <= 0 || height <= 0) return false;
    HDC dc = GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE);
    if (!dc) return false;
    if (!into.bitmap || into.bitsPerPixel != 32 || into.width != width || into.height != height)
        into.Create(dc, 32, width, height);
    const bool read = into.dc && BitBlt(into.dc, 0, 0, width, height, dc, seen.left - r.left, seen.top - r.top,
                                        SRCCOPY) != FALSE;
    ReleaseDC(window, dc);
    GdiFlush();  // the pixels are compared directly
    return read;
}

Rect EmulatedRenderer::ClientPart(const Rect& seen) const
{
    RECT client = {0, 0, 0, 0};
    POINT origin = {0, 0};
    GetClientRect(window, &client);
    ClientToScreen(window, &origin);
    const Rect part = Intersect(Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}, seen);
    if (IsEmpty(part)) return Rect{0, 0, 0, 0};
    return Rect{part.left - seen.left, part.top - seen.top, part.right - seen.left, part.bottom - seen.top};
}

bool EmulatedRenderer::SetRefreshRegion(HRGN region, bool redraw)
{
    copyFollows_ = true;
    const bool set = SetWindowRgn(window, region, redraw ? TRUE : FALSE) != 0;
    copyFollows_ = false;
    return set;
}

bool EmulatedRenderer::PaintOver(const Rect& r, const Rect& seen, const LayeredImage& look)
{
    HDC dc = GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS);
    if (!dc) return false;
    const bool painted = BitBlt(dc, seen.left - r.left, seen.top - r.top, look.width, look.height, look.dc, 0, 0,
                                SRCCOPY) != FALSE;
    ReleaseDC(window, dc);
    GdiFlush();
    return painted;
}

bool EmulatedRenderer::RefreshByMove(const Rect& r, const Rect& seen)
{
    // Off the screen at no size: the empty capture this makes leaves no
    // previous capture, so the move back takes everything from the screen,
    // which no longer shows the window.
    MoveWindow(window, -9999, -9999, 0, 0, TRUE);
    if (letGo) return false;
    movedUncovered_ = uncovered_.Wait(seen, Showing{&screenBefore_, 0, 0}, false) == UncoveredWait::kUncovered;
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    return !letGo;
}

UINT_PTR EmulatedRenderer::HoldTimerId() const
{
    return reinterpret_cast<UINT_PTR>(this);
}

void EmulatedRenderer::HoldForStep()
{
    if (!hold_.Step(GetTickCount())) return;
    // The first step: the timer that lets go of the hold once the steps
    // stop. Without the property that leads the timer here, no hold.
    if (!SetPropA(window, kHoldProperty, this) || !SetTimer(window, HoldTimerId(), DragHold::kIdleMs, DragIdle)) {
        if (GetPropA(window, kHoldProperty) == this) RemovePropA(window, kHoldProperty);
        hold_.Release();
    }
}

void EmulatedRenderer::ReleaseHold()
{
    if (!hold_.active()) return;
    SettleMove();
    Unscroll();
    hold_.Release();
    // A long step's strips can be nearly the window's size: not kept idle.
    rowsStrip_.Destroy();
    columnsStrip_.Destroy();
    KillTimer(window, HoldTimerId());
    if (GetPropA(window, kHoldProperty) == this) RemovePropA(window, kHoldProperty);
}

void CALLBACK EmulatedRenderer::DragIdle(HWND window, UINT, UINT_PTR id, DWORD)
{
    // A WM_TIMER already queued when its renderer went still comes here:
    // the id is a renderer only while the window's property says so.
    auto* renderer = static_cast<EmulatedRenderer*>(GetPropA(window, kHoldProperty));
    if (!renderer || renderer->HoldTimerId() != id) {
        KillTimer(window, id);
        return;
    }
    if (renderer->hold_.Idle(GetTickCount())) renderer->ReleaseHold();
}

void EmulatedRenderer::SettleScroll(bool stayed)
{
    if (stayed)
        DropScroll();
    else
        PutScrolledStrips();
}

void EmulatedRenderer::SettleMove()
{
    if (!unconfirmed_) return;
    unconfirmed_ = false;
    const bool stayed = WindowRect(window) == confirmedRect_;
    if (scrollPending_) {
        SettleScroll(stayed);
        return;
    }
    if (!stayed) return;
    background.Swap(spare);
    capturedRect = confirmedRect_;
}

LRESULT EmulatedRenderer::OnWindowPosChanging(WINDOWPOS* pos)
{
    if (!pos) return 0;  // only a hand-made message comes without one
    // A previous move that never came may have left a capture for its place.
    SettleMove();
    // The old pixels are composed over the old place; moved, they would be wrong.
    if (needsBlend) pos->flags |= SWP_NOCOPYBITS;
    if (copyFollows_) return 0;  // the refresh that follows takes the copy

    // Hidden, the window shows nothing: the screen holds all that lies
    // behind it, changed or not since it was hidden.
    const bool showing = (pos->flags & SWP_SHOWWINDOW) && !IsWindowVisible(window);
    const UINT unchanged = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    if (pos->flags & SWP_HIDEWINDOW) ReleaseHold();
    if ((pos->flags & unchanged) == unchanged && !showing) return 0;
    if (!(pos->flags & SWP_NOZORDER)) hold_.ForgetStack();
    // A move or a new size of a shown window: a step of a drag, perhaps.
    if ((pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE) && !showing &&
        !(pos->flags & SWP_HIDEWINDOW) && !refreshing_)
        HoldForStep();

    // In 64 bits: the system keeps real positions small, a hand-made
    // message may carry anything. A move with a size (a drag step) needs
    // nothing of the rectangle the window has now.
    const bool placed = !(pos->flags & (SWP_NOMOVE | SWP_NOSIZE));
    const Rect now = placed && (pos->flags & SWP_NOZORDER) ? Rect{0, 0, 0, 0} : WindowRect(window);
    int64_t left = now.left, top = now.top, right = now.right, bottom = now.bottom;
    if (!(pos->flags & SWP_NOMOVE)) {
        right += pos->x - left;
        bottom += pos->y - top;
        left = pos->x;
        top = pos->y;
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        right = left + pos->cx;
        bottom = top + pos->cy;
    }
    // A new place in the z-order may put other windows behind this one.
    // Whether it did is known once the reordering is over: note the windows
    // above it now. Noted at every such message: a raise of a window on top
    // already brings this one but no WM_WINDOWPOSCHANGED.
    if (!(pos->flags & SWP_NOZORDER)) {
        const RECT r = {now.left, now.top, now.right, now.bottom};
        ListWindowsAbove(&aboveBefore_, window, r);
        reordering_ = true;
        // A raise in place: where the windows above overlap this one, the
        // screen shows now what will lie beneath it afterwards.
        aboveRead_ = false;
        const UINT inPlace = SWP_NOMOVE | SWP_NOSIZE;
        if ((pos->flags & inPlace) == inPlace && aboveBefore_.count > 0 && aboveBefore_.complete &&
            capturedRect == now && background.bitmap && IsWindowVisible(window))
            ReadAbove(now);
    }

    // The window still covers its old rectangle here: the previous capture
    // holds what lies behind it there.
    const Rect before = capturedRect;
    if (CaptureBackground(Rect{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)}, showing)) {
        unconfirmed_ = true;
        confirmedRect_ = before;
    }
    return 0;
}

LRESULT EmulatedRenderer::OnWindowPosChanged(const WINDOWPOS* pos)
{
    // The move happened: the capture for it stands. A scrolled one is put
    // in now, unless the window stayed where it was.
    unconfirmed_ = false;
    const Rect now = WindowRect(window);
    if (scrollPending_) SettleScroll(now == confirmedRect_);
    // The system or the application may have changed the planned place
    // (size limits, snapping, no WM_WINDOWPOSCHANGING at all). Strips outside
    // the planned rectangle are then read from the screen where the window
    // already stands: schedule a full recapture unless none of them shows.
    // The planned place (every drag step) needs no look at the screen's
    // extent, which costs the system more than the rest of this handler.
    if (!refreshing_ && !copyFollows_ && !Within(now, capturedRect) && IsWindowVisible(window) &&
        !Within(Intersect(now, VirtualScreen()), capturedRect))
        SetTimer(window, timerId, 0, nullptr);
    // A refresh's own region change leaves the window where it is, and the
    // refresh takes the copy itself, as after the fit of a first image: a
    // read here would see the window.
    if (!copyFollows_) CaptureBackground(now);
    if (scrollPending_) PutScrolledStrips();  // the window stands there already

    if (reordering_) {
        reordering_ = false;
        WindowsAbove after;
        const RECT r = {now.left, now.top, now.right, now.bottom};
        ListWindowsAbove(&after, window, r);
        // A raise takes what the screen showed above this window; any other
        // change brings a whole new copy once the reordering is over. Setting
        // the same timer again restarts it, so many reorderings cost one.
        if (after != aboveBefore_ && !(aboveRead_ && TakeAbove(now, after))) SetTimer(window, timerId, 0, nullptr);
        aboveRead_ = false;
    }

    if (needsBlend && backgroundChanged) {
        backgroundChanged = false;
        // Moved or sized without its old pixels, the window is wholly
        // invalid already.
        const UINT still = SWP_NOMOVE | SWP_NOSIZE;
        const bool repainted = pos && (pos->flags & SWP_NOCOPYBITS) && !(pos->flags & SWP_NOREDRAW) &&
                               (pos->flags & still) != still;
        if (!repainted)
            InvalidateRect(window, nullptr, FALSE);
        else if (compositor.hasImage && background.bitmap && IsWindowVisible(window) && AllClient(window, now))
            PaintWhole(now);
    }
    return 0;
}

namespace {

// The shape of `other` in screen coordinates, added to `into`. False when
// it cannot be made.
bool AddShape(HRGN into, HWND other)
{
    RECT r;
    if (!GetWindowRect(other, &r)) return false;
    ScopedRegion shape(CreateRectRgn(0, 0, r.right - r.left, r.bottom - r.top));
    if (!shape.get()) return false;
    GetWindowRgn(other, shape.get());  // its own region, if it has one
    OffsetRgn(shape.get(), r.left, r.top);
    return CombineRgn(into, into, shape.get(), RGN_OR) != ERROR;
}

bool Listed(const WindowsAbove& list, HWND window)
{
    for (int i = 0; i < list.count; ++i)
        if (list.windows[i] == window) return true;
    return false;
}

}  // namespace

void EmulatedRenderer::ReadAbove(const Rect& now)
{
    Rect area = {0, 0, 0, 0};
    for (int i = 0; i < aboveBefore_.count; ++i) {
        RECT r;
        if (!GetWindowRect(aboveBefore_.windows[i], &r)) continue;
        const Rect part = Intersect(Rect{r.left, r.top, r.right, r.bottom}, now);
        if (IsEmpty(part)) continue;
        area = IsEmpty(area) ? part
                             : Rect{part.left < area.left ? part.left : area.left, part.top < area.top ? part.top : area.top,
                                    part.right > area.right ? part.right : area.right,
                                    part.bottom > area.bottom ? part.bottom : area.bottom};
    }
    area = Intersect(area, VirtualScreen());
    if (IsEmpty(area)) return;
    WindowStack().RepaintRect(area);
    CopyScreen(area, aboveLook_);
    aboveArea_ = area;
    aboveRead_ = aboveLook_.dc != nullptr;
}

bool EmulatedRenderer::TakeAbove(const Rect& now, const WindowsAbove& after)
{
    if (!after.complete || !(capturedRect == now) || !background.dc) return false;
    Unscroll();
    // Only windows that went from above to beneath: a window newly above
    // this one covers what the copy holds of it.
    for (int i = 0; i < after.count; ++i)
        if (!Listed(aboveBefore_, after.windows[i])) return false;
    ScopedRegion beneath(CreateRectRgn(0, 0, 0, 0)), still(CreateRectRgn(0, 0, 0, 0));
    if (!beneath.get() || !still.get()) return false;
    for (int i = 0; i < aboveBefore_.count; ++i) {
        HWND other = aboveBefore_.windows[i];
        if (Listed(after, other)) continue;
        // A layered window showed blended over this one, not over what
        // now lies beneath it.
        if ((GetWindowLongA(other, GWL_EXSTYLE) & WS_EX_LAYERED) || !AddShape(beneath.get(), other)) return false;
    }
    for (int i = 0; i < after.count; ++i)
        if (!AddShape(still.get(), after.windows[i])) return false;
    // What the departed windows showed, within the part read, less what
    // windows still above cover; in the copy's coordinates.
    ScopedRegion read(CreateRectRgn(aboveArea_.left, aboveArea_.top, aboveArea_.right, aboveArea_.bottom));
    if (!read.get() || CombineRgn(beneath.get(), beneath.get(), read.get(), RGN_AND) == ERROR ||
        CombineRgn(beneath.get(), beneath.get(), still.get(), RGN_DIFF) == ERROR)
        return false;
    OffsetRgn(beneath.get(), -now.left, -now.top);
    SelectClipRgn(background.dc, beneath.get());
    BitBlt(background.dc, aboveArea_.left - now.left, aboveArea_.top - now.top, aboveLook_.width, aboveLook_.height,
           aboveLook_.dc, 0, 0, SRCCOPY);
    SelectClipRgn(background.dc, nullptr);
    backgroundChanged = true;
    return true;
}

void EmulatedRenderer::PaintWhole(const Rect& w)
{
    // A window DC starts with its origin at the window's corner, where the
    // image's first pixel belongs. During a drag the hold keeps it.
    const bool held = hold_.active();
    HDC dc = held ? hold_.WindowDC()
                  : GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    if (!dc) return;  // the system's own painting follows
    compositor.Draw(dc, background, spare, Rect{0, 0, w.right - w.left, w.bottom - w.top});
    if (!held) ReleaseDC(window, dc);
    // All of it is painted; child windows keep their own painting.
    RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME | RDW_NOERASE | RDW_NOCHILDREN);
}

LRESULT EmulatedRenderer::OnPaint()
{
    if (!compositor.hasImage) return 0;
    SettleMove();
    const WindowCornerPaint paint(window);
    if (paint.dc()) compositor.Draw(paint.dc(), background, spare, paint.area);
    return 0;
}

void Compositor::Draw(HDC target, LayeredImage& background, LayeredImage& spare, const Rect& area)
{
    const LayeredImage* picture = image;
    if (alpha != 255 || view.format == Argb32Premultiplied) {
        // Kept: a new image costs a first touch of every page.
        if (!spare.bitmap || spare.width != background.width || spare.height != background.height)
            spare.Create(background.dc, 32, background.width, background.height);
        picture = &spare;
    }
    if (!picture) return;
    const Rect part = Intersect(area, Rect{0, 0, picture->width, picture->height});
    if (part.left == part.right || part.top == part.bottom) return;

    if (picture == &spare) {
        PixelView destination = {};
        PixelView behind = {};
        MakePixelView(&destination, &spare);
        MakePixelView(&behind, &background);
        // GDI may still be writing the capture (and the application's
        // drawing); the pixels are read directly below.
        GdiFlush();
        // Only `part` of the picture, in the pieces that lie in one run in
        // the background: for each a view of it, the image and the
        // background placed around it.
        ScrolledPiece pieces[4];
        const int count = ScrolledPieces(part, backgroundOrigin, background.width, background.height, pieces);
        for (int i = 0; i < count && destination.bits; ++i) {
            const Rect& p = pieces[i].window;
            PixelView piece = destination;
            piece.bits += static_cast<ptrdiff_t>(p.top) * destination.stride + 4 * p.left;
            piece.width = p.right - p.left;
            piece.height = p.bottom - p.top;
            piece.Blend(view, PixelPoint{-p.left, -p.top}, behind, PixelPoint{-pieces[i].imageX, -pieces[i].imageY},
                        alpha);
        }
        // Beyond the image the picture is black, as a new image is.
        if (spare.dc && part.right > view.width) {
            const int32_t left = view.width > part.left ? view.width : part.left;
            PatBlt(spare.dc, left, part.top, part.right - left, part.bottom - part.top, BLACKNESS);
        }
        if (spare.dc && part.bottom > view.height) {
            const int32_t top = view.height > part.top ? view.height : part.top;
            PatBlt(spare.dc, part.left, top, part.right - part.left, part.bottom - top, BLACKNESS);
        }
    }
    if (target) DrawImagePart(target, *picture, part);
}

}  // namespace orvane
