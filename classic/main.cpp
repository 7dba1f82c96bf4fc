#include "classic/classic.h"
#include "host/program.h"
#include "tools/icon/icon_pixels.h"

namespace {

const char kAbout[] =
    "Steer the ball with the\n"
    "mouse and dodge the falling circles: the older of the two games, in 16\n"
    "colours. It plays in a window and keeps its tables in the current folder.\n";

// The files of both games, which share their folder: no output of either
// may ever take the place of one.
const char* const kDataFiles[] = {"korvalin.bst", "korvalin.ttl", "korva.bst", nullptr};

}  // namespace

int main(int argc, char** argv) {
    return host::runProgram(argc, argv,
                            {"korvalinx-classic", "Korva Linx Classic", kAbout, icon::kIconRgba, icon::kIconSide, kDataFiles},
                            classic::classicMain);
}
