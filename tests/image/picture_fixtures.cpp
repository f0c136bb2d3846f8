// SPDX-License-Identifier: MIT
#include "picture_fixtures.h"

#include <initguid.h>

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

namespace image_test {
namespace {

// Builds picture files in memory for the tests, stores them in scratch folders and checks whether
// the system can decode them. EncodeFrames sends each frame through WriteFrame to a WIC encoder
// and copies the finished stream, while DecodeDirectly takes bytes the other way. PngWithHeader
// and BmpWithHeader write their bytes by hand, with sizes and pixel data given separately, so the
// two may disagree. Ref releases a COM interface at the end of its scope; the COM functions
// therefore hold their Refs in an inner block that ends before CoUninitialize.
template <typename Interface>
struct Ref {
    // Filled by passing &p as an out-parameter, which releases nothing held before, so a Ref is
    // filled once. Copying a Ref would release the interface twice, so callees are given the raw
    // pointer.
    Interface* p = nullptr;
    ~Ref()
    {
        if (p) p->Release();
    }
    Interface* operator->() const { return p; }
};

const GUID& ContainerGuid(Container container)
{
    switch (container) {
    case Container::Png: return GUID_ContainerFormatPng;
    case Container::Bmp: return GUID_ContainerFormatBmp;
    case Container::Gif: return GUID_ContainerFormatGif;
    case Container::Jpeg: return GUID_ContainerFormatJpeg;
    case Container::Tiff: return GUID_ContainerFormatTiff;
    }
    // A value matched by no case falls back to PNG.
    return GUID_ContainerFormatPng;
}

// The frame's pixels in `format`: BGRA words, BGR triplets or palette indices.
bool WriteFrame(IWICImagingFactory* factory, IWICBitmapFrameEncode* frame, Container container, int width,
                int height, const std::vector<uint32_t>& pixels)
{
    // PNG and TIFF keep the alpha byte; GIF gets palette indices, and the rest get 24-bit colour
    // without alpha.
    const bool withAlpha = container == Container::Png || container == Container::Tiff;
    const bool indexed = container == Container::Gif;
    WICPixelFormatGUID format = withAlpha ? GUID_WICPixelFormat32bppBGRA
                                : indexed ? GUID_WICPixelFormat8bppIndexed
                                          : GUID_WICPixelFormat24bppBGR;
    // SetPixelFormat may replace the format with the nearest one the encoder supports. The data
    // below is laid out for the format asked for, so a substitute counts as failure.
    const WICPixelFormatGUID wanted = format;
    if (FAILED(frame->SetSize(width, height)) || FAILED(frame->SetPixelFormat(&format)) ||
        !IsEqualGUID(format, wanted))
        return false;

    Bytes data;
    UINT stride = 0;
    if (withAlpha) {
        stride = 4 * width;
        data.resize(pixels.size() * 4);
        // A 0xAARRGGBB word lies in little-endian memory as B, G, R, A, which is the BGRA layout,
        // so the words are copied unchanged.
        std::memcpy(data.data(), pixels.data(), data.size());
    } else if (indexed) {
        std::vector<WICColor> colours;
        // Collects the distinct colours in order of first appearance. Alpha is forced to 255, so
        // pixels that differ only in alpha share an entry.
        for (uint32_t p : pixels) {
            if (std::find(colours.begin(), colours.end(), p | 0xFF000000u) == colours.end())
                colours.push_back(p | 0xFF000000u);
        }
        // An 8-bit index reaches 256 entries; a picture with more colours is refused, not
        // approximated.
        if (colours.size() > 256) return false;
        Ref<IWICPalette> palette;
        if (FAILED(factory->CreatePalette(&palette.p)) ||
            FAILED(palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size()))) ||
            FAILED(frame->SetPalette(palette.p)))
            return false;
        stride = width;
        // Every colour was entered by the first pass, so the search succeeds; red, blue, red
        // becomes 0, 1, 0.
        for (uint32_t p : pixels)
            data.push_back(static_cast<uint8_t>(std::find(colours.begin(), colours.end(), p | 0xFF000000u) -
                                                colours.begin()));
    } else {
        // Rounds a row up to 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives 16. The
        // padding stays zero from the assign below.
        stride = (3 * width + 3) & ~3;
        data.assign(static_cast<size_t>(stride) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t p = pixels[y * width + x];
                uint8_t* at = &data[y * stride + 3 * x];
                at[0] = p & 0xFF;
                at[1] = (p >> 8) & 0xFF;
                at[2] = (p >> 16) & 0xFF;
            }
        }
    }
    return SUCCEEDED(frame->WritePixels(height, stride, static_cast<UINT>(data.size()), data.data()));
}

void AppendBigEndian(Bytes* out, uint32_t value)
{
    for (int shift : {24, 16, 8, 0}) out->push_back(static_cast<uint8_t>(value >> shift));
}

// The bitwise CRC-32 that PNG uses, with the reflected polynomial, an all-ones start and a final
// inversion. Empty input gives 0.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// The length counts the data alone, while the CRC covers type and data; start is therefore taken
// after the length is written. An empty chunk still has a CRC, over its 4 type bytes.
void AppendChunk(Bytes* out, const char* type, const Bytes& data)
{
    AppendBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    AppendBigEndian(out, Crc32(out->data() + start, out->size() - start));
}

// Low byte first: 54 in 4 bytes is 36 00 00 00 in hex. At most 4 bytes may be asked for, since a
// 32-bit value cannot be shifted by 32 or more.
void AppendLittle(Bytes* out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

// All frames share one size, and a failure at any step gives an empty result.
Bytes EncodeFrames(Container container, int width, int height, const std::vector<std::vector<uint32_t>>& frames)
{
    // The test's own thread may be in any apartment; a new one is ours.
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Bytes out;
    {
        Ref<IWICImagingFactory> factory;
        Ref<IStream> stream;
        Ref<IWICBitmapEncoder> encoder;
        // The chain stops at the first failure, so no call goes through an interface that was not
        // obtained. The stream frees its memory on its last release, which is why the bytes are
        // copied out inside this block.
        bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p))) &&
                  SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.p)) &&
                  SUCCEEDED(factory->CreateEncoder(ContainerGuid(container), nullptr, &encoder.p)) &&
                  SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache));
        // After a failure the loop still runs, but ok keeps its steps from being carried out.
        for (const std::vector<uint32_t>& pixels : frames) {
            Ref<IWICBitmapFrameEncode> frame;
            Ref<IPropertyBag2> options;
            ok = ok && SUCCEEDED(encoder->CreateNewFrame(&frame.p, &options.p)) &&
                 SUCCEEDED(frame->Initialize(options.p)) &&
                 WriteFrame(factory.p, frame.p, container, width, height, pixels) && SUCCEEDED(frame->Commit());
        }
        // The container is finished only after each frame has been committed, and its bytes are
        // read after that.
        ok = ok && SUCCEEDED(encoder->Commit());
        HGLOBAL memory = nullptr;
        STATSTG stat = {};
        if (ok && SUCCEEDED(GetHGlobalFromStream(stream.p, &memory)) &&
            SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
            const uint8_t* bytes = static_cast<const uint8_t*>(GlobalLock(memory));
            // The length comes from Stat because the global block can be larger than the stream
            // written into it.
            out.assign(bytes, bytes + stat.cbSize.QuadPart);
            GlobalUnlock(memory);
        }
    }
    // Also balances S_FALSE, the answer when the thread was already initialized. If it is in
    // another kind of apartment the call fails, and there is nothing to undo.
    if (SUCCEEDED(initialized)) CoUninitialize();
    return out;
}

Bytes Encode(Container container, int width, int height, const std::vector<uint32_t>& pixels)
{
    return EncodeFrames(container, width, height, {pixels});
}

// True when the first frame converts completely to 32-bit BGRA; the pixels themselves are thrown
// away.
bool DecodeDirectly(const Bytes& bytes)
{
    const HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool ok = false;
    {
        Ref<IWICImagingFactory> factory;
        Ref<IWICStream> stream;
        Ref<IWICBitmapDecoder> decoder;
        Ref<IWICBitmapFrameDecode> frame;
        Ref<IWICFormatConverter> converter;
        UINT width = 0, height = 0;
        // The stream reads the caller's buffer in place, so bytes must outlive it. The limit of
        // 4096 a side is checked before allocation and keeps the buffer to 64 MB, whatever size
        // the header claims.
        ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p))) &&
             SUCCEEDED(factory->CreateStream(&stream.p)) &&
             SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) &&
             SUCCEEDED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder.p)) &&
             SUCCEEDED(decoder->GetFrame(0, &frame.p)) && SUCCEEDED(frame->GetSize(&width, &height)) &&
             width > 0 && height > 0 && width <= 4096 && height <= 4096 &&
             SUCCEEDED(factory->CreateFormatConverter(&converter.p)) &&
             SUCCEEDED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr,
                                             0.0, WICBitmapPaletteTypeCustom));
        if (ok) {
            std::vector<uint8_t> pixels(size_t{width} * height * 4);
            // Copying the pixels is what forces the data to be decoded; the steps before it can
            // succeed on the headers alone.
            ok = SUCCEEDED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(pixels.size()), pixels.data()));
        }
    }
    if (SUCCEEDED(initialized)) CoUninitialize();
    return ok;
}

// The size goes into the header as given and idat is stored as it is, so it must already be a zlib
// stream if the picture is to decode. The chunk CRCs are correct whatever the contents.
Bytes PngWithHeader(uint32_t width, uint32_t height, const Bytes& idat)
{
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(&header, width);
    AppendBigEndian(&header, height);
    // These five bytes after two 4-byte sizes make the 13 bytes of an IHDR.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    AppendChunk(&png, "IHDR", header);
    AppendChunk(&png, "IDAT", idat);
    AppendChunk(&png, "IEND", {});
    return png;
}

// The height is stored negated, so a positive argument describes a top-down picture. pixelBytes
// zero bytes follow, however many the size would call for.
Bytes BmpWithHeader(int32_t width, int32_t height, size_t pixelBytes)
{
    Bytes bmp = {'B', 'M'};
    // 54 is a 14-byte file header plus a 40-byte info header; with 64 pixel bytes the file size is
    // 118.
    AppendLittle(&bmp, static_cast<uint32_t>(54 + pixelBytes), 4);
    AppendLittle(&bmp, 0, 4);
    AppendLittle(&bmp, 54, 4);  // offset of the pixels
    AppendLittle(&bmp, 40, 4);
    AppendLittle(&bmp, static_cast<uint32_t>(width), 4);
    AppendLittle(&bmp, static_cast<uint32_t>(-height), 4);
    AppendLittle(&bmp, 1, 2);
    AppendLittle(&bmp, 32, 2);
    for (int i = 0; i < 6; ++i) AppendLittle(&bmp, 0, 4);  // BI_RGB, sizes, resolution, palette
    bmp.insert(bmp.end(), pixelBytes, 0);
    return bmp;
}

Bytes Icon(int width, int height, const std::vector<uint32_t>& pixels)
{
    // The mask has one bit a pixel, padded to 32 bits a row: 33 pixels need 2 words, or 8 bytes.
    const uint32_t maskStride = ((width + 31) / 32) * 4;
    // For 16 x 16 this is 40 + 1024 + 64 = 1128 bytes.
    const uint32_t imageBytes = 40 + 4 * width * height + maskStride * height;
    Bytes icon;
    AppendLittle(&icon, 0, 2);  // reserved
    AppendLittle(&icon, 1, 2);  // icon
    AppendLittle(&icon, 1, 2);  // one image
    // The directory has one byte for each side; 256 is cut to 0, which the icon format reads as
    // 256.
    icon.push_back(static_cast<uint8_t>(width));
    icon.push_back(static_cast<uint8_t>(height));
    icon.push_back(0);          // no palette
    icon.push_back(0);
    AppendLittle(&icon, 1, 2);  // planes
    AppendLittle(&icon, 32, 2);
    AppendLittle(&icon, imageBytes, 4);
    // The 6-byte file header and one 16-byte directory entry come first.
    AppendLittle(&icon, 22, 4);  // offset of the image
    // BITMAPINFOHEADER; the height counts colour rows and mask rows.
    AppendLittle(&icon, 40, 4);
    AppendLittle(&icon, width, 4);
    AppendLittle(&icon, 2 * height, 4);
    AppendLittle(&icon, 1, 2);
    AppendLittle(&icon, 32, 2);
    for (int i = 0; i < 6; ++i) AppendLittle(&icon, 0, 4);
    for (int y = height - 1; y >= 0; --y) {  // bottom-up
        for (int x = 0; x < width; ++x) AppendLittle(&icon, pixels[y * width + x], 4);
    }
    icon.insert(icon.end(), maskStride * height, 0);  // all shown; alpha decides
    return icon;
}

bool WriteFileBytes(const std::wstring& path, const Bytes& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // Empty input skips the write and leaves written at 0, so an empty file is created and
    // reported as success.
    const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as failure.
    return ok && written == bytes.size();
}

std::wstring MakeScratchFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Counts up from the tick count until a folder is newly created, so an existing one is not
    // reused. Any error other than a name already taken ends the search with an empty string.
    for (unsigned n = GetTickCount();; ++n) {
        // GetTempPathW returns a path ending in a backslash, so none is added.
        std::wstring folder = std::wstring(temp) + L"orvane-images-" + std::to_wstring(n);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return L"";
    }
}

// Removes files and empty subfolders, one level deep. A subfolder with contents cannot be removed,
// and then the folder itself stays too; errors are not reported.
void RemoveScratchFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring path = folder + L"\\" + found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The search also returns the entries . and .. which must be passed over.
                if (found.cFileName[0] != L'.') RemoveDirectoryW(path.c_str());
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search handle is closed first, as an open one can keep the folder from being
        // removed.
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace image_test
