// SPDX-License-Identifier: MIT
// Whether the screen shows a per-pixel-alpha layered window translucent.
// Windows composes layered windows itself, with or without desktop
// composition, so there the answer is always yes. Under Wine the X server
// shows them composed only while a compositing manager runs; without one a
// layered window's pixels show opaque in their premultiplied colour. Wine
// offers no way to ask about the compositing manager, so the screen is asked:
// once per process, two 4x4 layered windows in the primary monitor's
// bottom-right corner, half-transparent pixels over opaque white ones,
// read back with GetPixel, shown for as long as the screen takes to show
// them (about a millisecond without a compositor).
#pragma once

#include "orvane/render/layered_api.h"

namespace orvane {

// Whether the process runs under Wine: its ntdll exports wine_get_version.
bool RunsUnderWine();

// True on Windows; under Wine, what the screen showed at the first call (true
// when the screen showed neither answer in time). Needs `api` available.
bool LayeredAlphaShowsTranslucent(const LayeredApi& api);

}  // namespace orvane
