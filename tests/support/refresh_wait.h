// SPDX-License-Identifier: MIT
// RefreshWait: the emulated renderer's refresh moves its window away, to
// (-9999, -9999) at no size, and back at once, relying on a window system
// that has repainted what the window uncovered by the time the first move
// returns. Wine repaints it a moment later, so a test that reads the screen
// waits in between: its window's hook hands every message to After, after
// the library, and while the window is away (and visible) After waits until
// the window's last place on the screen shows `behind` again.
//
//   RefreshWait refreshWait{window.hwnd(), [](int x, int y) { return PatternPixel(x, y, 0); }};
//   window.SetHook([&](UINT m, WPARAM w, LPARAM l, LRESULT* r) {
//       const bool handled = UpdateTalvoWindow(controller, m, w, l, r) != 0;
//       refreshWait.After(m, l);
//       return handled;
//   });
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

namespace orvane_test {

class RefreshWait {
public:
    // `behind`: what the screen shows at (x, y) without the window.
    RefreshWait(HWND window, std::function<uint32_t(int x, int y)> behind);

    void After(UINT message, LPARAM lParam);

    bool enabled = true;  // false: no waiting, for a stretch that reads no screen

private:
    HWND window_;
    std::function<uint32_t(int x, int y)> behind_;
    RECT shownAt_;  // the window's last place on the screen
};

}  // namespace orvane_test
