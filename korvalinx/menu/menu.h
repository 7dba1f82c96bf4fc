// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the main menu and the screens reached from it.
#pragma once

#include "menu/screen_id.h"

#include <cstdint>

extern int16_t menuIndex;

void korvalinxMain();
ScreenId buildMenuScreen();
ScreenId runMenuEntry();
void showTitle();
ScreenId controlsDialog();
ScreenId showHelp();
ScreenId showInfo();
void waitAnyKey();
