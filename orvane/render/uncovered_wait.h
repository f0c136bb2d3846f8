// SPDX-License-Identifier: MIT
// Waiting, bounded, until the windows under a part of the screen that a window
// has just stopped covering have painted it again. Under some window systems
// the windows beneath give back what was uncovered only once their thread has
// taken in the system's events, the calling thread's own windows included;
// until then the screen still shows the departed window.
#pragma once

#include <cstddef>

#include "orvane/image/layered_image.h"
#include "orvane/image/rect.h"
#include "orvane/shape/window_stack.h"

namespace orvane {

constexpr unsigned kUncoverWaitLimitMs = 250;

// What a window showed over the area of a wait: `picture` from its pixel
// (left, top) on, where the screen showed it: within `shape` (`shapeCount`
// rectangles in the picture's coordinates; none: nowhere) when given, else
// everywhere. Beyond its region a window shows nothing of its picture.
struct Showing {
    const LayeredImage* picture;
    int left, top;
    const Rect* shape = nullptr;
    size_t shapeCount = 0;
};

// The looks at the screen of one wait; the images are kept from one wait to
// the next, since a new image costs a first touch of every page.
class UncoveredWait {
public:
    enum Outcome {
        kUncovered,  // steady, and no longer what the window showed
        kAsHeld,     // no longer what the window showed, and what the caller holds
        kUnchanged,  // steady for kSteadyMs, still what the window showed
        kTimedOut,   // kUncoverWaitLimitMs passed, or the screen cannot be read
    };

    // Looks at the screen over `area` until it is steady from one look to
    // the next and no longer shows everywhere what the window showed there
    // (`shown`). With
    // `endUnchanged`, a screen that stays what the window showed for
    // kSteadyMs ends the wait too. `held`, when given, is what the caller
    // already holds of the screen behind the window (from its pixel
    // (heldLeft, heldTop) on): a look that shows exactly that, and not the
    // window's picture, ends the wait at once (kAsHeld), since every pixel
    // there shows either what lies behind or a picture pixel of the same
    // colour.
    // Between looks the windows there carry out their pending painting, and
    // the calling thread takes in the system's events without dispatching
    // any message. After kUncovered and kAsHeld the last look (lastLook())
    // is the screen over `area`. `stack`, when given, is a snapshot of the
    // windows there taken by the caller before the window went, for the
    // first look; the wait takes its own otherwise, and for every later look.
    Outcome Wait(const Rect& area, const Showing& shown, bool endUnchanged, const LayeredImage* held = nullptr,
                 int heldLeft = 0, int heldTop = 0, WindowStack* stack = nullptr);

    // Looks at the screen over `area` until it shows, over `client` (a part
    // of `area`, in its coordinates), what `own` holds: the pixels the
    // window itself holds over `area`. A window shown a moment ago may not
    // be on the screen yet: a window manager maps it in its own time, and
    // the system hands a window's drawing to the screen only once its
    // thread waits. False when kOnScreenLimitMs pass first (another window
    // over it, a screen that shows the window otherwise than it holds
    // itself) or the screen cannot be read. The last look (lastLook()) is
    // the screen over `area` either way.
    bool ShowsWindow(const Rect& area, const Rect& client, const LayeredImage& own);

    // Whether the last look holds the colours of `picture` (from its pixel
    // (0, 0) on) over all of its size.
    bool SameAsLastLook(const LayeredImage& picture) const;

    // Whether the screen over `area` shows `picture` (from its pixel (0, 0)
    // on), at one look.
    bool Shows(const Rect& area, const LayeredImage& picture);

    static constexpr unsigned kSteadyMs = 24;
    static constexpr unsigned kOnScreenLimitMs = 100;

    // The last look, handed over: the caller may swap it for an image of
    // its own, which the next wait reuses.
    LayeredImage& lastLook() { return now_; }

private:
    LayeredImage now_, before_;
};

}  // namespace orvane
