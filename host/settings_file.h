// The settings file of the desktop games: one file for both,
// $XDG_CONFIG_HOME/korvalinx/settings.conf, "key = value" lines with #
// comments. Read once at the start of a window run; written whole, through a
// temporary file and a rename, whenever the player changes something in the
// window, so that a crash or a full disk never leaves half a file.
#pragma once

#include "host/player_settings.h"
#include "host/window_backend.h"

#include <string>
#include <string_view>

namespace host {

// The file's place from the environment: $XDG_CONFIG_HOME (when absolute) or
// $HOME/.config, then korvalinx/settings.conf. Empty when neither is set.
std::string settingsFilePath();

// Reads settings text. Every line that is not understood leaves its setting
// at the default; complaint then tells of the first such line and how many
// there were (empty when all was understood).
PlayerSettings parseSettings(std::string_view text, std::string& complaint);

// The whole file as the games write it, with comments.
std::string formatSettings(const PlayerSettings& settings);

// Reads the file at path. A missing file gives the defaults and no
// complaint; one that cannot be read, or is not understood, gives the
// defaults (for the lines concerned) and a complaint of one line.
PlayerSettings readSettingsFile(const std::string& path, std::string& complaint);

// Writes the file at path (making its folder when needed): the old file stays
// whole until the new one has been written out and takes its place. False,
// with the reason in error, when that fails.
bool writeSettingsFile(const std::string& path, const PlayerSettings& settings, std::string& error);

// Keeps what the player changes in the window in the settings file; what the
// command line set for this run alone stays out of it. A file that cannot be
// written is told of once, on standard error.
class SettingsFileKeeper final : public SettingsKeeper {
public:
    SettingsFileKeeper(const char* programName, std::string path, const PlayerSettings& fromFile)
        : programName_(programName), path_(std::move(path)), kept_(fromFile) {}

    void playerChanged(PlayerChange which, const PlayerSettings& now) override;

private:
    const char* programName_;
    std::string path_;
    PlayerSettings kept_;
    bool failureTold_ = false;
};

}  // namespace host
