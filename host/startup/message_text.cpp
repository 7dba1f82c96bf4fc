// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/startup/message_text.h"

#include "host/pc/cp437.h"

namespace host {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Characters that show nothing or turn the text around them: byte order mark,
// zero-width characters, line and paragraph separators, direction marks.
bool isInvisible(char32_t character) {
    return character == 0xFEFF || (character >= 0x200B && character <= 0x200F) ||
           (character >= 0x2028 && character <= 0x202E) || (character >= 0x2060 && character <= 0x2069);
}

}  // namespace

std::string printableValue(std::string_view value, size_t maxCharacters) {
    std::string shown;
    size_t position = 0;
    for (size_t characters = 0; position < value.size(); ++characters) {
        if (characters == maxCharacters) return shown + "...";
        const size_t start = position;
        char32_t character = 0;
        if (nextUtf8(value, position, character) && character >= 0x20 && character != 0x7F &&
            !(character >= 0x80 && character < 0xA0)) {
            if (isInvisible(character)) {
                shown += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(character >> shift) & 0xF];
                continue;
            }
            if (character == '\\') shown += '\\';
            shown.append(value.substr(start, position - start));
            continue;
        }
        // One byte at a time: a control character or what is not UTF-8.
        const auto byte = static_cast<unsigned char>(value[start]);
        position = start + 1;
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 0xF];
    }
    return shown;
}

}  // namespace host
