// SPDX-License-Identifier: MIT
#include "tests/support/refresh_wait.h"

#include "tests/support/screen.h"
#include "tests/support/test_window.h"

namespace orvane_test {

RefreshWait::RefreshWait(HWND window, std::function<uint32_t(int x, int y)> behind)
    : window_(window), behind_(std::move(behind)), shownAt_(WindowRect(window))
{
}

void RefreshWait::After(UINT message, LPARAM lParam)
{
    if (message != WM_WINDOWPOSCHANGED) return;
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    // Any other position updates the remembered place. The off-screen one must not, or the wait
    // would watch (-9999, -9999) instead of the area the window has just uncovered.
    if (pos->x != -9999 || pos->y != -9999) {
        shownAt_ = WindowRect(window_);
    } else if (enabled && IsWindowVisible(window_)) {
        WaitUntilScreenShows(shownAt_, behind_);
    }
}

}  // namespace orvane_test
