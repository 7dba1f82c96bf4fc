// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/settings/settings_file.h"

#include "common/data_file.h"
#include "host/startup/message_text.h"
#ifdef _WIN32
#include "host/windows/windows_calls.h"
#endif

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// More than any settings file a person writes; a bigger one is not ours.
constexpr size_t kLargestFile = 64 * 1024;

// The UTF-8 mark some editors put at the start. scanSettings steps over it, and editSettings
// counts a text of nothing else as empty.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// One setting: its key, the comment above it in a new file, how its value is
// read and written.
struct Setting {
    // Compared exactly, so upper and lower case matter.
    const char* key;
    const char* comment;
    // A new file's line for a setting with no value (the window size the
    // screen decides), to be taken up by hand.
    const char* unsetLine;
    // Returns false and leaves settings untouched when the value cannot be parsed.
    bool (*take)(std::string_view value, PlayerSettings& settings);
    // An empty result means there is no value to write: formatSettings then uses unsetLine, and
    // editSettings leaves the setting out.
    std::string (*text)(const PlayerSettings& settings);
};

// The field is written only when there is a value, so after a refused one it still holds the
// default or what an earlier line gave.
template <typename T>
bool takeInto(std::optional<T> value, T& field) {
    if (value) field = *value;
    return value.has_value();
}

// The position in this table is the setting's bit in SettingKeys and its place in a new file:
// window-size is bit 1, volume bit 4. Code here walks the table instead of naming settings, so a
// new one needs just a row. A row whose text can be empty must have an unsetLine, because
// formatSettings makes a string of it; window-size is the one such row.
const Setting kSettings[] = {
    {"fullscreen", "# Start in fullscreen: yes or no (Alt+Enter or F11 switches while playing).\n", nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseYesNo(v), s.fullscreen); },
     [](const PlayerSettings& s) { return yesNoText(s.fullscreen); }},
    {"window-size",
     "# Size of the window, WIDTHxHEIGHT. Without it the window is 960x720, or\n"
     "# 640x480 or 320x240 where the screen has no room for that.\n",
     "#window-size = 960x720\n",
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseWindowSize(v), s.windowSize); },
     [](const PlayerSettings& s) { return s.windowSize == WindowSize{} ? std::string() : windowSizeText(s.windowSize); }},
    {"scaling",
     "# sharp: whole multiples, then smoothed to the size; integer: whole\n"
     "# multiples only, black borders; smooth: smoothed from the start.\n",
     nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseScaling(v), s.scaling); },
     [](const PlayerSettings& s) { return scalingText(s.scaling); }},
    {"aspect", "# 4:3 as on the monitors of the time, or square pixels (320x200 as 8:5).\n", nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseAspect(v), s.aspect); },
     [](const PlayerSettings& s) { return aspectText(s.aspect); }},
    {"volume", "# Volume 0 to 100 (F8 and F9 while playing).\n", nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseVolume(v), s.volume); },
     [](const PlayerSettings& s) { return std::to_string(s.volume); }},
    {"mute", "# Sound off: yes or no (F7 while playing).\n", nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseYesNo(v), s.mute); },
     [](const PlayerSettings& s) { return yesNoText(s.mute); }},
    {"pause-in-background",
     "# The game stands still while its window is in the background or\n"
     "# minimised: yes or no.\n",
     nullptr,
     [](std::string_view v, PlayerSettings& s) { return takeInto(parseYesNo(v), s.pauseInBackground); },
     [](const PlayerSettings& s) { return yesNoText(s.pauseInBackground); }},
};
// Must not exceed the number of bits in unsigned, since the masks are built as 1u << i.
constexpr size_t kSettingCount = std::size(kSettings);

// The carriage return counts as a blank, so lines ending in CR LF read like the others. Text of
// blanks alone gives an empty view that does not point into the text.
std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Where the value that counts for each setting stands in the text.
struct ValueSpans {
    // Counted in bytes from the start of the whole text, byte order mark included. Offset and
    // length are set only where found is true and must not be read otherwise.
    size_t offset[kSettingCount];
    size_t length[kSettingCount];
    bool found[kSettingCount] = {};
};

// Reads every line of text into settings and notes where each value stands;
// complaint as parseSettings has it.
void scanSettings(std::string_view text, PlayerSettings& settings, ValueSpans& spans, std::string& complaint) {
    complaint.clear();
    // Only the starting position moves past the mark; text itself is not cut, so the offsets noted
    // below also fit the caller's string.
    size_t position = text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    int lineNumber = 0;
    int badLines = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        // A last line without a newline ends at the end of the text; position then lands one past
        // it and the loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view content = trimmed(text.substr(position, end - position));
        position = end + 1;
        ++lineNumber;
        // Blank and comment lines have been counted already, so the number in the complaint is the
        // one an editor shows.
        if (content.empty() || content[0] == '#') continue;
        const size_t equals = content.find('=');
        bool understood = false;
        if (equals != std::string_view::npos) {
            const std::string_view key = trimmed(content.substr(0, equals));
            const std::string_view value = trimmed(content.substr(equals + 1));
            for (size_t i = 0; i < kSettingCount && !understood; ++i) {
                // When the key fits but its value is refused, the search goes on, finds no other
                // row with that key, and the line ends up not understood. A later line with the
                // same key that is understood overwrites both the field and the span, so the last
                // such line counts.
                if (key != kSettings[i].key || !kSettings[i].take(value, settings)) continue;
                understood = true;
                spans.found[i] = true;
                // The subtraction needs a value that points into text. That holds because each
                // parser refuses empty text, so a value taken here has at least one character.
                spans.offset[i] = static_cast<size_t>(value.data() - text.data());
                spans.length[i] = value.size();
            }
        }
        if (understood) continue;
        if (badLines++ == 0)
            complaint = "line " + std::to_string(lineNumber) + " ('" + printableValue(content) + "') is not understood";
    }
    if (badLines > 1) complaint += ", nor are " + std::to_string(badLines - 1) + " more";
    if (badLines > 0) complaint += badLines > 1 ? "; those settings are the defaults" : "; that setting is the default";
}

// A path the system would refuse as too long: known before any folder of it
// is made.
bool tooLong(const std::string& path) {
    // PATH_MAX includes the closing null byte, so a path of exactly PATH_MAX characters is already
    // too long. NAME_MAX, used below for each part between slashes, does not include it, hence the
    // different comparison.
    if (path.size() >= PATH_MAX) return true;
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash - start > NAME_MAX) return true;
        start = slash + 1;
    }
    return false;
}

// Makes the folder and the ones above it that are missing.
bool makeFolders(const std::string& folder) {
    // An empty folder stands for a path without a slash, that is, the current folder, which needs
    // no making.
    if (folder.empty()) return true;
    struct stat info{};
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        // stat succeeded and left no reason behind, but updateSettingsFile builds its message from
        // errno, so one is set here.
        errno = ENOTDIR;
        return false;
    }
    size_t slash = folder.find_last_of('/');
    // Works upwards until a folder exists, then makes the missing ones on the way back: for
    // "/a/b/c" with only "/a" there, "/a/b" comes first. A slash at position 0 ends the climb, as
    // the root has no parent to make.
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) return false;
    // Another process may make the folder between the stat and the mkdir, so EEXIST counts as
    // success. New folders are open to their owner only.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string cannotRead(int errorNumber) { return std::string("cannot be read (") + std::strerror(errorNumber) + ")"; }

// Called once S_ISREG has failed, so the last text covers whatever kind is left.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no ordinary file";
}

}  // namespace

std::string settingsFilePath() {
#ifdef _WIN32
    // %APPDATA%\korvalinx, the folder of the installed games' tables too.
    const std::string folder = gamesFolder();
    // The empty path is passed on, not turned into "/settings.conf" at the root.
    if (folder.empty()) return {};
    return folder + "/settings.conf";
#endif
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is treated as unset, so the place does not depend on the
    // folder the game was started from.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/korvalinx/settings.conf";
}

std::string shownSettingsPath(const std::string& path) { return printableValue(path, 200); }

PlayerSettings parseSettings(std::string_view text, std::string& complaint) {
    PlayerSettings settings;
    // The spans are needed only by editSettings; here they are filled and dropped.
    ValueSpans spans;
    scanSettings(text, settings, spans, complaint);
    return settings;
}

std::string formatSettings(const PlayerSettings& settings) {
    std::string text =
        "# Settings of Korva Linx and Korva Linx Classic, shared by both games.\n"
        "# The games write this file when you change something in their window;\n"
        "# you may edit it too. Options on the command line (korvalinx --help)\n"
        "# override it for one run.\n"
        "\n";
    // Lines come in table order. A window size of 0x0 has no text, so its line is the
    // commented-out example, which reads back as no size.
    for (const Setting& setting : kSettings) {
        const std::string value = setting.text(settings);
        text += setting.comment;
        text += value.empty() ? std::string(setting.unsetLine) : std::string(setting.key) + " = " + value + "\n";
    }
    return text;
}

SettingKeys differingSettings(const PlayerSettings& a, const PlayerSettings& b) {
    SettingKeys keys = 0;
    // Compares the written form, so a bit means that the line in the file would change. Volume
    // from 50 to 60 gives bit 4 (16); with mute changed as well the result is 48.
    for (size_t i = 0; i < kSettingCount; ++i)
        if (kSettings[i].text(a) != kSettings[i].text(b)) keys |= 1u << i;
    return keys;
}

std::string editSettings(std::string_view text, const PlayerSettings& settings, SettingKeys keys) {
    // Handling empty text here also guarantees that edited is not empty where back() is called
    // below.
    if (trimmed(text).empty() || trimmed(text) == kByteOrderMark) {
        PlayerSettings fresh;
        for (size_t i = 0; i < kSettingCount; ++i) {
            // Each named value goes through its text into a set of defaults, so settings not named
            // in keys are written as defaults whatever settings holds for them. A window size of
            // 0x0 has empty text, which take refuses, and so stays unset.
            if ((keys & (1u << i)) != 0) kSettings[i].take(kSettings[i].text(settings), fresh);
        }
        return formatSettings(fresh);
    }
    PlayerSettings ignored;
    ValueSpans spans;
    std::string complaint;
    // Only the spans matter: the values and complaints of the old text play no part in the edit.
    scanSettings(text, ignored, spans, complaint);
    // The values in place, from the end of the text so that the offsets
    // before stay right.
    std::string edited(text);
    bool done[kSettingCount] = {};
    for (;;) {
        // kSettingCount stands for none chosen yet. Each round picks the remaining value that
        // stands furthest back. Were "yes" near the top replaced by "no" first, all later offsets
        // would be one too high.
        size_t latest = kSettingCount;
        for (size_t i = 0; i < kSettingCount; ++i) {
            if ((keys & (1u << i)) == 0 || done[i] || !spans.found[i] || kSettings[i].text(settings).empty()) continue;
            if (latest == kSettingCount || spans.offset[i] > spans.offset[latest]) latest = i;
        }
        if (latest == kSettingCount) break;
        done[latest] = true;
        // Only the value's own characters are replaced, so the spacing around it and a carriage
        // return at the line's end stay.
        edited.replace(spans.offset[latest], spans.length[latest], kSettings[latest].text(settings));
    }
    std::string added;
    for (size_t i = 0; i < kSettingCount; ++i) {
        // What is left has no line that was understood. A line with the right key but a refused
        // value stays in the text, and the good line is added after it.
        if ((keys & (1u << i)) == 0 || done[i] || kSettings[i].text(settings).empty()) continue;
        added += std::string(kSettings[i].comment) + kSettings[i].key + " = " + kSettings[i].text(settings) + "\n";
    }
    if (!added.empty()) {
        // Without this the first added comment would run on from an unfinished last line.
        if (edited.back() != '\n') edited += '\n';
        // A blank line between what was there and what is added.
        const size_t previousEnd = edited.size() >= 2 ? edited.rfind('\n', edited.size() - 2) : std::string::npos;
        // The search starts before the final newline, so it finds the one that ends the line
        // above. In "a = 1\nb = 2\n", 12 characters long, it finds position 5, and the last line
        // starts at 6 and is 5 long. That line is not blank, so an empty one is put in.
        const size_t lastStart = previousEnd == std::string::npos ? 0 : previousEnd + 1;
        if (!trimmed(std::string_view(edited).substr(lastStart, edited.size() - 1 - lastStart)).empty()) edited += '\n';
        edited += added;
    }
    return edited;
}

SettingsFound readSettingsText(const std::string& path, std::string& text, std::string& complaint) {
    text.clear();
    complaint.clear();
    // Comes before stat so that an overlong path is Unreadable even where its folders are missing,
    // and updateSettingsFile makes none of them.
    if (tooLong(path)) {
        complaint = cannotRead(ENAMETOOLONG);
        return SettingsFound::Unreadable;
    }
    struct stat status{};
    if (stat(path.c_str(), &status) != 0) {
        // A link that leads to nothing holds no settings either; saving
        // tells of it.
        if (errno == ENOENT) return SettingsFound::Missing;
        complaint = cannotRead(errno);
        return SettingsFound::Unreadable;
    }
    // Never opened for reading: a fifo would wait for a writer for ever.
    if (!S_ISREG(status.st_mode)) {
        complaint = std::string("is ") + kindOf(status.st_mode) + ", not a settings file";
        return SettingsFound::Unreadable;
    }
    // Cleared first so that a value found after a failure comes from this read; if it is still 0
    // the message gives no reason.
    errno = 0;
    if (!readWholeFile(path, text, kLargestFile + 1)) {
        complaint = errno != 0 ? cannotRead(errno) : "cannot be read";
        return SettingsFound::Unreadable;
    }
    // The limit passed above is one byte over the largest size, which tells a file of exactly
    // 65536 bytes, still accepted, from a longer one.
    if (text.size() > kLargestFile) {
        text.clear();
        complaint = "is too large to be a settings file";
        return SettingsFound::Unreadable;
    }
    return SettingsFound::Read;
}

PlayerSettings readSettingsFile(const std::string& path, std::string& complaint, bool* unreadable) {
    std::string text;
    const SettingsFound found = readSettingsText(path, text, complaint);
    // Set only for a file that could not be taken as a whole. Lines not understood show in the
    // complaint alone.
    if (unreadable != nullptr) *unreadable = found == SettingsFound::Unreadable;
    if (found == SettingsFound::Unreadable) {
        complaint += "; the settings are the defaults, and the file is left as it is";
        return PlayerSettings{};
    }
    // A missing file comes here with empty text, which parses to the defaults and an empty
    // complaint.
    return parseSettings(text, complaint);
}

bool updateSettingsFile(const std::string& path, const PlayerSettings& settings, SettingKeys keys,
                        std::string& error) {
    // First for what a file that cannot be taken is told as: what is merged
    // is read again under the lock, below.
    std::string text;
    const SettingsFound found = readSettingsText(path, text, error);
    if (found == SettingsFound::Unreadable) {
        error = "the file " + error + ", so it is left as it is";
        return false;
    }
    // The folder must be there before updateFileAtomically, whose lock and new file belong to it.
    if (found == SettingsFound::Missing) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        if (!makeFolders(folder)) {
            error = std::string("cannot make its folder (") + std::strerror(errno) + ")";
            return false;
        }
    }
    // Read, edited and replaced under the save lock of its folder, so that
    // each game's change of each key reaches the file whatever other games
    // change at the same moment.
    bool unchanged = false;
    // The function passed in returns false both for an error and for nothing to do; unchanged
    // tells the two apart afterwards.
    const bool written = updateFileAtomically(
        path, FileReading{kLargestFile + 1},
        [&](bool exists, const std::string& current, std::string& replacement, std::string& why) {
            // The size is checked again because the file may have grown since the first read,
            // which was made without the lock.
            if (exists && current.size() > kLargestFile) {
                why = "the file is too large to be a settings file, so it is left as it is";
                return false;
            }
            replacement = editSettings(exists ? current : std::string(), settings, keys);
            // The file already holds these values, so it is not replaced and the call still
            // succeeds.
            if (exists && replacement == current) {
                unchanged = true;
                return false;
            }
            // The games would not read it back.
            if (replacement.size() > kLargestFile) {
                why = "the file would grow past " + std::to_string(kLargestFile) +
                      " bytes, more than the games read, so it is left as it is";
                return false;
            }
            return true;
        },
        error, Replacement::KeepingHardLinks);
    if (written || unchanged) return true;
    error = printableValue(error, 300);
    return false;
}

void SettingsFileKeeper::playerChanged(PlayerChange which, const PlayerSettings& now) {
    // Starts from kept_ and copies only what the player changed. now may also hold values the
    // command line set for this run, and taking it whole would put them in the file.
    PlayerSettings next = kept_;
    switch (which) {
    case PlayerChange::Fullscreen:
        next.fullscreen = now.fullscreen;
        break;
    case PlayerChange::WindowSize:
        next.windowSize = now.windowSize;
        break;
    case PlayerChange::Volume:
        // A volume key turns the sound on as well.
        next.volume = now.volume;
        next.mute = now.mute;
        break;
    case PlayerChange::Mute:
        next.mute = now.mute;
        break;
    }
    const SettingKeys changed = differingSettings(kept_, next);
    // Nothing is tried without a real change, so bits left in unwritten_ by a failed save wait for
    // the next one.
    if (changed == 0) return;
    kept_ = next;
    // Bits add up across failed saves: if saving the volume fails and mute is changed later, that
    // save carries both.
    unwritten_ |= changed;
    ++changes_;
    // A change made while a save of this game waits for the lock (the
    // window answers meanwhile) goes along with that save.
    if (writing_) return;
    // Guards against a nested call, made while the save below waits: that call only records its
    // change and returns, leaving the loop to write it.
    writing_ = true;
    for (;;) {
        // The keys are passed by value, so a change recorded during the save may not be among
        // them. If changes_ went from 3 to 4 meanwhile, the loop saves again with the new bits,
        // and unwritten_ is cleared only after a pass with no new change.
        const unsigned changesBefore = changes_;
        std::string error;
        if (!updateSettingsFile(path_, kept_, unwritten_, error)) {
            if (!failureTold_)
                std::fprintf(stderr, "%s: %s: the settings are not kept: %s\n", programName_,
                             shownSettingsPath(path_).c_str(), error.c_str());
            failureTold_ = true;
            // kept_ and unwritten_ stay as they are, which is what lets the next change bring this
            // one along.
            break;
        }
        if (changes_ == changesBefore) {
            unwritten_ = 0;
            break;
        }
    }
    writing_ = false;
}

}  // namespace host
