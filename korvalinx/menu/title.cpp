#include "menu/menu.h"
#include "platform/screen.h"

void showTitle() {
    selectFont(3);
    writeText(1, 11, 10, "*** KORVA LINX ***");
    selectFont(1);
}
