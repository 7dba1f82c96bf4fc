// SPDX-License-Identifier: GPL-3.0-or-later
// The keys that work during play: quit prompt, pause, device choice and the
// warning about the arrow keys.
#include "common/keystroke.h"
#include "common/sound_time.h"
#include "platform/screen.h"
#include "platform/steering.h"
#include "play/play_loop.h"
#include "play/run_state.h"

namespace {

constexpr int16_t kPromptRow = 12;
constexpr int16_t kPromptColour = 78;
constexpr int16_t kWarningColour = 40;

}  // namespace

bool handlePlayKey() {
    if (!keyWaiting()) return false;
    const Keystroke key = foldToCapitals(readKey());
    if (isQuitKey(key)) return quitPrompt();
    if (key.isChar(keycode::kBlank) || key.isChar('P')) {
        pauseRun();
    } else if (key.isChar('J')) {
        controlDevice = kDeviceJoystick;
    } else if (key.isChar('M')) {
        if (mousePresent()) controlDevice = kDeviceMouse;
    } else if (key.isChar('T')) {
        controlDevice = kDeviceKeyboard;
    } else if (key.isExtended(scan::kLeft) || key.isExtended(scan::kRight)) {
        arrowWarning();
    }
    return false;
}

bool quitPrompt() {
    // The run's time goes on counting while the prompt stands.
    writeText(kPromptRow, 11, kPromptColour, " Beenden? (J/N) ");
    const uint8_t answer = waitKey();
    if (answer == 'J' || answer == 'j' || answer == keycode::kEnter) return true;
    writeText(kPromptRow, 12, 0, "              ");
    return false;
}

void pauseRun() {
    run.pauseStart = wholeSecondsNow();
    writeText(kPromptRow, 16, kPromptColour, " Pause ");
    // Any keystroke ends the pause and is used up.
    waitKey();
    writeText(kPromptRow, 17, 0, "     ");
    run.runStart += wholeSecondsNow() - run.pauseStart;
}

void arrowWarning() {
    // The ball is steered with the SHIFT keys; the message is wiped by the
    // grid's row refresh as the field scrolls on.
    writeText(kPromptRow, 11, kWarningColour, " Umschalttasten! ");
    waitSeconds(1);
    flushKeys();
    run.runStart += 1;
}
