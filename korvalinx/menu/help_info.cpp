#include "menu/menu.h"

ScreenId showHelp() { return ScreenId::Menu; }
ScreenId showInfo() { return ScreenId::Menu; }
