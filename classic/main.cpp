#include "classic/classic.h"
#include "common/game_icon.h"
#include "host/program.h"

namespace {

const char kAbout[] =
    "Steer the ball with the mouse and dodge the falling circles; the older of the\n"
    "two games, in 16 colours.\n";

}  // namespace

int main(int argc, char** argv) {
    return host::runProgram(argc, argv,
                            {"korvalinx-classic", "Korva Linx Classic", kAbout, kGameIconPng, kGameIconPngSize},
                            classic::classicMain);
}
