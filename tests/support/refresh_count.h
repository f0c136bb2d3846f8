// SPDX-License-Identifier: MIT
// RefreshCount: the emulated renderer's whole new copies of what lies behind
// its window, counted through one module's SetWindowRgn import: each hides
// the window's picture with an empty window region while the copy is taken.
//
//   RefreshCount refreshes(OrvaneDll());     or ThisProgram() for the linked-in library
//   ... refreshes.count                      whole new copies of a shown window so far
//
// One at a time; the calls go on to the system unchanged.
#pragma once

#include <windows.h>

#include "tests/support/import_hook.h"

namespace orvane_test {

class RefreshCount : public ActiveSeam<RefreshCount> {
public:
    explicit RefreshCount(HMODULE module) : hook_(module, "USER32.dll", "SetWindowRgn", &Record) {}

    bool applied() const { return hook_.applied(); }

    int count = 0;

private:
    static int WINAPI Record(HWND window, HRGN region, BOOL redraw)
    {
        RefreshCount& seam = active();
        RECT box;
        if (region && GetRgnBox(region, &box) == NULLREGION) ++seam.count;
        return seam.hook_.original()(window, region, redraw);
    }

    ImportHook<decltype(SetWindowRgn)> hook_;
};

}  // namespace orvane_test
