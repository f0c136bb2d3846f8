// SPDX-License-Identifier: MIT
#include "tests/support/png_writer.h"

#include <cstdio>
#include <string>

namespace orvane_test {
namespace {

// Works bit by bit with the reflected polynomial. Complementing on entry and exit lets an earlier
// result be passed as crc to continue over more data.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBig32(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The length counts the data alone, while the CRC covers the four type letters and the data but
// not the length.
void PutChunk(std::string& out, const char* type, const std::string& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBig32(out, Crc32(reinterpret_cast<const uint8_t*>(typed.data()), typed.size()));
}

// zlib stream of stored blocks, at most 65535 bytes each.
std::string Stored(const std::string& raw)
{
    std::string out("\x78\x01", 2);  // deflate, 32 KiB window, no dictionary
    // Adler-32 of the uncompressed bytes: the single byte 1 gives a = 2 and b = 2, stored as
    // 0x00020002.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    size_t at = 0;
    // Runs once even for empty input, since the stream needs a final block.
    do {
        const size_t size = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // 70000 bytes become a block of 65535 with flag 0, then one of 4465 with flag 1.
        out.push_back(at + size == raw.size() ? 1 : 0);
        out.push_back(static_cast<char>(size & 0xFF));
        out.push_back(static_cast<char>(size >> 8));
        // The length is repeated as its ones' complement, low byte first like the length itself.
        out.push_back(static_cast<char>(~size & 0xFF));
        out.push_back(static_cast<char>((~size >> 8) & 0xFF));
        out.append(raw, at, size);
        at += size;
    } while (at < raw.size());
    PutBig32(out, b << 16 | a);
    return out;
}

}  // namespace

bool WritePng(const char* path, int width, int height, const std::vector<uint32_t>& pixels, int scale)
{
    const int outWidth = width * scale, outHeight = height * scale;
    std::string raw;
    raw.reserve(static_cast<size_t>(outHeight) * (1 + 3 * outWidth));
    for (int y = 0; y < outHeight; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < outWidth; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y / scale) * width + x / scale];
            raw.push_back(static_cast<char>(pixel >> 16));
            raw.push_back(static_cast<char>(pixel >> 8));
            raw.push_back(static_cast<char>(pixel));
        }
    }
    std::string header;
    PutBig32(header, static_cast<uint32_t>(outWidth));
    PutBig32(header, static_cast<uint32_t>(outHeight));
    // The explicit size is needed because the text holds zero bytes, which would end a plain C
    // string.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace

    std::string file("\x89PNG\r\n\x1A\n", 8);
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", Stored(raw));
    PutChunk(file, "IEND", "");

    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered data may be lost there.
    return std::fclose(out) == 0 && written;
}

}  // namespace orvane_test
