#include "host/program.h"
#include "menu/menu.h"

int main(int argc, char** argv) {
    return host::runProgram(argc, argv, {"korvalinx", "Korva Linx"}, korvalinxMain);
}
