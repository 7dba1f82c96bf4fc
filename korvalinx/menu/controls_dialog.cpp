#include "menu/menu.h"

ScreenId controlsDialog() { return ScreenId::Menu; }
