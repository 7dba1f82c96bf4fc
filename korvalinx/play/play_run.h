// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "menu/screen_id.h"

// One run, from its set-up to its end; returns the screen to go to next.
ScreenId playRun();
