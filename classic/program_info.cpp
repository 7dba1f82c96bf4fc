// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/program_info.h"

#include "tools/icon/icon_pixels.h"

namespace classic {

namespace {

const char kAbout[] =
    "Steer the ball with the\n"
    "mouse and dodge the falling circles: the older of the two games, in 16\n"
    "colours. It plays in a window and keeps its tables in the current folder.\n";

// The top-ten list.
const char* const kDataFiles[] = {"korva.bst", nullptr};
// korvalinx's table and title picture, in the same folder.
const char* const kOtherGamesFiles[] = {"korvalin.bst", "korvalin.ttl", nullptr};

}  // namespace

const host::ProgramInfo& classicProgram() {
    static const host::ProgramInfo info{"korvalinx-classic", "Korva Linx Classic", kAbout, icon::kIconRgba,
                                        icon::kIconSide,     kDataFiles, nullptr, kOtherGamesFiles};
    return info;
}

}  // namespace classic
