// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/web/browser_keys.h"

#include "host/pc/cp437.h"
#include "host/pc/device_input.h"

namespace host {

namespace {

struct NamedKey {
    std::string_view name;
    BiosKey key;
};

const NamedKey kNamedKeys[] = {
    {"Enter", {13, 0}},    {"Escape", {27, 0}},  {"Tab", {9, 0}},        {"Backspace", {8, 0}},
    {"ArrowUp", {0, 72}},  {"ArrowDown", {0, 80}}, {"ArrowLeft", {0, 75}}, {"ArrowRight", {0, 77}},
    {"Home", {0, 71}},     {"End", {0, 79}},     {"PageUp", {0, 73}},    {"PageDown", {0, 81}},
    {"Insert", {0, 82}},   {"Delete", {0, 83}},  {"F1", {0, 59}},        {"F2", {0, 60}},
    {"F3", {0, 61}},       {"F4", {0, 62}},      {"F5", {0, 63}},        {"F6", {0, 64}},
    {"F7", {0, 65}},       {"F8", {0, 66}},      {"F9", {0, 67}},        {"F10", {0, 68}},
};

bool isOneCharacter(std::string_view text) {
    std::u32string characters;
    return decodeUtf8(text, characters) && characters.size() == 1;
}

}  // namespace

uint8_t shiftBitOf(const BrowserKey& key) {
    if (key.code == "ShiftLeft") return kLeftShiftHeld;
    if (key.code == "ShiftRight") return kRightShiftHeld;
    // Some systems give SHIFT no physical code; where it was pressed still tells.
    if (key.key == "Shift") return key.location == 2 ? kRightShiftHeld : kLeftShiftHeld;
    return 0;
}

std::vector<BiosKey> keystrokesForBrowserKey(const BrowserKey& key) {
    // Ctrl without Alt and the system key are the browser's shortcuts; Ctrl
    // with Alt is AltGr on some systems, which types characters.
    if ((key.ctrl && !key.alt) || key.meta) return {};
    if (isOneCharacter(key.key)) {
        // Alt with a letter belongs to the browser's menus.
        if (key.alt && !key.ctrl) return {};
        return keystrokesForText(key.key);
    }
    if (key.alt && !key.ctrl) return {};
    for (const NamedKey& named : kNamedKeys)
        if (named.name == key.key) return {named.key};
    return {};
}

bool isFullscreenKey(const BrowserKey& key) { return key.alt && !key.ctrl && key.key == "Enter"; }

}  // namespace host
