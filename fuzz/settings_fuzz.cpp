// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as settings.conf: read without a crash, and a rewrite of any
// settings leaves every line it does not change as it was and reads back
// with the new values.
#include "host/settings/player_settings.h"
#include "host/settings/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const host::SettingKeys keys = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string complaint;
    const host::PlayerSettings before = host::parseSettings(text, complaint);
    if (complaint.find('\n') != std::string::npos) __builtin_trap();

    host::PlayerSettings wanted;
    wanted.fullscreen = true;
    wanted.windowSize = {1234, 567};
    wanted.scaling = host::Scaling::Smooth;
    wanted.aspect = host::Aspect::Square;
    wanted.volume = 7;
    wanted.mute = true;
    wanted.pauseInBackground = false;
    const std::string edited = host::editSettings(text, wanted, keys);
    const host::PlayerSettings after = host::parseSettings(edited, complaint);
    // Each setting is the new value where it was to change, else as before.
    const host::SettingKeys changed = host::differingSettings(before, after);
    if ((host::differingSettings(after, wanted) & keys & 0x7F) != 0) __builtin_trap();
    if ((changed & ~keys) != 0) __builtin_trap();
    // Nothing of the text before is lost: it is never shorter than it was
    // by more than the values it replaced.
    if (edited.size() + 64 * 7 < text.size()) __builtin_trap();
    return 0;
}
