// SPDX-License-Identifier: MIT
// TalvoWindow: the controller behind a window handle of the exports. It binds
// the layered-window functions, picks the renderer that serves the window
// (layered where the system offers both functions, else emulated), owns it,
// and passes images and messages on to it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "orvane/window/window_subclass.h"
#include "orvane/image/layered_image.h"
#include "orvane/render/layered_api.h"
#include "orvane/render/window_renderer.h"

namespace orvane {

enum RendererKind : int32_t {
    kLayeredRenderer = 0,
    kEmulatedRenderer = 1,
};

class TalvoWindow {
public:
    // Binds the layered-window functions; no window, no renderer yet.
    TalvoWindow();
    // Destroys the renderer (which undoes what it did to the window), then the binding.
    ~TalvoWindow();
    TalvoWindow(const TalvoWindow&) = delete;
    TalvoWindow& operator=(const TalvoWindow&) = delete;

    // Ends the controller: at once, or, while a call into it is still running
    // (a message the renderer sent reached the application, which closed),
    // when the outermost call returns. Further requests change nothing.
    void Close();

    // Held for the length of every call from the exports into a controller:
    // the last one to end carries out a Close that came meanwhile.
    class Call {
    public:
        explicit Call(TalvoWindow* controller);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        TalvoWindow* controller_;
    };

    // Records the window and timer identifier and creates the renderer. Always true.
    bool Attach(HWND window, UINT timerId);

    // The renderer of the wanted kind, created if there is none; null when
    // creating it failed.
    WindowRenderer* EnsureRenderer();

    // Offers the message to the renderer. Without one *handled is false and
    // *result is left alone. Never creates a renderer.
    void HandleMessage(bool* handled, LRESULT* result, UINT message, WPARAM wParam, LPARAM lParam);

    // Passes the image on to the renderer (creating it if needed). When the
    // system refuses the layered call, moves the window to the emulated
    // renderer and shows the image there instead. False, with `failure` set,
    // for an image without pixels or not of 32 bits (nothing changes),
    // without a renderer, or when the renderer refuses the image.
    bool SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey, bool useColourKey,
                  BYTE alpha);

    // Shows again the part `rect` of the image last shown (image pixels,
    // right and bottom excluded, clipped to the image; null: all of it),
    // with its options. False, with `failure` set, for a rectangle whose
    // right or bottom lies before its left or top, when no image is shown,
    // or when the image could not be shown again after the system refused
    // the update. Nothing of the rectangle on the image: true, nothing done.
    bool UpdateImageRect(const RECT* rect);

    // The input options (TALVO_INPUT_DRAG, TALVO_INPUT_CLICK_THROUGH).
    // False, with `failure` set and nothing changed, for click-through while
    // the emulated path serves (or no renderer does): an ordinary window can
    // pass a click on to windows of its own thread only.
    bool SetInput(DWORD flags);

    // Records the preference. With an image shown and another kind of
    // renderer now wanted, switches renderers and shows the image again;
    // false, with `failure` set, when that fails.
    bool SetPreferLayered(bool prefer);

    // Records the option and hands it to the current renderer.
    void SetFitToImage(bool fit);

    // The kind of renderer that serves now, or -1 without one.
    int32_t ServingKind() const;

    // Every message of a subclassed window, before its own procedure: what
    // the renderer handles ends here, the rest goes on to `next`. On
    // WM_NCDESTROY the controller lets go of the window first: subclass,
    // renderer and image go, and it serves no window any more.
    LRESULT SubclassedMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                              const NextProcedure& next);

    HWND window = nullptr;              // the application's window; not owned
    UINT timerId = 0;                   // handed to every renderer
    LayeredApi api;                     // outlives `renderer`, which may call through it
    WindowRenderer* renderer = nullptr; // owned
    bool preferLayered = true;
    bool fitToImage = true;             // copied into every renderer
    int32_t rendererKind = kLayeredRenderer;  // meaningful while `renderer` is not null
    bool layeredRefused = false;  // the system refused a layered call for this window
    DWORD failure = 0;            // system error code: why the last call above failed
    WindowSubclass subclass;      // installed when the controller takes the messages itself
    bool subclassed = false;      // opened to take them: UpdateTalvoWindow leaves them alone
    bool windowGone = false;      // WM_NCDESTROY came; nothing can be shown any more
    bool dragByImage = false;     // WM_NCHITTEST over a shown pixel answers HTCAPTION
    bool clickThrough = false;    // the layered window lets every click pass (WS_EX_TRANSPARENT)

private:
    // The image and options last shown, to show again on another renderer.
    struct Shown {
        LayeredImage* image;
        bool perPixelAlpha;
        COLORREF colourKey;
        bool useColourKey;
        BYTE alpha;
    };

    WindowRenderer* CreateRenderer(int32_t kind);
    int32_t WantedKind() const;
    bool Show(const Shown& shown);
    bool ShowOn(WindowRenderer* current, const Shown& shown);
    // Lets go of the renderer: deletes it, or, inside a nested call, keeps it
    // in `retired_` until the outermost call returns.
    void DropRenderer();
    void DeleteRetired();
    // WS_EX_TRANSPARENT on the window exactly while click-through is asked
    // for and the layered renderer serves; the application's own bit is
    // left alone.
    void ApplyClickThrough();
    // Whether the image shown shows the window pixel at screen point
    // (x, y) (the image's first pixel at the window rectangle's corner).
    bool ShowsPixelAt(int x, int y) const;

    Shown shown_ = {};  // image null while nothing is shown

    int32_t depth_ = 0;             // calls into the controller now running
    bool closeRequested_ = false;
    WindowRenderer* retired_ = nullptr;  // owned list (nextRetired), replaced while running
    bool transparentSet_ = false;   // WS_EX_TRANSPARENT was added by the controller
};

}  // namespace orvane
