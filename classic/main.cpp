#include "classic/classic.h"
#include "host/program.h"

int main(int argc, char** argv) {
    return host::runProgram(argc, argv, {"korvalinx-classic", "Korva Linx"}, classic::classicMain);
}
