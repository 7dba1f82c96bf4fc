#include "host/program.h"
#include "tools/icon/icon_pixels.h"
#include "menu/menu.h"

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
// The files of both games, which share their folder: no output of either
// may ever take the place of one.
const char* const kDataFiles[] = {"korvalin.bst", "korvalin.ttl", "korva.bst", nullptr};

}  // namespace

int main(int argc, char** argv) {
    return host::runProgram(argc, argv, {"korvalinx", "Korva Linx", kAbout, icon::kIconRgba, icon::kIconSide, kDataFiles},
                            korvalinxMain);
}
