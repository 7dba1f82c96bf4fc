// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The screens of korvalinx. Each screen returns the one to show next to the
// dispatch loop, so screens never nest.
enum class ScreenId {
    Menu,
    Run,
    ControlsDialog,
    HighScores,
    Help,
    Info,
};
