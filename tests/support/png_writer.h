// SPDX-License-Identifier: MIT
// A minimal PNG writer for test artefacts: 8-bit RGB, stored (uncompressed)
// deflate blocks. Enough for screenshots a test saves beside itself.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane_test {

// Writes `pixels` (0x00RRGGBB, row by row, `width` x `height`) to `path`,
// each pixel as a `scale` x `scale` block. False when the file cannot be written.
bool WritePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels, int scale = 1);

}  // namespace orvane_test
