// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pictures/stored_png.h"

#include <algorithm>
#include <array>
#include <vector>

namespace host {

namespace {

// Builds a whole PNG in memory, chunk by chunk, in one growing string. The pixel rows are first
// gathered with a filter byte before each, then wrapped as a zlib stream of stored blocks, and
// that stream becomes the data of the image chunk. Two sums guard the result: each chunk ends with
// a CRC over its type and data, and the zlib stream ends with an Adler-32 over the unwrapped rows.
// The limit here is the largest length a stored block's 16-bit field can hold.
constexpr size_t kStoredBlockLimit = 65535;

std::array<uint32_t, 256> makeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // The bits go lowest first, so the polynomial stands in its reversed form and the shift is
        // to the right.
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
}

void appendChunk(std::string& out, const char type[4], const std::string& data) {
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its start is noted once the
    // length is out. It is kept as an offset because appending may move the string's bytes.
    const size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    const auto* checked = reinterpret_cast<const uint8_t*>(out.data() + typeAt);
    appendBigEndian(out, crc32Of(checked, 4 + data.size()));
}

// A zlib stream of stored deflate blocks.
std::string storedZlib(const std::vector<uint8_t>& raw) {
    std::string out;
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0x01);  // no dictionary, fastest; 0x7801 is a multiple of 31
    size_t done = 0;
    // The body runs at least once, so empty input still gets its final block. 70000 bytes make two
    // blocks, of 65535 and 4465.
    do {
        const size_t length = std::min(kStoredBlockLimit, raw.size() - done);
        const bool last = done + length == raw.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        // The length is repeated with its bits inverted, low byte first: 4465 is 0x1171, written
        // 71 11 and then 8E EE.
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>(~length >> 8 & 0xFF));
        out.append(reinterpret_cast<const char*>(raw.data() + done), length);
        done += length;
    } while (done < raw.size());
    appendBigEndian(out, adler32Of(raw.data(), raw.size()));
    return out;
}

}  // namespace

uint32_t crc32Of(const uint8_t* bytes, size_t length, uint32_t crc) {
    static const std::array<uint32_t, 256> table = makeCrcTable();
    // Undoing the closing inversion lets a caller pass an earlier result as crc and go on with the
    // next bytes.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t adler32Of(const uint8_t* bytes, size_t length) {
    constexpr uint32_t kModulus = 65521;
    // 5552 bytes is the most that fit before the sums could overflow 32 bits.
    constexpr size_t kRun = 5552;
    uint32_t a = 1;
    uint32_t b = 0;
    for (size_t start = 0; start < length; start += kRun) {
        const size_t end = std::min(length, start + kRun);
        for (size_t i = start; i < end; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return b << 16 | a;
}

std::string encodeIndexedPng(int width, int height, const uint8_t* pixels, const uint8_t* palette,
                             int paletteEntries) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(height));
    header += std::string("\x08\x03\x00\x00\x00", 5);  // depth 8, palette, deflate, filter 0, no interlace
    appendChunk(png, "IHDR", header);
    appendChunk(png, "PLTE", std::string(reinterpret_cast<const char*>(palette), static_cast<size_t>(paletteEntries) * 3));
    // Every row starts with filter type 0 (none).
    std::vector<uint8_t> raw;
    // The extra byte in each row is its filter type.
    raw.reserve(static_cast<size_t>(width + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        const uint8_t* row = pixels + static_cast<size_t>(y) * width;
        raw.insert(raw.end(), row, row + width);
    }
    appendChunk(png, "IDAT", storedZlib(raw));
    appendChunk(png, "IEND", std::string());
    return png;
}

}  // namespace host
