#include "orvane/api/talvo_window.h"

#include <new>

#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_renderer.h"

namespace orvane {

TalvoWindow::TalvoWindow() = default;

TalvoWindow::~TalvoWindow()
{
    // `api` is a member, so it is released only after this: the layered
    // renderer may call through it until it is gone.
    delete renderer;
}

bool TalvoWindow::Attach(HWND window, UINT timerId)
{
    this->window = window;
    this->timerId = timerId;
    EnsureRenderer();
    return true;
}

WindowRenderer* TalvoWindow::EnsureRenderer()
{
    const int32_t wanted = preferLayered && api.available ? kLayeredRenderer : kEmulatedRenderer;
    if (renderer && rendererKind == wanted) return renderer;

    delete renderer;
    renderer = CreateRenderer(wanted);
    if (renderer) renderer->fitToImage = fitToImage;
    // Recorded also after a failure: the null renderer makes the next call try again.
    rendererKind = wanted;
    return renderer;
}

WindowRenderer* TalvoWindow::CreateRenderer(int32_t kind)
{
    switch (kind) {
    case kLayeredRenderer:
        return new (std::nothrow) LayeredRenderer(&api, window, timerId);
    default:
        return new (std::nothrow) EmulatedRenderer(window, timerId);
    }
}

void TalvoWindow::HandleMessage(bool* handled, LRESULT* result, UINT message, WPARAM wParam,
                                LPARAM lParam)
{
    *handled = renderer ? renderer->HandleMessage(result, message, wParam, lParam) : false;
}

bool TalvoWindow::SetImage(LayeredImage* image, bool perPixelAlpha, COLORREF colourKey,
                           bool useColourKey, BYTE alpha)
{
    WindowRenderer* current = EnsureRenderer();
    if (!current) return false;
    return current->SetImage(image, perPixelAlpha, colourKey, useColourKey, alpha);
}

}  // namespace orvane
