// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_info.h"

#include "tools/icon/icon_pixels.h"
#include "tools/title_picture/title_picture_bytes.h"

namespace {

const char kAbout[] =
    "Steer the ball left and right and\n"
    "dodge the falling squares. It plays in a window and keeps its tables in the\n"
    "current folder.\n"
    "\n"
    "Steering: the mouse steers when one is present. T during a run, or the menu\n"
    "entry \"Steuerung\", switches to the SHIFT keys (left SHIFT: left, right SHIFT:\n"
    "right); J switches to the joystick or gamepad, M back to the mouse.\n";

// The high-score table and the title picture.
const char* const kDataFiles[] = {"korvalin.bst", "korvalin.ttl", nullptr};
// The title picture as the build makes it, by which a recording may name it.
const host::BuiltInFile kBuiltInFiles[] = {{"korvalin.ttl", title::kTitlePictureBytes, title::kTitlePictureSize},
                                           {nullptr, nullptr, 0}};
// The classic game's list, in the same folder.
const char* const kOtherGamesFiles[] = {"korva.bst", nullptr};

}  // namespace

const host::ProgramInfo& korvalinxProgram() {
    static const host::ProgramInfo info{"korvalinx", "Korva Linx", kAbout, icon::kIconRgba, icon::kIconSide, kDataFiles,
                                        kBuiltInFiles, kOtherGamesFiles};
    return info;
}
