// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/device_input.h"

#include "host/pc/cp437.h"

#include <algorithm>
#include <cmath>

namespace host {

std::vector<BiosKey> keystrokesForText(std::string_view utf8) {
    std::vector<BiosKey> keys;
    std::u32string characters;
    if (!decodeUtf8(utf8, characters)) return keys;
    for (char32_t character : characters) {
        // Enter, Tab, Backspace and Esc come as key presses; taken as text
        // too they would arrive twice.
        if (character < 0x20 || character == 0x7F) continue;
        uint8_t code = 0;
        if (unicodeToCp437(character, code)) keys.push_back(BiosKey{code, 0});
    }
    return keys;
}

int16_t MouseDriver::moved(int dx, int pictureWidth) {
    if (pictureWidth <= 0) return position_;
    // A picture of another size makes the remainder's unit another.
    if (pictureWidth != remainderWidth_) {
        remainder_ = 0;
        remainderWidth_ = pictureWidth;
    }
    const int64_t total = int64_t{dx} * 640 + remainder_;
    // Whole units toward minus infinity, so that the remainder is never
    // negative and motion to and fro comes back to the same place.
    int64_t units = total >= 0 ? total / pictureWidth : -((-total + pictureWidth - 1) / pictureWidth);
    remainder_ = total - units * pictureWidth;
    const int64_t next = int64_t{position_} + units;
    // Motion past an end is not owed back: the way back moves at once.
    if (next < least_ || next > most_) remainder_ = 0;
    position_ = static_cast<int16_t>(std::clamp<int64_t>(next, least_, most_));
    return position_;
}

int16_t MouseDriver::setRange(int16_t least, int16_t most) {
    least_ = std::clamp<int16_t>(least, 0, 639);
    most_ = std::clamp<int16_t>(most, least_, 639);
    position_ = std::clamp(position_, least_, most_);
    return position_;
}

int16_t joystickReading(int16_t axis) {
    long reading = 64 + std::lround(axis * 64.0 / 32767.0);
    return static_cast<int16_t>(std::clamp<long>(reading, 0, 128));
}

int16_t padReading(int16_t leftStickX, bool dpadLeft, bool dpadRight) {
    if (dpadLeft != dpadRight) return dpadLeft ? 0 : 128;
    return joystickReading(leftStickX);
}

}  // namespace host
