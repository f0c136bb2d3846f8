// SPDX-License-Identifier: MIT
// EmulatedRenderer: shows a see-through window without the system's layered
// windows. The window is cut to the image's shape with a window region; where
// the image is translucent it is blended in software over a capture of the
// screen behind the window, and that capture follows the window as it moves,
// changes size or changes its place among the other windows.
//
// Image, region, capture and painted picture share one origin: the top-left
// corner of the window rectangle (GetWindowRect), not the client area.
// Depends on the image family, the blend loops, the region builders and the
// window stack snapshot.
#pragma once

#include <windows.h>

#include "orvane/image/layered_image.h"
#include "orvane/image/pixel_view.h"
#include "orvane/image/rect.h"
#include "orvane/render/drag_hold.h"
#include "orvane/render/uncovered_wait.h"
#include "orvane/render/window_order.h"
#include "orvane/render/window_renderer.h"
#include "orvane/shape/rect_array.h"

namespace orvane {

// The image to show and how to show it.
class Compositor {
public:
    // Paints the part `area` of the picture (window coordinates, origin at
    // (0, 0) of `target`): the image itself when it is opaque (alpha 255, no
    // per-pixel alpha), else the image blended over `background` into
    // `spare`, which is kept while it has background's size (made anew
    // otherwise). Where the image does not reach, the picture is black, as a
    // new image is. A null `target` only composes.
    void Draw(HDC target, LayeredImage& background, LayeredImage& spare, const Rect& area);

    bool hasImage = false;         // WM_PAINT is handled only while true
    // Where the background's window pixel (0, 0) lies in its image: (0, 0)
    // but while a drag scrolls it (scrolled_background.h).
    PixelPoint backgroundOrigin = {0, 0};
    LayeredImage* image = nullptr; // borrowed from the application
    PixelView view = {};           // of `image`; Argb32Premultiplied or Rgb32
    BYTE alpha = 255;              // constant alpha, 255 opaque
};

class EmulatedRenderer : public WindowRenderer {
public:
    // Records the window and timer; touches nothing of the window.
    EmulatedRenderer(HWND window, UINT timerId);

    // Removes the window region and the refresh timer, releases both
    // captures. The application's image is not touched.
    ~EmulatedRenderer() override;

    // False for a null or non-32-bit image (nothing changes) and when the
    // shape cannot be built (then nothing is painted until a later success).
    bool SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                  bool useColourKey, BYTE alpha) override;

    // Composes and copies only `rect` of the picture, straight to the
    // window's DC (nothing when the window is hidden), after the shape's
    // rows of `rect` are scanned again: the region changes, only in those
    // rows, when their runs do. Always true.
    bool UpdateRect(const Rect& rect) override;

    // Handles WM_PAINT (while an image is shown) and WM_ERASEBKGND; acts on
    // the position messages and its own WM_TIMER but leaves them unhandled,
    // so the application still passes them on to DefWindowProc.
    bool HandleMessage(LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Takes a fresh capture of everything behind the window. A shown window
    // is hidden meanwhile by an empty window region (put back afterwards),
    // until the screen over it no longer shows its picture and is steady.
    void Refresh() override;

    // Brings `background` up to date for the screen rectangle `newRect`:
    // what the previous capture also covered comes from it, the strips it did
    // not cover come from the screen, each made current right before its copy.
    // The two images are kept while the size stays. Nothing happens when
    // `newRect` equals `capturedRect`. With `whole`, everything comes from
    // the screen (a hidden window shows nothing there). True when the
    // capture changed: the previous one is then in `spare`.
    bool CaptureBackground(Rect newRect, bool whole = false);

    Rect capturedRect = {0, 0, 0, 0};  // screen rectangle `background` holds
    LayeredImage background;           // screen behind the window, 32 bits
    LayeredImage spare;                // previous capture, or the composed picture
    Compositor compositor;
    bool needsBlend = false;           // painting composes over `background`
    bool backgroundChanged = false;    // captured since the last WM_WINDOWPOSCHANGED

private:
    // What the window shows when its rectangle is `r`: the image, or the
    // picture composed into `spare`; null when that is not known.
    const LayeredImage* ShownPicture(const Rect& r);
    // The capture for `r` made of `look`, a steady copy of the screen over
    // all of `r` while the window showed nothing there; `look` receives the
    // image of the old copy.
    void CaptureFromLook(const Rect& r, LayeredImage& look);

    // The two ways of a refresh; false when the renderer was let go of
    // meanwhile (nothing more may touch the window). The screen's look
    // before is in `screenBefore_` for the move.
    bool RefreshByRegion(const Rect& r, const Rect& seen);
    bool RefreshByMove(const Rect& r, const Rect& seen);
    // Paints `look`, the screen over `seen`, over the window, whose
    // rectangle is `r`. False when it could not.
    bool PaintOver(const Rect& r, const Rect& seen, const LayeredImage& look);
    // Puts into `screenBefore_` what the window shows over `seen` before a
    // first image, known to be what it shows; false when it cannot be known.
    bool LearnShownPicture(const Rect& r, const Rect& seen);
    // The window's own pixels over `seen` (screen), read through its DC.
    bool ReadOwnPixels(const Rect& r, const Rect& seen, LayeredImage& into);
    // The client area's part of `seen`, in `seen`'s coordinates.
    Rect ClientPart(const Rect& seen) const;
    // SetWindowRgn for the refresh's hiding and its end; the position
    // messages it sends take no copy.
    bool SetRefreshRegion(HRGN region, bool redraw);
    bool regionHides_ = true;     // false once a move uncovered what an empty region did not
    bool movedUncovered_ = false; // the last move off the screen changed what it showed

    // During a drag (while the hold is kept) the background scrolls instead
    // of being copied: a move's strips are read from the screen at
    // WM_WINDOWPOSCHANGING into `rowsStrip_` and `columnsStrip_` and put in
    // when the move stands (SettleMove, WM_WINDOWPOSCHANGED), where the
    // pixels that left the window were; a move turned into none leaves the
    // capture as it was. False when a move cannot scroll (a new size, no
    // overlap, no memory for the strips). Unscroll puts the background back
    // in window order, for everything else that reads it.
    // While strips are pending, `capturedRect` is the planned rectangle
    // and `scrollFrom_` the one the background holds; DropScroll goes back
    // to that.
    bool ScrollBackground(const Rect& old, const Rect& newRect);
    void PutScrolledStrips();
    void DropScroll();
    // A pending scroll once its move is settled: dropped where the window
    // stayed, put in where it went.
    void SettleScroll(bool stayed);
    void Unscroll();
    LayeredImage rowsStrip_, columnsStrip_;
    Rect scrollFrom_ = {0, 0, 0, 0};     // the rectangle the background holds while strips are pending
    Rect rowsArea_ = {0, 0, 0, 0};       // the strips' places in it, window coordinates
    Rect columnsArea_ = {0, 0, 0, 0};
    bool scrollPending_ = false;

    // A drag's steps keep the screen's DC, the window's DC and the
    // window-stack snapshot (DragHold). The hold is let go of at
    // WM_EXITSIZEMOVE, on hiding, at a refresh, when the renderer goes, and
    // DragHold::kIdleMs after the last step: a timer of its own on the
    // window, whose id is this renderer's address (no application uses such
    // an id) and whose procedure (DragIdle) takes its WM_TIMER before the
    // window procedure would; the window's property kHoldProperty tells it
    // the renderer still lives.
    DragHold hold_;
    UINT_PTR HoldTimerId() const;
    void HoldForStep();
    void ReleaseHold();
    static void CALLBACK DragIdle(HWND window, UINT message, UINT_PTR id, DWORD time);

    UncoveredWait uncovered_;
    LayeredImage screenBefore_;  // the screen over the window before a refresh, when needed

    LRESULT OnPaint();
    LRESULT OnWindowPosChanging(WINDOWPOS* pos);
    LRESULT OnWindowPosChanged(const WINDOWPOS* pos);
    // Paints the whole window, whose rectangle is `w`, at once and leaves it
    // valid: for a window that is all client area and that the system has
    // wholly invalidated (moved or sized without its old pixels). What the
    // system would bring instead, WM_NCPAINT, WM_ERASEBKGND and WM_PAINT
    // each with a DC of its own, costs more than the copy itself.
    void PaintWhole(const Rect& w);
    // The window's shape for these options: kept when the run list is the one
    // the window has, else a new region. False when none can be made.
    bool ApplyShape(bool perPixelAlpha, COLORREF colourKey, bool useColourKey);
    // The shape again in the rows rect.top..rect.bottom - 1 (UpdateRect).
    void UpdateShapeRows(const Rect& rect);
    // Makes the window's region the run list shapeRuns_[next], whose rows
    // top..bottom - 1 alone differ from the region's: the current region
    // without those rows, joined with `rows` (their runs, as a block).
    void ReplaceRegionRows(int next, const RectArray& rows, int32_t top, int32_t bottom);

    // The run lists of the window's region and of the next shape, in turn.
    RectArray shapeRuns_[2];
    enum Shape { kShapeUnknown, kShapeNone, kShapeRuns0, kShapeRuns1 };
    Shape shape_ = kShapeUnknown;  // what the window's region is
    // The shape's options of the last SetImage, for UpdateRect.
    bool shapePerPixel_ = false;
    bool shapeKeyed_ = false;
    COLORREF shapeKey_ = 0;
    RectArray rowRuns_;  // the runs of UpdateRect's rows, kept for the next frame
    // A capture made for a planned place stays unconfirmed until
    // WM_WINDOWPOSCHANGED: the application may still turn the move into
    // none, and then no such message comes. While the window still stands
    // where the previous capture was taken, that one (in `spare`) is put
    // back.
    void SettleMove();
    bool unconfirmed_ = false;
    Rect confirmedRect_ = {0, 0, 0, 0};  // what `spare` holds while unconfirmed

    // The windows above this one that overlap it, when a reordering began.
    WindowsAbove aboveBefore_;
    // A raise in place: the screen where those windows overlap this one is
    // read before it (ReadAbove), and what the windows that went beneath
    // showed there goes into the copy after it (TakeAbove), in place of a
    // whole new copy. False from TakeAbove when it cannot stand in for one.
    void ReadAbove(const Rect& now);
    bool TakeAbove(const Rect& now, const WindowsAbove& after);
    LayeredImage aboveLook_;            // kept from one raise to the next
    Rect aboveArea_ = {0, 0, 0, 0};     // the screen rectangle it holds
    bool aboveRead_ = false;
    bool reordering_ = false;
    bool refreshing_ = false;  // inside Refresh, whose own moves need no second one
    bool copyFollows_ = false;  // inside a change of the renderer's own that a refresh follows
};

}  // namespace orvane
