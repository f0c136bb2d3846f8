// SPDX-License-Identifier: MIT
// Pictures for the decoding tests, made here: encoded by the system's own
// imaging component from pixels the test chooses, or put together byte by
// byte where a test needs a file no encoder writes (a header that lies, an
// icon). Nothing is read from elsewhere.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace image_test {

using Bytes = std::vector<uint8_t>;

enum class Container { Png, Bmp, Gif, Jpeg, Tiff };

// `pixels` (0xAARRGGBB, straight alpha, width x height, row by row) encoded
// as `container`: PNG and TIFF with alpha, BMP and JPEG as 24-bit colour,
// GIF with a palette of the distinct colours (at most 256, alpha ignored).
// Empty when the system cannot encode it.
Bytes Encode(Container container, int width, int height, const std::vector<uint32_t>& pixels);

// The same with one frame for each entry of `frames` (GIF and TIFF hold several).
Bytes EncodeFrames(Container container, int width, int height, const std::vector<std::vector<uint32_t>>& frames);

// What a careful caller of the imaging component does with `bytes`, by
// itself: decoder from a memory stream, first frame, converter to 32bpp
// BGRA, pixels copied out, every object released. True when it decoded.
// The tests compare what orvane.dll leaves behind with what this leaves.
bool DecodeDirectly(const Bytes& bytes);

// A PNG of one IHDR (8-bit RGBA, the given size), one IDAT of `idat` and an
// IEND, every chunk with its CRC.
Bytes PngWithHeader(uint32_t width, uint32_t height, const Bytes& idat);

// A BMP file header and 32-bit BITMAPINFOHEADER claiming width x height
// (top-down), followed by `pixelBytes` zero bytes of pixels.
Bytes BmpWithHeader(int32_t width, int32_t height, size_t pixelBytes);

// An icon file holding one 32-bit image with straight alpha (and its AND mask).
Bytes Icon(int width, int height, const std::vector<uint32_t>& pixels);

// Writes `bytes` to `path`; false when it cannot.
bool WriteFileBytes(const std::wstring& path, const Bytes& bytes);

// A new empty folder for the test's files, under the system's temporary folder.
std::wstring MakeScratchFolder();

// Deletes the folder and every file in it (not subfolders' contents).
void RemoveScratchFolder(const std::wstring& folder);

}  // namespace image_test
