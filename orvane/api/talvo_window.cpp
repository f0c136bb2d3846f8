#include "orvane/api/talvo_window.h"

#include <new>

#include "orvane/render/emulated_renderer.h"
#include "orvane/render/layered_renderer.h"

namespace orvane {

TalvoWindow::TalvoWindow() = default;

TalvoWindow::~TalvoWindow()
{
    // `api` is a member, so it is released only after this: the layered
    // renderer may call through it until it is gone. Messages its undoing
    // sends find no renderer.
    WindowRenderer* ending = renderer;
    renderer = nullptr;
    delete ending;
}

void TalvoWindow::Close()
{
    if (depth_ == 0) {
        delete this;
        return;
    }
    closeRequested_ = true;
}

TalvoWindow::Call::Call(TalvoWindow* controller) : controller_(controller)
{
    ++controller_->depth_;
}

TalvoWindow::Call::~Call()
{
    if (--controller_->depth_ == 0 && controller_->closeRequested_) delete controller_;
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

    // Null while one renderer goes and the next is made: the messages both
    // send reach neither.
    WindowRenderer* previous = renderer;
    renderer = nullptr;
    delete previous;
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
    // An image without pixels would shrink the window to nothing.
    if (!image || image->width == 0 || image->height == 0) return false;
    WindowRenderer* current = EnsureRenderer();
    if (!current) return false;
    return current->SetImage(image, perPixelAlpha, colourKey, useColourKey, alpha);
}

}  // namespace orvane
