// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script_keys.h"

#include "host/pc/cp437.h"

namespace host {

namespace {

// Translates between a script's words and BIOS keystrokes, in both directions over one table.
// scriptKey tries the key names first, then a single character; scriptKeyWord searches the same
// table by codes and checks any character word by passing it back through scriptKey.
struct NamedKey {
    const char* name;
    BiosKey key;
};

const NamedKey kNamedKeys[] = {
    {"Enter", {13, 0}}, {"Esc", {27, 0}},  {"Tab", {9, 0}},     {"Space", {32, 0}},
    {"Backspace", {8, 0}}, {"Up", {0, 72}}, {"Down", {0, 80}},  {"Left", {0, 75}},
    {"Right", {0, 77}}, {"Home", {0, 71}}, {"End", {0, 79}},    {"PgUp", {0, 73}},
    {"PgDn", {0, 81}},  {"Ins", {0, 82}},  {"Del", {0, 83}},    {"F1", {0, 59}},
    {"F2", {0, 60}},    {"F3", {0, 61}},   {"F4", {0, 62}},     {"F5", {0, 63}},
    {"F6", {0, 64}},    {"F7", {0, 65}},   {"F8", {0, 66}},     {"F9", {0, 67}},
    {"F10", {0, 68}},   {"F11", {0, 133}}, {"F12", {0, 134}},
};

}  // namespace

std::optional<BiosKey> scriptKey(std::string_view word) {
    // Case counts: "enter" matches no name and, being five characters long, gives nothing below.
    for (const NamedKey& named : kNamedKeys)
        if (word == named.name) return named.key;
    std::u32string characters;
    if (!decodeUtf8(word, characters) || characters.size() != 1) return std::nullopt;
    uint8_t code = 0;
    if (!unicodeToCp437(characters[0], code)) return std::nullopt;
    return BiosKey{code, 0};
}

std::string scriptKeyWord(BiosKey key) {
    // Names come before characters, so {32, 0} gives "Space" rather than a blank, and {0, 72}
    // gives "Up" although it has no character.
    for (const NamedKey& named : kNamedKeys)
        if (named.key.ascii == key.ascii && named.key.scan == key.scan) return named.name;
    // A character's word must read back as that character: not a blank, not
    // a control character the script's reader would take apart.
    if (key.ascii == 0 || key.scan != 0) return {};
    std::string word;
    appendUtf8(cp437ToUnicode(key.ascii), word);
    // The round trip also rejects a code whose character maps back to a different code.
    std::optional<BiosKey> back = scriptKey(word);
    if (!back || back->ascii != key.ascii || back->scan != 0) return {};
    return word;
}

}  // namespace host
