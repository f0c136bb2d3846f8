// Waiting, bounded, until the windows under a part of the screen that a window
// has just left have painted it again. Under some window systems the windows
// beneath give back what was uncovered only once their thread has taken in
// the system's events, the calling thread's own windows included; until then
// the screen still shows the departed window.
#pragma once

#include "orvane/image/layered_image.h"
#include "orvane/image/rect.h"

namespace orvane {

// Copies the screen rectangle `area` into `into` (32 bits, made anew); `into`
// is left empty when `area` is empty or the copy cannot be made.
void CopyScreen(const Rect& area, LayeredImage& into);

// Returns once the screen over `area` no longer shows `shown` (its copy
// taken while the window still covered `area`) and is steady from one look
// to the next, or after kUncoverWaitLimitMs at most. Between looks the
// windows there carry out their pending painting, and the calling thread
// takes in the system's events without dispatching any message.
void WaitUntilUncovered(const Rect& area, const LayeredImage& shown);

constexpr unsigned kUncoverWaitLimitMs = 250;

}  // namespace orvane
