// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file of the desktop games: one file for both,
// $XDG_CONFIG_HOME/korvalinx/settings.conf, "key = value" lines with #
// comments. Read at the start of a window run. Whenever the player changes
// something in the window the file is read again and only the lines of the
// settings that changed are rewritten in place, so that what the player wrote
// (comments, unknown keys, lines not understood) and what another game
// changed meanwhile stay; the new file takes the old one's place atomically,
// by the same rules as the tables.
#pragma once

#include "host/settings/player_settings.h"
#include "host/startup/window_backend.h"

#include <string>
#include <string_view>

namespace host {

// The file's place from the environment: $XDG_CONFIG_HOME (when absolute) or
// $HOME/.config, then korvalinx/settings.conf. Empty when neither is set.
std::string settingsFilePath();

// Reads settings text. Every line that is not understood leaves its setting
// at the default; complaint then tells of the first such line and how many
// there were (empty when all was understood). A byte order mark at the start
// is passed over.
PlayerSettings parseSettings(std::string_view text, std::string& complaint);

// The whole file as the games write it new, with comments.
std::string formatSettings(const PlayerSettings& settings);

// The settings, one bit each in the order of the file.
using SettingKeys = unsigned;

// The settings whose values differ between a and b.
SettingKeys differingSettings(const PlayerSettings& a, const PlayerSettings& b);

// text with the settings in keys set to their values in settings: the last
// line that gave each its value now holds the new value, every other line
// stays as it was; a setting no line gave is added at the end with its
// comment. Text with no setting in it at all becomes a whole new file.
std::string editSettings(std::string_view text, const PlayerSettings& settings, SettingKeys keys);

// What is found at the file's place.
enum class SettingsFound : uint8_t {
    Missing,     // nothing yet (or a link that leads to nothing)
    Read,        // text holds it
    Unreadable,  // there, but no settings can be taken from it: never replaced
};

// Reads the file at path without ever waiting on it (a fifo or a device is
// not opened for reading). complaint says, in one line, why a file that is
// there cannot be read.
SettingsFound readSettingsText(const std::string& path, std::string& text, std::string& complaint);

// Reads the file at path. A missing file gives the defaults and no
// complaint; one that cannot be read, or is not understood, gives the
// defaults (for the lines concerned) and a complaint of one line. unreadable,
// when given, tells whether the file is there but could not be read.
PlayerSettings readSettingsFile(const std::string& path, std::string& complaint, bool* unreadable = nullptr);

// Sets the settings in keys to their values in settings in the file at path,
// as it is now (making its folder when needed): see editSettings. The old
// file stays whole until the new one takes its place. Nothing is written when
// the file cannot be read, is no ordinary file, may not be written, or is a
// link that leads to nothing. False, with the reason in error, when nothing
// was written.
bool updateSettingsFile(const std::string& path, const PlayerSettings& settings, SettingKeys keys,
                        std::string& error);

// Keeps what the player changes in the window in the settings file; what the
// command line set for this run alone stays out of it. A file that cannot be
// written is told of once, on standard error (not at all when it was told of
// as it was read); the changes still hold for the run, and reach the file with
// the next change once it can be written.
class SettingsFileKeeper final : public SettingsKeeper {
public:
    SettingsFileKeeper(const char* programName, std::string path, const PlayerSettings& fromFile,
                       bool troubleTold = false)
        : programName_(programName), path_(std::move(path)), kept_(fromFile), failureTold_(troubleTold) {}

    void playerChanged(PlayerChange which, const PlayerSettings& now) override;

private:
    const char* programName_;
    std::string path_;
    PlayerSettings kept_;      // the file's settings with this run's changes
    SettingKeys unwritten_ = 0;  // changes that have not reached the file yet
    unsigned changes_ = 0;       // changes made, counted
    bool writing_ = false;       // a save is under way (waiting for the lock, maybe)
    bool failureTold_;
};

// The path as messages show it: cut short and with no control characters.
std::string shownSettingsPath(const std::string& path);

}  // namespace host
