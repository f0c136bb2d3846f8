// ClientWindow: a top-level popup window owned by the calling thread, whose
// window procedure offers every message to a hook first and handles the rest
// with DefWindowProcA, as an application that lends its window to the library.
#pragma once

#include <windows.h>

#include <functional>
#include <ostream>
#include <vector>

#include "tests/support/win_test_support.h"

namespace orvane_test {

class ClientWindow {
public:
    // Answers true when it handled the message and wrote *result.
    using Hook = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;

    struct Received {
        UINT message;
        bool handled;   // the hook handled it
        LRESULT result; // what the window procedure returned
    };

    // WS_POPUP | WS_VISIBLE at `rect` (screen coordinates), with `exStyle`.
    explicit ClientWindow(const RECT& rect, DWORD exStyle = 0);
    ~ClientWindow();
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    void SetHook(Hook hook) { hook_ = std::move(hook); }

    // Every message the window procedure saw since the last Clear, in order.
    const std::vector<Received>& received() const { return received_; }
    void ClearReceived() { received_.clear(); }
    // The last entry for `message`, or null.
    const Received* LastReceived(UINT message) const;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    Hook hook_;
    std::vector<Received> received_;
};

}  // namespace orvane_test

// RECT compared and printed by value in test expectations.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
