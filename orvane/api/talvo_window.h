// TalvoWindow: the controller behind a window handle of the exports. It binds
// the layered-window functions, picks the renderer that serves the window
// (layered where the system offers both functions, else emulated), owns it,
// and passes images and messages on to it.
#pragma once

#include <windows.h>

#include <cstdint>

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

    // Passes the image on to the renderer (creating it if needed). False
    // without a renderer or when the renderer refuses the image; false,
    // changing nothing, for a null image or one with no pixels (width or height 0).
    bool SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey, bool useColourKey,
                  BYTE alpha);

    HWND window = nullptr;              // the application's window; not owned
    UINT timerId = 0;                   // handed to every renderer
    LayeredApi api;                     // outlives `renderer`, which may call through it
    WindowRenderer* renderer = nullptr; // owned
    bool preferLayered = true;
    bool fitToImage = true;             // copied into every renderer
    int32_t rendererKind = kLayeredRenderer;  // meaningful while `renderer` is not null

private:
    WindowRenderer* CreateRenderer(int32_t kind);

    int32_t depth_ = 0;             // calls into the controller now running
    bool closeRequested_ = false;
};

}  // namespace orvane
