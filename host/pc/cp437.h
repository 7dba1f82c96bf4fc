// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437, the PC's character set, and its Unicode twins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The Unicode character the PC shows for byte code (1..31 and 127 are the
// picture glyphs ☺ … ⌂; 0 shows as a blank).
char32_t cp437ToUnicode(uint8_t code);

// The byte for a Unicode character; false when code page 437 has none.
bool unicodeToCp437(char32_t character, uint8_t& code);

// Splits UTF-8 text into characters; false when the text is not valid UTF-8.
bool decodeUtf8(std::string_view text, std::u32string& characters);
// The UTF-8 character at text[position]; position moves past it. False, with
// position unchanged, when the bytes there are not valid UTF-8.
bool nextUtf8(std::string_view text, size_t& position, char32_t& character);
void appendUtf8(char32_t character, std::string& out);

}  // namespace host
