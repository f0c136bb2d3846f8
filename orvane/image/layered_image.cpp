// SPDX-License-Identifier: MIT
#include "orvane/image/layered_image.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace orvane {
namespace {

constexpr size_t kInfoBytes = 60;  // BITMAPINFOHEADER + three DWORD masks

struct Masks {
    uint32_t red, green, blue;
};

void WriteInfo(BITMAPINFO* info, int bitsPerPixel, int width, int height, int stride)
{
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_BITFIELDS;
    header.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(height);

    const Masks masks = bitsPerPixel == 16 ? Masks{0xF800, 0x07E0, 0x001F}
                                           : Masks{0x00FF0000, 0x0000FF00, 0x000000FF};
    uint8_t* maskBytes = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
    std::memcpy(maskBytes + 0, &masks.red, 4);
    std::memcpy(maskBytes + 4, &masks.green, 4);
    std::memcpy(maskBytes + 8, &masks.blue, 4);
}

}  // namespace

LayeredImage::~LayeredImage()
{
    ReleasePicture();
}

void LayeredImage::Create(HDC reference, int newWidth, int newHeight)
{
    const int depth = GetDeviceCaps(reference, BITSPIXEL) == 16 ? 16 : 32;
    Create(reference, depth, newWidth, newHeight);
}

void LayeredImage::Create(HDC reference, int newBitsPerPixel, int newWidth, int newHeight)
{
    Destroy();
    // Never half made: whatever was obtained goes back.
    if (!Allocate(reference, newBitsPerPixel, newWidth, newHeight)) Destroy();
}

bool LayeredImage::Allocate(HDC reference, int newBitsPerPixel, int newWidth, int newHeight)
{
    width = newWidth < 0 ? 0 : newWidth;
    height = newHeight < 0 ? 0 : newHeight;
    bitsPerPixel = newBitsPerPixel == 16 ? 16 : 32;

    // 16-bit rows are padded to an even pixel count: every stride is a
    // multiple of 4, the DIB row alignment.
    const int64_t rowBytes = bitsPerPixel == 16 ? (int64_t{width} + (width & 1)) * 2
                                                : int64_t{width} * 4;
    const int64_t pictureBytes = rowBytes * height;
    if (rowBytes > INT32_MAX || pictureBytes > INT32_MAX) return false;
    // The row table has the picture's limit too: on 64 bits a width of 0 would
    // otherwise let a height near INT32_MAX make a 16 GB table of empty rows.
    if (int64_t{height} * int64_t{sizeof(uint8_t*)} > INT32_MAX) return false;
    stride = static_cast<int>(rowBytes);

    info = static_cast<BITMAPINFO*>(std::calloc(1, kInfoBytes));
    if (!info) return false;
    WriteInfo(info, bitsPerPixel, width, height, stride);

    void* sectionBits = nullptr;
    const HBITMAP section = CreateDIBSection(reference, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
    if (section) {
        // A section without a DC to draw in would be half an image.
        const HDC memory = CreateCompatibleDC(reference);
        if (!memory) {
            DeleteObject(section);
            return false;
        }
        bitmap = section;
        bits = static_cast<uint8_t*>(sectionBits);
        dc = memory;
        previousObject = SelectObject(dc, bitmap);
    } else {
        // malloc(0) may answer null; one byte keeps "no memory" unambiguous.
        bits = static_cast<uint8_t*>(std::malloc(pictureBytes ? static_cast<size_t>(pictureBytes) : 1));
        if (!bits) return false;
    }

    scanLines = static_cast<uint8_t**>(std::malloc(height ? height * sizeof(uint8_t*) : 1));
    if (!scanLines) return false;
    for (int row = 0; row < height; ++row) scanLines[row] = bits + static_cast<size_t>(row) * stride;
    return true;
}

void LayeredImage::Destroy()
{
    ReleasePicture();
    // A heap image has no bitmap whose release would clear its size.
    width = 0;
    height = 0;
    stride = 0;
}

void LayeredImage::ReleasePicture()
{
    std::free(info);
    info = nullptr;
    std::free(scanLines);
    scanLines = nullptr;
    if (!bitmap) std::free(bits);  // the heap buffer; DIB memory goes with the bitmap
    bits = nullptr;
    bitsPerPixel = 0;
    ReleaseBitmap();
}

void LayeredImage::Swap(LayeredImage& other)
{
    std::swap(width, other.width);
    std::swap(height, other.height);
    std::swap(dc, other.dc);
    std::swap(previousObject, other.previousObject);
    std::swap(bitmap, other.bitmap);
    std::swap(bitsPerPixel, other.bitsPerPixel);
    std::swap(info, other.info);
    std::swap(bits, other.bits);
    std::swap(stride, other.stride);
    std::swap(scanLines, other.scanLines);
}

bool MakePixelView(PixelView* out, const LayeredImage* image)
{
    PixelFormat format;
    if (image->bitsPerPixel == 16) {
        format = Rgb565;
    } else if (image->bitsPerPixel == 32) {
        format = Rgb32;
    } else {
        return false;
    }
    *out = PixelView{image->width, image->height, image->stride, image->bits, format};
    return true;
}

}  // namespace orvane
