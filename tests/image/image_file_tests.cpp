// SPDX-License-Identifier: MIT
// Images opened from files and memory blocks, through orvane.dll: exact
// pixels for the lossless formats, bad input refused with the thread's last
// error set and nothing left behind, COM left as the thread had it, and a
// fixed-seed corruption run over a small PNG.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orvane/api/orvane.h"
#include "orvane/blend/premultiply.h"
#include "picture_fixtures.h"
#include "process_counts.h"
#include "tests/support/split_mix.h"

using image_test::Bytes;
using image_test::Container;

namespace {

constexpr int kSide = 16;

// Every alpha from 0 to 255 once, under colours that differ from pixel to pixel.
std::vector<uint32_t> StraightPixels()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const uint32_t a = y * kSide + x;
            pixels.push_back(a << 24 | (x * 17u) << 16 | (y * 13u + x) << 8 | ((x * y * 7u) & 0xFF));
        }
    }
    return pixels;
}

// The image's pixels, row by row; empty for a null image.
std::vector<uint32_t> PixelsOf(HTALVOBITMAP image)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < GetLayeredImageHeight(image); ++y) {
        const auto* row = static_cast<const uint32_t*>(GetLayeredImageScanLine(image, y));
        pixels.insert(pixels.end(), row, row + GetLayeredImageWidth(image));
    }
    return pixels;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

class ScratchFolder {
public:
    ScratchFolder() : path(image_test::MakeScratchFolder()) {}
    ~ScratchFolder() { image_test::RemoveScratchFolder(path); }
    std::wstring File(const wchar_t* name, const Bytes& bytes) const
    {
        const std::wstring file = path + L"\\" + name;
        return image_test::WriteFileBytes(file, bytes) ? file : L"";
    }
    const std::wstring path;
};

// The picture decoded from memory and from a file, each compared with `expected`
// channel by channel within `tolerance`.
void ExpectDecodes(const Bytes& encoded, const std::vector<uint32_t>& expected, int tolerance)
{
    ASSERT_FALSE(encoded.empty()) << "the system's encoder wrote nothing";
    ScratchFolder folder;
    const std::wstring file = folder.File(L"picture", encoded);
    ASSERT_FALSE(file.empty());
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from memory");
        HTALVOBITMAP image = fromFile ? OpenTalvoBitmapFromFile(file.c_str())
                                      : OpenTalvoBitmapFromMemory(encoded.data(), static_cast<DWORD>(encoded.size()));
        ASSERT_NE(nullptr, image) << "last error " << Hex(GetLastError());
        EXPECT_EQ(kSide, GetLayeredImageWidth(image));
        EXPECT_EQ(kSide, GetLayeredImageHeight(image));
        EXPECT_NE(nullptr, GetLayeredImageBitmapHandle(image));
        const std::vector<uint32_t> pixels = PixelsOf(image);
        ASSERT_EQ(expected.size(), pixels.size());
        int mismatches = 0;
        for (size_t i = 0; i < pixels.size() && mismatches < 5; ++i) {
            bool close = (pixels[i] >> 24) == (expected[i] >> 24);
            for (int shift : {0, 8, 16})
                close = close && std::abs(static_cast<int>((pixels[i] >> shift) & 0xFF) -
                                          static_cast<int>((expected[i] >> shift) & 0xFF)) <= tolerance;
            if (!close) {
                ++mismatches;
                ADD_FAILURE() << "pixel " << i << ": " << Hex(pixels[i]) << ", expected " << Hex(expected[i]);
            }
        }
        CloseTalvoBitmap(&image);
    }
}

std::vector<uint32_t> Premultiplied(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels) p = orvane::PremultiplyPixel(p);
    return pixels;
}

std::vector<uint32_t> Opaque(std::vector<uint32_t> pixels)
{
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

TEST(ImageFile, PngWithAlphaComesOutPremultipliedExactly)
{
    const std::vector<uint32_t> pixels = StraightPixels();
    ExpectDecodes(image_test::Encode(Container::Png, kSide, kSide, pixels), Premultiplied(pixels), 0);
}

TEST(ImageFile, TiffWithAlphaComesOutPremultipliedExactly)
{
    const std::vector<uint32_t> pixels = StraightPixels();
    ExpectDecodes(image_test::Encode(Container::Tiff, kSide, kSide, pixels), Premultiplied(pixels), 0);
}

TEST(ImageFile, IconWithAlphaComesOutPremultipliedExactly)
{
    const std::vector<uint32_t> pixels = StraightPixels();
    ExpectDecodes(image_test::Icon(kSide, kSide, pixels), Premultiplied(pixels), 0);
}

TEST(ImageFile, PicturesWithoutAlphaComeOutOpaque)
{
    const std::vector<uint32_t> pixels = StraightPixels();
    {
        SCOPED_TRACE("BMP, 24-bit");
        ExpectDecodes(image_test::Encode(Container::Bmp, kSide, kSide, pixels), Opaque(pixels), 0);
    }
    {
        SCOPED_TRACE("GIF, 256 colours");
        ExpectDecodes(image_test::Encode(Container::Gif, kSide, kSide, pixels), Opaque(pixels), 0);
    }
    {
        // Of several frames, the first.
        SCOPED_TRACE("GIF of two frames");
        std::vector<uint32_t> second = pixels;
        for (uint32_t& p : second) p ^= 0x00FFFFFF;
        ExpectDecodes(image_test::EncodeFrames(Container::Gif, kSide, kSide, {pixels, second}), Opaque(pixels), 0);
    }
    {
        // Lossy: a smooth picture, each channel near what was encoded.
        SCOPED_TRACE("JPEG");
        std::vector<uint32_t> smooth;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) smooth.push_back(0xFF000000u | (x * 8u + 40) << 16 | (y * 8u + 60) << 8 | 128u);
        ExpectDecodes(image_test::Encode(Container::Jpeg, kSide, kSide, smooth), smooth, 12);
    }
}

// The thread's COM state as seen from outside: whether it is initialised,
// and in which apartment.
enum class Apartment { None, Single, Multi };

DWORD ModeOf(Apartment apartment)
{
    return apartment == Apartment::Multi ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
}

// Whether the thread is in `apartment` with exactly one initialisation of
// its own outstanding (undone here), or uninitialised for None.
bool ThreadIsIn(Apartment apartment)
{
    if (apartment != Apartment::None) {
        // Still initialised in that mode: one more initialisation is S_FALSE.
        const HRESULT again = CoInitializeEx(nullptr, ModeOf(apartment));
        if (SUCCEEDED(again)) CoUninitialize();
        if (again != S_FALSE) return false;
        CoUninitialize();
    }
    // Now uninitialised, if nothing else was left: the other mode is accepted.
    const HRESULT other = CoInitializeEx(
        nullptr, apartment == Apartment::Multi ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED);
    if (SUCCEEDED(other)) CoUninitialize();
    return other == S_OK;
}

TEST(ImageFile, ComIsLeftAsTheThreadHadIt)
{
    const Bytes png = image_test::Encode(Container::Png, kSide, kSide, StraightPixels());
    const Bytes junk(64, 'x');
    ASSERT_FALSE(png.empty());
    for (Apartment apartment : {Apartment::None, Apartment::Single, Apartment::Multi}) {
        for (const Bytes* picture : {&png, &junk}) {
            SCOPED_TRACE(static_cast<int>(apartment));
            bool decoded = false, left = false;
            HRESULT setup = S_OK;
            std::thread thread([&] {
                if (apartment != Apartment::None) setup = CoInitializeEx(nullptr, ModeOf(apartment));
                HTALVOBITMAP image = OpenTalvoBitmapFromMemory(picture->data(), static_cast<DWORD>(picture->size()));
                decoded = image != nullptr;
                CloseTalvoBitmap(&image);
                left = ThreadIsIn(apartment);
            });
            thread.join();
            EXPECT_EQ(S_OK, setup);
            EXPECT_EQ(picture == &png, decoded);
            EXPECT_TRUE(left);
        }
    }
}

// Heap growth of `work`, measured from outside: blocks and bytes in use after
// minus before.
template <typename Work>
std::pair<long, long> HeapGrowth(Work work)
{
    const image_test::HeapUse before = image_test::HeapInUse();
    work();
    const image_test::HeapUse after = image_test::HeapInUse();
    return {static_cast<long>(after.blocks - before.blocks), static_cast<long>(after.bytes - before.bytes)};
}

Bytes ValidPng() { return image_test::Encode(Container::Png, kSide, kSide, StraightPixels()); }

Bytes Truncated(Bytes bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// An IDAT that holds one small stored deflate block: far too little for
// the size the header claims.
const Bytes kShortIdat = {0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0, 0, 0, 0};

enum class Via { Memory, File, Path, NullPath, NullBlock, EmptyBlock };

struct BadInput {
    const char* what;
    DWORD expected;  // 0: any code but 0, the system's own
    Via via;
    Bytes bytes;         // the block, or the file's contents
    std::wstring path;   // Via::Path: relative to the scratch folder ("" is the folder)
};

const std::vector<BadInput>& BadInputs()
{
    static const std::vector<BadInput> inputs = {
        {"null path", ERROR_INVALID_PARAMETER, Via::NullPath, {}, L""},
        {"null block", ERROR_INVALID_PARAMETER, Via::NullBlock, {}, L""},
        {"empty block", ERROR_INVALID_PARAMETER, Via::EmptyBlock, {}, L""},
        {"missing file", ERROR_FILE_NOT_FOUND, Via::Path, {}, L"\\missing.png"},
        {"file in a missing folder", ERROR_PATH_NOT_FOUND, Via::Path, {}, L"\\none\\x.png"},
        {"a folder", 0, Via::Path, {}, L""},
        {"zero-byte file", 0, Via::File, {}, L""},
        {"unknown format, file", 0, Via::File, Bytes(200, 'x'), L""},
        {"unknown format, memory", 0, Via::Memory, Bytes(200, 'x'), L""},
        {"truncated PNG, file", 0, Via::File, Truncated(ValidPng()), L""},
        {"truncated PNG, memory", 0, Via::Memory, Truncated(ValidPng()), L""},
        {"PNG signature only", 0, Via::Memory, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, L""},
        {"PNG of 100000 x 100000", 0, Via::Memory, image_test::PngWithHeader(100000, 100000, kShortIdat), L""},
        {"PNG rows past 32 bits", 0, Via::Memory, image_test::PngWithHeader(0x40000001, 1, kShortIdat), L""},
        {"PNG of 2^31-1 squared", 0, Via::Memory, image_test::PngWithHeader(0x7FFFFFFF, 0x7FFFFFFF, kShortIdat), L""},
        // The BMP decoder reads the header alone up front: these sizes
        // reach the library's own check.
        {"BMP of 100000 x 100000", ERROR_NOT_ENOUGH_MEMORY, Via::Memory, image_test::BmpWithHeader(100000, 100000, 64), L""},
        {"BMP rows past 32 bits", ERROR_NOT_ENOUGH_MEMORY, Via::Memory, image_test::BmpWithHeader(0x40000001, 1, 64), L""},
        {"BMP cut short", 0, Via::Memory, image_test::BmpWithHeader(64, 64, 100), L""},
        {"PNG of 0 x 0", 0, Via::Memory, image_test::PngWithHeader(0, 0, kShortIdat), L""},
    };
    return inputs;
}

HTALVOBITMAP FromBytes(const Bytes& bytes)
{
    return OpenTalvoBitmapFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
}

HTALVOBITMAP Open(const BadInput& bad, const std::wstring& file, const std::wstring& folder)
{
    switch (bad.via) {
    case Via::Memory: return FromBytes(bad.bytes);
    case Via::File: return OpenTalvoBitmapFromFile(file.c_str());
    case Via::Path: return OpenTalvoBitmapFromFile((folder + bad.path).c_str());
    case Via::NullPath: return OpenTalvoBitmapFromFile(nullptr);
    case Via::NullBlock: return OpenTalvoBitmapFromMemory(nullptr, 100);
    case Via::EmptyBlock: return OpenTalvoBitmapFromMemory("x", 0);
    }
    return nullptr;
}

// The imaging component itself keeps a little memory after some damaged
// pictures (under Wine: 64 bytes after each truncated PNG, whoever calls it).
// So "nothing left behind" is measured against a careful direct use of the
// component on the same bytes: orvane.dll must leave exactly what that leaves.
TEST(ImageFile, BadInputIsRefusedWithALastErrorAndLeavesNothingBehind)
{
    ScratchFolder folder;
    const std::vector<BadInput>& inputs = BadInputs();
    std::vector<std::wstring> files;
    for (const BadInput& bad : inputs)
        files.push_back(bad.via == Via::File ? folder.File(std::to_wstring(files.size()).c_str(), bad.bytes) : L"");
    const size_t gdiBefore = image_test::LiveGdiObjects();
    for (size_t i = 0; i < inputs.size(); ++i) {
        const BadInput& bad = inputs[i];
        const bool decodable = bad.via == Via::File || bad.via == Via::Memory;
        // Once each beforehand, so that what the system keeps after its
        // first use (modules, caches) is there before counting.
        HTALVOBITMAP image = Open(bad, files[i], folder.path);
        CloseTalvoBitmap(&image);
        if (decodable) image_test::DecodeDirectly(bad.bytes);

        DWORD error = 0;
        const std::pair<long, long> grown = HeapGrowth([&] {
            SetLastError(0);
            image = Open(bad, files[i], folder.path);
            error = GetLastError();
            CloseTalvoBitmap(&image);
        });
        const std::pair<long, long> systemKeeps =
            decodable ? HeapGrowth([&] { image_test::DecodeDirectly(bad.bytes); }) : std::pair<long, long>{0, 0};
        std::printf("  %-26s last error %s  heap %+ld bytes (the component alone %+ld)\n", bad.what,
                    Hex(error).c_str(), grown.second, systemKeeps.second);
        EXPECT_EQ(nullptr, image) << bad.what;
        if (bad.expected != 0) {
            EXPECT_EQ(bad.expected, error) << bad.what;
        } else {
            EXPECT_NE(0u, error) << bad.what;
        }
        EXPECT_EQ(systemKeeps, grown) << bad.what << ": blocks, bytes";
    }
    EXPECT_EQ(gdiBefore, image_test::LiveGdiObjects());
    EXPECT_TRUE(ThreadIsIn(Apartment::None));
}

// The byte offsets of each chunk's length field, from the signature on.
std::vector<size_t> ChunkStarts(const Bytes& png)
{
    std::vector<size_t> starts;
    for (size_t at = 8; at + 8 <= png.size();) {
        starts.push_back(at);
        const uint32_t length = uint32_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        at += 12 + static_cast<size_t>(length);
    }
    return starts;
}

// 300 fixed-seed mutations of `png`: flipped bytes, truncations, changed
// chunk lengths (small or wild), in turn.
std::vector<Bytes> Mutations(const Bytes& png)
{
    const std::vector<size_t> chunks = ChunkStarts(png);
    orvane_test::SplitMix random(0x5EED1234);
    std::vector<Bytes> mutations;
    for (int round = 0; round < 300; ++round) {
        Bytes bad = png;
        switch (round % 3) {
        case 0:
            for (uint32_t n = 1 + random.Below(4); n > 0; --n)
                bad[random.Below(static_cast<uint32_t>(bad.size()))] ^= static_cast<uint8_t>(1 + random.Below(255));
            break;
        case 1: bad.resize(1 + random.Below(static_cast<uint32_t>(bad.size() - 1))); break;
        case 2: {
            const size_t at = chunks[random.Below(static_cast<uint32_t>(chunks.size()))];
            const uint32_t length = random.Below(2) ? random.Word() : random.Below(64);
            for (int k = 0; k < 4; ++k) bad[at + k] = static_cast<uint8_t>(length >> (24 - 8 * k));
            break;
        }
        }
        mutations.push_back(bad);
    }
    return mutations;
}

TEST(ImageFile, CorruptedPngsGiveAValidImageOrNullAndLeakNothing)
{
    // Small, compressed by the system's encoder: several chunks to damage.
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 64; ++i) pixels.push_back(static_cast<uint32_t>(i * 4) << 24 | 0x00C08040u | i);
    const Bytes png = image_test::Encode(Container::Png, 8, 8, pixels);
    ASSERT_FALSE(png.empty());
    ASSERT_GE(ChunkStarts(png).size(), 3u);
    const std::vector<Bytes> mutations = Mutations(png);

    // First use beforehand: of the component on every mutation, and of an
    // image of this library (its first DIB section and DC make the system
    // keep some memory of its own). Then what the component alone keeps.
    for (const Bytes& bad : mutations) image_test::DecodeDirectly(bad);
    HTALVOBITMAP first = FromBytes(png);
    ASSERT_NE(nullptr, first);
    CloseTalvoBitmap(&first);
    const std::pair<long, long> systemKeeps = HeapGrowth([&] {
        for (const Bytes& bad : mutations) image_test::DecodeDirectly(bad);
    });

    const size_t gdiBefore = image_test::LiveGdiObjects();
    int decoded = 0, refused = 0, malformed = 0;
    const std::pair<long, long> grown = HeapGrowth([&] {
        for (const Bytes& bad : mutations) {
            SetLastError(0);
            HTALVOBITMAP image = FromBytes(bad);
            if (image) {
                ++decoded;
                // A whole image of premultiplied pixels: no colour above its alpha.
                const int width = GetLayeredImageWidth(image), height = GetLayeredImageHeight(image);
                if (width <= 0 || height <= 0 || !GetLayeredImageBits(image)) ++malformed;
                for (int y = 0; y < height; ++y) {
                    const auto* row = static_cast<const uint32_t*>(GetLayeredImageScanLine(image, y));
                    for (int x = 0; x < width; ++x) {
                        const uint32_t p = row[x], a = p >> 24;
                        if (((p >> 16) & 0xFF) > a || ((p >> 8) & 0xFF) > a || (p & 0xFF) > a) ++malformed;
                    }
                }
            } else {
                ++refused;
                if (GetLastError() == 0) ++malformed;
            }
            CloseTalvoBitmap(&image);
        }
    });
    std::printf("  300 mutations: %d decoded, %d refused; heap %+ld bytes (the component alone %+ld)\n", decoded,
                refused, grown.second, systemKeeps.second);
    EXPECT_EQ(0, malformed) << "images with bad pixels, or refusals without a last error";
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
    EXPECT_EQ(gdiBefore, image_test::LiveGdiObjects());
    EXPECT_EQ(systemKeeps, grown) << "blocks, bytes";
}

TEST(ImageFile, CountersSeeWhatTheyCount)
{
    // The leak checks above are only as good as these counts.
    const size_t gdi = image_test::LiveGdiObjects();
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
    EXPECT_EQ(gdi + 1, image_test::LiveGdiObjects());
    DeleteObject(bitmap);
    EXPECT_EQ(gdi, image_test::LiveGdiObjects());

    const image_test::HeapUse heap = image_test::HeapInUse();
    void* volatile block = std::malloc(1000);
    const image_test::HeapUse held = image_test::HeapInUse();
    EXPECT_EQ(heap.blocks + 1, held.blocks);
    EXPECT_GE(held.bytes, heap.bytes + 1000);
    std::free(block);
    EXPECT_EQ(heap, image_test::HeapInUse());
}

}  // namespace
