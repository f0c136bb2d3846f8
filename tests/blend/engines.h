// SPDX-License-Identifier: MIT
// The blend engines this processor can run, for tests that try each one.
#pragma once

#include <vector>

#include "orvane/blend/blend_engine.h"

namespace orvane_test {

using orvane::BlendEngine;
using orvane::BlendEngineAvailable;

inline std::vector<BlendEngine> AvailableEngines()
{
    std::vector<BlendEngine> engines;
    for (BlendEngine e : {BlendEngine::Plain, BlendEngine::Sse2, BlendEngine::Avx2}) {
        if (BlendEngineAvailable(e)) engines.push_back(e);
    }
    return engines;
}

}  // namespace orvane_test
