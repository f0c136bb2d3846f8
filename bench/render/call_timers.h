// SPDX-License-Identifier: MIT
// Where a render step spends its time: while a CallTimers lives, this
// program's imports of the USER32 and GDI32 functions a renderer calls are
// routed through timers that add up each function's own time (its time minus
// that of the timed calls made inside it, such as the position messages a
// MoveWindow sends back to the window). The library is linked into the
// program, so its calls go through these imports too. What no import accounts
// for is the program's own code; the renderer's own code run inside the
// window's messages (blend loops, region scan) is timed through TimedForward.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "orvane/render/window_renderer.h"
#include "tests/support/import_hook.h"
#include "tests/support/test_window.h"

namespace orvane_bench {

class CallTimers {
public:
    CallTimers();   // patches every import it finds
    ~CallTimers();  // restores them
    CallTimers(const CallTimers&) = delete;
    CallTimers& operator=(const CallTimers&) = delete;

    // A window hook that hands the message to `renderer` and times the
    // renderer's own code apart.
    static orvane_test::TestWindow::Hook TimedForward(orvane::WindowRenderer* renderer);

    // Forgets what was counted so far.
    void Reset();
    // Prints the functions that took time since Reset, largest first, in
    // milliseconds per `steps`, beside `totalMs` per step.
    void Print(int steps, double totalMs) const;

private:
    std::vector<std::unique_ptr<orvane_test::ImportSlot>> patches_;
};

}  // namespace orvane_bench
