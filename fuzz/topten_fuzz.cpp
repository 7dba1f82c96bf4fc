// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as korva.bst: reading never fails hard, and the list written out
// and read back is the list that was read.
#include "classic/top_ten.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    classic::TopTenTable table;
    classic::setDefaultTopTen(table);
    const int read = classic::parseTopTen(std::string_view(reinterpret_cast<const char*>(data), size), table);
    if (read < 0 || read > classic::kTopTenPlaces) __builtin_trap();
    classic::TopTenTable again;
    classic::setDefaultTopTen(again);
    if (classic::parseTopTen(classic::formatTopTen(table), again) != classic::kTopTenPlaces) __builtin_trap();
    for (int i = 0; i < classic::kTopTenPlaces; ++i) {
        if (again.place[i].name != table.place[i].name || again.place[i].seconds != table.place[i].seconds)
            __builtin_trap();
    }
    return 0;
}
