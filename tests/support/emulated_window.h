// A test's own top-level window, as an application has it: its window
// procedure first offers every message to a hook (the library's, or a
// renderer's), returns the hook's result when handled, else goes on to
// DefWindowProc. Every message is recorded after the hook has seen it, so a
// test sees the position flags the hook changed.
#pragma once

#include <windows.h>

#include <vector>

namespace orvane_test {

struct RecordedMessage {
    UINT message;
    WPARAM wParam;
    WINDOWPOS pos;  // WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED only
    bool handled;
};

class HookedWindow {
public:
    using Hook = bool (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // A popup over `rect` (screen), created hidden, with `style` added.
    explicit HookedWindow(const RECT& rect, DWORD style = 0, DWORD exStyle = 0);
    ~HookedWindow();
    HookedWindow(const HookedWindow&) = delete;
    HookedWindow& operator=(const HookedWindow&) = delete;

    void SetHook(Hook hook, void* context);
    HWND hwnd() const { return window_; }

    // Shows the window on top, and makes it the foreground window.
    void Show();

    // Messages of this kind recorded so far (with wParam `wParam` when given).
    int Count(UINT message) const;
    int Count(UINT message, WPARAM wParam) const;

    std::vector<RecordedMessage> messages;

private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    Hook hook_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace orvane_test
