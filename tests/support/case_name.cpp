// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/case_name.h"

#include <array>
#include <utility>

namespace test {

// Scans the UTF-8 description byte by byte, copying ASCII letters and digits and swapping German
// letters for ASCII spellings; anything else only sets a flag, which the next kept letters turn
// into one underscore.
std::string caseName(std::string_view description) {
    // German letters as they are spelled without them.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kSpelled = {{
        {"\xc3\xa4", "ae"}, {"\xc3\xb6", "oe"}, {"\xc3\xbc", "ue"}, {"\xc3\x84", "Ae"},
        {"\xc3\x96", "Oe"}, {"\xc3\x9c", "Ue"}, {"\xc3\x9f", "ss"}}};
    std::string name;
    bool gap = false;
    auto keep = [&](std::string_view letters) {
        // Written only before further letters, so no underscore leads or trails the name: " a, b!"
        // gives a_b.
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += letters;
    };
    for (size_t at = 0; at < description.size(); ++at) {
        char c = description[at];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            keep(std::string_view(&description[at], 1));
            continue;
        }
        bool spelled = false;
        for (const auto& [letter, spelling] : kSpelled) {
            if (description.substr(at).starts_with(letter)) {
                keep(spelling);
                // The loop itself adds the last byte: two-byte letters advance at by 1 here.
                at += letter.size() - 1;
                spelled = true;
                break;
            }
        }
        if (!spelled) gap = true;
    }
    return name.empty() ? "unnamed" : name;
}

}  // namespace test
