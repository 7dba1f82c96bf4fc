// SPDX-License-Identifier: GPL-3.0-or-later
// What a player sets for the window and keeps from one run to the next:
// fullscreen, window size, how the picture is scaled, volume, the focus rule.
// The values, their defaults, and how each is written as text (in the
// settings file and on the command line alike).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class Scaling : uint8_t {
    Sharp,    // whole multiples by nearest neighbour, then smooth to the size
    Integer,  // whole multiples only, black borders around
    Smooth,   // linear from the source
};

enum class Aspect : uint8_t {
    FourThree,  // as on the monitors of the time
    Square,     // square pixels: 320x200 shown 8:5
};

// 0x0 is no size asked for: the window takes the largest default size that
// fits the screen.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 240;
inline constexpr int kMaxWindowSide = 16384;
inline constexpr int kVolumeStep = 10;

struct PlayerSettings {
    bool fullscreen = false;
    WindowSize windowSize;
    Scaling scaling = Scaling::Sharp;
    Aspect aspect = Aspect::FourThree;
    int volume = 100;  // 0..100
    bool mute = false;
    // The machine stands still while the window is in the background.
    bool pauseInBackground = true;
    bool operator==(const PlayerSettings&) const = default;
};

// The settings the player can change in the window, which are kept.
enum class PlayerChange : uint8_t { Fullscreen, WindowSize, Volume, Mute };

// Each returns nothing for text that is not a value of its kind. Blanks
// around the text are not allowed here; the callers trim.
std::optional<bool> parseYesNo(std::string_view text);
std::optional<WindowSize> parseWindowSize(std::string_view text);  // "960x720"
std::optional<Scaling> parseScaling(std::string_view text);        // sharp, integer, smooth
std::optional<Aspect> parseAspect(std::string_view text);          // 4:3, square
std::optional<int> parseVolume(std::string_view text);             // 0..100

std::string yesNoText(bool value);
std::string windowSizeText(WindowSize size);
std::string scalingText(Scaling scaling);
std::string aspectText(Aspect aspect);

}  // namespace host
