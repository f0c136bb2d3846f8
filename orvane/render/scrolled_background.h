// SPDX-License-Identifier: MIT
// A background that scrolls instead of being copied: during a drag the
// capture keeps its image, and a move by (dx, dy) only moves where the
// window's first pixel lies in it. Window pixel (x, y) is image pixel
// ((x + origin.x) mod width, (y + origin.y) mod height); the strips a move
// uncovers go where the pixels that left the window were.
#pragma once

#include <cstdint>

#include "orvane/image/pixel_view.h"
#include "orvane/image/rect.h"

namespace orvane {

// A piece of a window rectangle and where its top-left pixel lies in the
// scrolled image.
struct ScrolledPiece {
    Rect window;
    int32_t imageX;
    int32_t imageY;
};

// Splits `part` (window coordinates, within 0..width x 0..height) into the
// pieces that lie in one run in the image (at most four); returns how many.
inline int ScrolledPieces(const Rect& part, const PixelPoint& origin, int32_t width, int32_t height,
                          ScrolledPiece pieces[4])
{
    // The window columns below `splitX` lie at x + origin.x, the others at
    // x + origin.x - width; rows likewise.
    const int32_t splitX = width - origin.x, splitY = height - origin.y;
    const int32_t xs[3] = {part.left, part.left > splitX ? part.left : splitX < part.right ? splitX : part.right,
                           part.right};
    const int32_t ys[3] = {part.top, part.top > splitY ? part.top : splitY < part.bottom ? splitY : part.bottom,
                           part.bottom};
    int count = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const Rect piece = {xs[i], ys[j], xs[i + 1], ys[j + 1]};
            if (piece.left >= piece.right || piece.top >= piece.bottom) continue;
            pieces[count++] = ScrolledPiece{piece, piece.left + origin.x - (piece.left >= splitX ? width : 0),
                                            piece.top + origin.y - (piece.top >= splitY ? height : 0)};
        }
    return count;
}

// (value mod size), in 0..size - 1, for any sign of value.
inline int32_t WrapInto(int64_t value, int32_t size)
{
    const int64_t r = value % size;
    return static_cast<int32_t>(r < 0 ? r + size : r);
}

}  // namespace orvane
