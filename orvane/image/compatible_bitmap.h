// SPDX-License-Identifier: MIT
// CompatibleBitmap: a memory bitmap selected into a device context of its own.
// The base of LayeredImage.
#pragma once

#include <windows.h>

namespace orvane {

class CompatibleBitmap {
public:
    CompatibleBitmap() = default;
    CompatibleBitmap(const CompatibleBitmap&) = delete;
    CompatibleBitmap& operator=(const CompatibleBitmap&) = delete;

    // Releases bitmap and DC if still held.
    virtual ~CompatibleBitmap();

    // A bitmap compatible with `reference`; releases the old one first.
    // Negative sizes become 0. When the system refuses the DC or the bitmap,
    // nothing is held (no bitmap, no DC, size 0).
    virtual void Create(HDC reference, int width, int height);

    // Selects the old object back, deletes bitmap and DC. Nothing without a bitmap.
    virtual void Destroy();

    int width = 0;
    int height = 0;
    HDC dc = nullptr;                  // owned; null while there is no bitmap
    HGDIOBJ previousObject = nullptr;  // what selecting `bitmap` replaced in `dc`
    HBITMAP bitmap = nullptr;          // owned; non-null means dc and bitmap exist

protected:
    void ReleaseBitmap();
};

}  // namespace orvane
