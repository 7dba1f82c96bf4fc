// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/input_map.h"

namespace host {

namespace {

// A key and the keystroke it gives: the character code first, then the scan code. Keys with a
// character leave the scan code 0, as {13, 0} for Enter; extended keys leave the character 0, as
// {0, 72} for Up.
struct KeyEntry {
    SDL_Scancode scancode;
    BiosKey key;
};

// Keys that mean the same whatever NumLock says.
const KeyEntry kKeys[] = {
    {SDL_SCANCODE_RETURN, {13, 0}},   {SDL_SCANCODE_KP_ENTER, {13, 0}}, {SDL_SCANCODE_ESCAPE, {27, 0}},
    {SDL_SCANCODE_TAB, {9, 0}},       {SDL_SCANCODE_BACKSPACE, {8, 0}}, {SDL_SCANCODE_UP, {0, 72}},
    {SDL_SCANCODE_DOWN, {0, 80}},     {SDL_SCANCODE_LEFT, {0, 75}},     {SDL_SCANCODE_RIGHT, {0, 77}},
    {SDL_SCANCODE_HOME, {0, 71}},     {SDL_SCANCODE_END, {0, 79}},      {SDL_SCANCODE_PAGEUP, {0, 73}},
    {SDL_SCANCODE_PAGEDOWN, {0, 81}}, {SDL_SCANCODE_INSERT, {0, 82}},   {SDL_SCANCODE_DELETE, {0, 83}},
    {SDL_SCANCODE_F1, {0, 59}},       {SDL_SCANCODE_F2, {0, 60}},       {SDL_SCANCODE_F3, {0, 61}},
    {SDL_SCANCODE_F4, {0, 62}},       {SDL_SCANCODE_F5, {0, 63}},       {SDL_SCANCODE_F6, {0, 64}},
    {SDL_SCANCODE_F7, {0, 65}},       {SDL_SCANCODE_F8, {0, 66}},       {SDL_SCANCODE_F9, {0, 67}},
    {SDL_SCANCODE_F10, {0, 68}},      {SDL_SCANCODE_F11, {0, 133}},     {SDL_SCANCODE_F12, {0, 134}},
};

// The keypad's second labels, in force while NumLock is off.
const KeyEntry kKeypadTwins[] = {
    {SDL_SCANCODE_KP_8, {0, 72}}, {SDL_SCANCODE_KP_2, {0, 80}}, {SDL_SCANCODE_KP_4, {0, 75}},
    {SDL_SCANCODE_KP_6, {0, 77}}, {SDL_SCANCODE_KP_7, {0, 71}}, {SDL_SCANCODE_KP_1, {0, 79}},
    {SDL_SCANCODE_KP_9, {0, 73}}, {SDL_SCANCODE_KP_3, {0, 81}}, {SDL_SCANCODE_KP_0, {0, 82}},
    {SDL_SCANCODE_KP_PERIOD, {0, 83}},
};

}  // namespace

// Looks through the fixed keys first, then through the keypad's twins if NumLock is off. Keypad 8
// thus gives {0, 72}, the same as Up, with NumLock off and nothing with it on, while keypad Enter
// gives {13, 0} either way.
std::optional<BiosKey> keystrokeForKey(SDL_Scancode scancode, bool numLock) {
    for (const KeyEntry& entry : kKeys)
        if (entry.scancode == scancode) return entry.key;
    if (!numLock)
        for (const KeyEntry& entry : kKeypadTwins)
            if (entry.scancode == scancode) return entry.key;
    return std::nullopt;
}

std::optional<BiosKey> keystrokeForPadButton(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_START:
        // The same pair as the Enter key gives in kKeys, so the two keystrokes are equal.
        return BiosKey{13, 0};
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
        return BiosKey{27, 0};
    case SDL_CONTROLLER_BUTTON_X:
        // Space has no entry in kKeys, as the keyboard's comes in as text; a pad types no text, so
        // its keystroke is made here.
        return BiosKey{' ', 0};
    // Up and down of the D-pad move through menus and the controls dialog;
    // left and right steer, and the arrow keys would only warn in a run.
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return BiosKey{0, 72};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return BiosKey{0, 80};
    // The D-pad's left and right end here too, with the shoulder buttons and the rest.
    default:
        return std::nullopt;
    }
}

// Buttons count from 0, and the first three give what A, B and X give on a pad: Enter, Esc and
// Space. Any other number, a negative one included, gives nothing.
std::optional<BiosKey> keystrokeForJoystickButton(int button) {
    switch (button) {
    case 0:
        return BiosKey{13, 0};
    case 1:
        return BiosKey{27, 0};
    case 2:
        return BiosKey{' ', 0};
    default:
        return std::nullopt;
    }
}

}  // namespace host
