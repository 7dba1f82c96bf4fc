// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/recording/base64.h"

#include <cstdint>

namespace host {

namespace {

// Turns bytes into base64 text and back, three bytes to four characters, through a 24-bit group
// held in a uint32_t. The decoder is strict: it refuses a length that is no multiple of four, a
// character outside the alphabet, misplaced padding and leftover bits that are not zero. Each
// refusal leaves the output empty.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Of(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
        if (left > 1) group |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
        if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
        text += kAlphabet[group >> 18 & 63];
        text += kAlphabet[group >> 12 & 63];
        // A missing byte leaves zero bits in the group and '=' in the text: the single byte "M"
        // (0x4D) gives the indexes 19 and 16, so "TQ==".
        text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

bool bytesFromBase64(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return false;
    bytes.reserve(base64DecodedBytesAtMost(text.size()));
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding counts only in the last group. An '=' anywhere else goes to valueOf, which gives
        // -1, and the text is refused.
        const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int value = k >= 4 - static_cast<size_t>(padding) ? 0 : valueOf(text[i + k]);
            if (value < 0) {
                bytes.clear();
                return false;
            }
            group = group << 6 | static_cast<uint32_t>(value);
        }
        // Bits that no byte takes must be zero: one text for each run of bytes.
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
            // "TR==" makes the group 0x4D1000, whose low 16 bits are not zero, so it is refused;
            // "TQ==" makes 0x4D0000 and passes.
            bytes.clear();
            return false;
        }
        bytes += static_cast<char>(group >> 16);
        if (padding < 2) bytes += static_cast<char>(group >> 8 & 0xFF);
        if (padding < 1) bytes += static_cast<char>(group & 0xFF);
    }
    return true;
}

}  // namespace host
