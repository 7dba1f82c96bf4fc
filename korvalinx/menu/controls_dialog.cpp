// SPDX-License-Identifier: GPL-3.0-or-later
// The box over the menu in which the player picks the control device.
#include "menu/menu.h"
#include "platform/screen.h"
#include "platform/steering.h"
#include "stars/stars.h"

namespace {

// Draws a box over the screen and lets the up and down keys move a star between three devices
// until Enter or Esc closes it. The choice lives directly in the shared controlDevice, which also
// gives the star's row, so a move counts at once and Esc keeps it just as Enter does. The
// background stars are stepped while the dialog waits for a key.
constexpr int16_t kBoxColumn = 24;
constexpr int16_t kBoxColour = 46;
constexpr int16_t kMarkerColumn = 26;
constexpr int16_t kMarkerColour = 70;

// Code page 437 box lines: 218 ┌, 196 ─, 191 ┐, 179 │, 192 └, 217 ┘.
const char* const kBoxRows[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3   Tastatur \xB3",
    "\xB3   Joystick \xB3",
    "\xB3   Maus     \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

void drawBox() {
    for (int16_t i = 0; i < 5; ++i) writeText(static_cast<int16_t>(9 + i), kBoxColumn, kBoxColour, kBoxRows[i]);
}

// Row 9 is the box's top edge, so a device value of 1 lands on the first choice, in row 10.
int16_t markerRow() { return static_cast<int16_t>(9 + controlDevice); }

// One more star step follows the read that delivered the key.
Keystroke waitDialogKey() {
    Keystroke key;
    while (key.empty()) {
        key = readKey();
        stepStars(3, 1);
    }
    return key;
}

void nextDevice() {
    ++controlDevice;
    if (controlDevice > kDeviceMouse) controlDevice = kDeviceKeyboard;
    // Without a mouse, going down from the joystick wraps to the keyboard.
    if (controlDevice == kDeviceMouse && !mousePresent()) controlDevice = kDeviceKeyboard;
}

void previousDevice() {
    --controlDevice;
    if (controlDevice < kDeviceKeyboard) controlDevice = mousePresent() ? kDeviceMouse : kDeviceJoystick;
}

}  // namespace

ScreenId controlsDialog() {
    drawBox();
    for (;;) {
        writeText(markerRow(), kMarkerColumn, kMarkerColour, "*");
        const Keystroke key = waitDialogKey();
        // The star must be blanked before the key changes controlDevice, as its old row is not
        // kept anywhere else.
        writeText(markerRow(), kMarkerColumn, 0, " ");
        if (key.isChar(keycode::kEnter) || key.isChar(keycode::kEsc)) return ScreenId::Menu;
        if (key.isExtended(scan::kDown)) {
            nextDevice();
        } else if (key.isExtended(scan::kUp)) {
            previousDevice();
        }
    }
}
