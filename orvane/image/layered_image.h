// SPDX-License-Identifier: MIT
// LayeredImage: the one image type. A top-down 32-bit (0xAARRGGBB) or 16-bit
// (5-6-5) DIB section selected into its own memory DC, with a row table and a
// BITMAPINFO block that describes it. When the system refuses the DIB section
// the pixels live in a plain heap buffer and there is no bitmap and no DC.
#pragma once

#include <windows.h>

#include <cstdint>

#include "orvane/image/compatible_bitmap.h"
#include "orvane/image/pixel_view.h"

namespace orvane {

class LayeredImage : public CompatibleBitmap {
public:
    LayeredImage() = default;
    ~LayeredImage() override;

    // An image of the depth of `reference` (16 bits if it has 16, else 32).
    void Create(HDC reference, int width, int height) override;

    // An image of 16 bits when asked for 16, else 32. Releases the old
    // picture first. Negative sizes become 0. A size whose rows or whole
    // picture do not fit in 32 signed bits, memory that cannot be had, or a
    // memory DC the system refuses for the DIB section, leaves the image
    // empty with width and height 0.
    void Create(HDC reference, int bitsPerPixel, int width, int height);

    // Releases everything; the image is empty again.
    void Destroy() override;

    // Exchanges the whole contents with `other`; no GDI call, no copy.
    void Swap(LayeredImage& other);

    int bitsPerPixel = 0;           // 32 or 16; 0 while empty
    BITMAPINFO* info = nullptr;     // owned 60-byte block: header + three masks
    uint8_t* bits = nullptr;        // top row; DIB memory, or owned heap buffer
    int stride = 0;                 // bytes from one row to the next
    uint8_t** scanLines = nullptr;  // owned table of `height` row addresses

private:
    void ReleasePicture();
    bool Allocate(HDC reference, int bitsPerPixel, int width, int height);
};

// A view of a created image: Rgb32 for 32 bits, Rgb565 for 16 bits.
// False, `*out` untouched, for an empty image.
bool MakePixelView(PixelView* out, const LayeredImage* image);

}  // namespace orvane
