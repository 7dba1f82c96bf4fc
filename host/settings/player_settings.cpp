// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/settings/player_settings.h"

#include <charconv>

namespace host {

namespace {

// A whole decimal number of at most five digits, nothing else.
std::optional<int> parseSmallNumber(std::string_view text) {
    // Five digits at most keeps the value at or below 99999, which an int holds, so from_chars
    // cannot overflow here.
    if (text.empty() || text.size() > 5) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the check of end refuses "12a". It
    // does read a minus sign, which is why "-5" and "-0" need the look at the first character.
    if (error != std::errc{} || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<bool> parseYesNo(std::string_view text) {
    if (text == "yes") return true;
    if (text == "no") return false;
    return std::nullopt;
}

std::optional<WindowSize> parseWindowSize(std::string_view text) {
    // The split is at the first x: "960x720x2" leaves "720x2" for the height, which
    // parseSmallNumber refuses.
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto width = parseSmallNumber(text.substr(0, x));
    auto height = parseSmallNumber(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    // 320x240 is the smallest size taken. 0x0 can therefore not come from text and keeps its
    // meaning of no size asked for.
    if (*width < kMinWindowWidth || *height < kMinWindowHeight || *width > kMaxWindowSide ||
        *height > kMaxWindowSide)
        return std::nullopt;
    return WindowSize{*width, *height};
}

std::optional<Scaling> parseScaling(std::string_view text) {
    if (text == "sharp") return Scaling::Sharp;
    if (text == "integer") return Scaling::Integer;
    if (text == "smooth") return Scaling::Smooth;
    return std::nullopt;
}

std::optional<Aspect> parseAspect(std::string_view text) {
    if (text == "4:3") return Aspect::FourThree;
    if (text == "square") return Aspect::Square;
    return std::nullopt;
}

std::optional<int> parseVolume(std::string_view text) {
    auto volume = parseSmallNumber(text);
    // No check for less than 0 is needed, since parseSmallNumber refuses a sign.
    if (!volume || *volume > 100) return std::nullopt;
    return volume;
}

std::string yesNoText(bool value) { return value ? "yes" : "no"; }

std::string windowSizeText(WindowSize size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string scalingText(Scaling scaling) {
    switch (scaling) {
    case Scaling::Sharp:
        return "sharp";
    case Scaling::Integer:
        return "integer";
    case Scaling::Smooth:
        return "smooth";
    }
    // Reached only by a value outside the enumerators; it is written as the default scaling.
    return "sharp";
}

std::string aspectText(Aspect aspect) { return aspect == Aspect::Square ? "square" : "4:3"; }

}  // namespace host
