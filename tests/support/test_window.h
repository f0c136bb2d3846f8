// SPDX-License-Identifier: MIT
// TestWindow: a top-level window of the calling thread, owned as an
// application owns its window. Its window procedure offers every message to
// the hook first (the library's UpdateTalvoWindow, or a renderer's
// HandleMessage), returns the hook's result when it handled the message, else
// goes on to DefWindowProcA. Every call is recorded.
//
//   TestWindow window(RECT{10, 20, 210, 70});            a shown popup
//   TestWindow hidden(rect, WS_POPUP);                   created hidden
//   TestWindow framed(rect, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
//   TestWindow ownDc(rect, WS_POPUP, 0, CS_OWNDC);       a class style of its own
//   window.SetHook([&](UINT m, WPARAM w, LPARAM l, LRESULT* r) { return ...; });
//   window.Show();                                       on top, foreground
//   window.Count(WM_PAINT), window.Last(WM_PAINT)->handled, window.messages()
//
// Destroyed with the object; the hook is dropped first, so that nothing the
// hook refers to is reached while the window goes.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace orvane_test {

// One call of a test window's procedure, recorded once the hook has seen it
// (so in the order the calls began); `result` is filled in when it returns.
struct ReceivedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    WINDOWPOS pos;   // WM_WINDOWPOSCHANGING / WM_WINDOWPOSCHANGED only: as the hook left it
    bool handled;    // the hook handled it
    LRESULT result;  // what the window procedure returned
};

class TestWindow {
public:
    // Answers true when it handled the message and wrote *result.
    using Hook = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;

    // The window rectangle `rect` in screen coordinates. One window class
    // for each `classStyle` (CS_OWNDC, ...), each with a black background brush.
    explicit TestWindow(const RECT& rect, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0,
                        UINT classStyle = 0);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND hwnd() const { return window_; }
    void SetHook(Hook hook) { hook_ = std::move(hook); }

    // Shows the window on top and makes it the foreground window.
    void Show();

    const std::vector<ReceivedMessage>& messages() const { return messages_; }
    void ClearMessages();
    // Room for this many records, so that recording allocates nothing until
    // they are used up (ClearMessages keeps the room): for heap measurements.
    void ReserveMessages(size_t count) { messages_.reserve(count); }
    // Calls with this message (and this wParam) since the last ClearMessages.
    int Count(UINT message) const;
    int Count(UINT message, WPARAM wParam) const;
    // The last call with this message, or null.
    const ReceivedMessage* Last(UINT message) const;

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    Hook hook_;
    std::vector<ReceivedMessage> messages_;
    unsigned clears_ = 0;  // a call that began before a clear has no entry to complete
};

// The window's outer rectangle (GetWindowRect), screen coordinates.
RECT WindowRect(HWND window);

// Whether the window has a region of its own (GetWindowRgn).
bool HasWindowRegion(HWND window);

// Whether the message moves the window to (-9999, -9999) at size 0: the
// emulated renderer steps the window off the screen for a whole new copy
// of what lies behind it. OffScreenMoves counts them since ClearMessages.
bool IsOffScreenMove(const ReceivedMessage& m);
int OffScreenMoves(const TestWindow& window);

}  // namespace orvane_test
