/*
 * Loads the player's settings from a text file and writes the whole file anew when one of them
 * changes. Reading collects the file in memory, splits it into lines and hands each key and value
 * to the matching parser, starting from the defaults. Writing formats all settings into a
 * temporary file beside the target, flushes it and renames it over the old one. The keeper ties
 * this to the window: it holds the settings last read or written, merges in the one that changed,
 * and moves on to the new state only after the write succeeded.
 */
#include "host/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

namespace {

// More than any settings file a person writes; a bigger one is not ours.
constexpr size_t kLargestFile = 64 * 1024;

// The carriage return is among the blanks, so a file with CR LF line ends gives the same keys and
// values.
std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Takes one "key = value" line into settings; false when it is not understood.
bool takeLine(std::string_view key, std::string_view value, PlayerSettings& settings) {
    // As in the branches below, the field is written only when the value parses. A refused value
    // returns false just like an unknown key, and the field keeps what it had.
    if (key == "fullscreen") {
        auto v = parseYesNo(value);
        if (v) settings.fullscreen = *v;
        return v.has_value();
    }
    if (key == "window-size") {
        auto v = parseWindowSize(value);
        if (v) settings.windowSize = *v;
        return v.has_value();
    }
    if (key == "scaling") {
        auto v = parseScaling(value);
        if (v) settings.scaling = *v;
        return v.has_value();
    }
    if (key == "aspect") {
        auto v = parseAspect(value);
        if (v) settings.aspect = *v;
        return v.has_value();
    }
    if (key == "volume") {
        auto v = parseVolume(value);
        if (v) settings.volume = *v;
        return v.has_value();
    }
    if (key == "mute") {
        auto v = parseYesNo(value);
        if (v) settings.mute = *v;
        return v.has_value();
    }
    if (key == "pause-in-background") {
        auto v = parseYesNo(value);
        if (v) settings.pauseInBackground = *v;
        return v.has_value();
    }
    // An unknown key; parseSettings counts the line as not understood.
    return false;
}

// A line as it may be shown in a message: printable ASCII, cut short.
std::string shownLine(std::string_view line) {
    std::string shown;
    // Works on bytes, so a character of two bytes in UTF-8 shows as two question marks. Where char
    // is signed such bytes are negative and fail the first comparison; where it is not, they fail
    // the second.
    for (char c : line.substr(0, 40)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (line.size() > 40) shown += "...";
    return shown;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        // A signal arrived before anything was written; done has not moved, so the same piece is
        // tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of zero bytes sets no errno, yet the caller's message is built from it, so a
            // reason is given here.
            if (written == 0) errno = ENOSPC;
            return false;
        }
        // write may take only part of the text; the next round goes on from there.
        done += static_cast<size_t>(written);
    }
    return true;
}

// Makes the folder and the ones above it that are missing.
bool makeFolders(const std::string& folder) {
    if (folder.empty()) return true;
    struct stat info{};
    if (stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        // The path exists but is no folder. stat left no error behind, so one is set for the
        // caller's message.
        errno = ENOTDIR;
        return false;
    }
    size_t slash = folder.find_last_of('/');
    // Parents come first, as mkdir makes one level only. When a parent fails, its errno is still
    // there for the message.
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash))) return false;
    // EEXIST is accepted because another process may have made the folder since the stat.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string settingsFilePath() {
#ifdef _WIN32
    // %APPDATA%\korvalinx, the folder of the installed games' tables too.
    const char* appData = std::getenv("APPDATA");
    if (appData == nullptr || appData[0] == '\0') return {};
    return std::string(appData) + "/korvalinx/settings.conf";
#endif
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is taken; otherwise the place falls back to .config under HOME.
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        // With no base at all the result is empty, not a path starting at the root.
        if (home == nullptr || home[0] == '\0') return {};
        base = std::string(home) + "/.config";
    }
    return base + "/korvalinx/settings.conf";
}

PlayerSettings parseSettings(std::string_view text, std::string& complaint) {
    PlayerSettings settings;
    complaint.clear();
    int lineNumber = 0;
    int badLines = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Cuts the finished line off the front. When no newline was found, line already took all
        // the rest, and the empty view ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        std::string_view content = trimmed(line);
        // Skipped only after the count went up, so line numbers in the complaint match the file.
        if (content.empty() || content[0] == '#') continue;
        size_t equals = content.find('=');
        // The order matters: without an equals sign equals is npos, and equals + 1 would wrap
        // round to 0. The split is at the first equals sign, so a second one belongs to the value.
        bool understood = equals != std::string_view::npos &&
                          takeLine(trimmed(content.substr(0, equals)), trimmed(content.substr(equals + 1)), settings);
        if (understood) continue;
        // Quotes the first bad line only. Two bad lines give "nor are 1 more" and the plural
        // ending.
        if (badLines++ == 0)
            complaint = "line " + std::to_string(lineNumber) + " ('" + shownLine(content) + "') is not understood";
    }
    if (badLines > 1) complaint += ", nor are " + std::to_string(badLines - 1) + " more";
    if (badLines > 0) complaint += badLines > 1 ? "; those settings are the defaults" : "; that setting is the default";
    return settings;
}

std::string formatSettings(const PlayerSettings& s) {
    // Neighbouring literals are joined before any + is applied, so each + has a std::string on one
    // side. The text is built from the settings alone, so nothing from an existing file is carried
    // over.
    return "# Settings of Korva Linx and Korva Linx Classic, shared by both games.\n"
           "# The games write this file when you change something in their window;\n"
           "# you may edit it too. Options on the command line (korvalinx --help)\n"
           "# override it for one run.\n"
           "\n"
           "# Start in fullscreen: yes or no (Alt+Enter or F11 switches while playing).\n"
           "fullscreen = " + yesNoText(s.fullscreen) + "\n"
           "# Size of the window, WIDTHxHEIGHT.\n"
           "window-size = " + windowSizeText(s.windowSize) + "\n"
           "# sharp: whole multiples, then smoothed to the size; integer: whole\n"
           "# multiples only, black borders; smooth: smoothed from the start.\n"
           "scaling = " + scalingText(s.scaling) + "\n"
           "# 4:3 as on the monitors of the time, or square pixels (320x200 as 8:5).\n"
           "aspect = " + aspectText(s.aspect) + "\n"
           "# Volume 0 to 100 (F8 and F9 while playing).\n"
           "volume = " + std::to_string(s.volume) + "\n"
           "# Sound off: yes or no (F7 while playing).\n"
           "mute = " + yesNoText(s.mute) + "\n"
           "# The game stands still while its window is in the background or\n"
           "# minimised: yes or no.\n"
           "pause-in-background = " + yesNoText(s.pauseInBackground) + "\n";
}

PlayerSettings readSettingsFile(const std::string& path, std::string& complaint) {
    complaint.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A file that is not there is the normal first run: defaults, and no complaint.
        if (errno != ENOENT) complaint = std::string("cannot be read (") + std::strerror(errno) + "); the settings are the defaults";
        return PlayerSettings{};
    }
    std::string text;
    std::vector<char> buffer(8192);
    bool failed = false;
    for (;;) {
        ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            complaint = std::string("cannot be read (") + std::strerror(errno) + "); the settings are the defaults";
            failed = true;
            break;
        }
        if (got == 0) break;
        text.append(buffer.data(), static_cast<size_t>(got));
        // Checked after each piece, so at most one buffer of 8192 bytes is held beyond the limit,
        // however long the file is.
        if (text.size() > kLargestFile) {
            complaint = "is too large to be a settings file; the settings are the defaults";
            failed = true;
            break;
        }
    }
    close(fd);
    // Must return before parseSettings, which clears the complaint and would parse a partial text.
    if (failed) return PlayerSettings{};
    return parseSettings(text, complaint);
}

bool writeSettingsFile(const std::string& path, const PlayerSettings& settings, std::string& error) {
    auto fail = [&](const std::string& what) {
        // Reads errno at the moment of the call, so it has to still hold the error of the step
        // that failed.
        error = what + ": " + std::strerror(errno);
        return false;
    };
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!makeFolders(folder)) return fail("cannot make the folder " + folder);
    // In the same folder as the target, because rename works only within one file system. mkostemp
    // needs the six X at the end and replaces them in place, so temporary then holds the real
    // name.
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot write in " + (folder.empty() ? std::string(".") : folder));
    // mkostemp makes the file readable by its owner only; this opens it for reading by others,
    // whatever the umask.
    fchmod(fd, 0644);
    // The data must be on the disk before the rename. Otherwise a crash could leave the new name
    // on a file whose contents never arrived.
    const bool written = writeAll(fd, formatSettings(settings)) && fsync(fd) == 0;
    const int writeErrno = errno;
    // Some file systems report a failed write only on close, so its result counts as well.
    const bool closed = close(fd) == 0;
    if (!written || !closed) {
        if (!written) errno = writeErrno;
        unlink(temporary.c_str());
        return fail("cannot write " + temporary);
    }
    // Takes the old file's place in one step: a reader finds either the old text or the new, never
    // half of one.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        unlink(temporary.c_str());
        // unlink may change errno, so the reason the rename failed is put back for fail.
        errno = renameErrno;
        return fail("cannot replace " + path);
    }
    // The rename itself reaches the disk with the folder.
    int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or flush the folder is no error for the caller, as the file has already been
    // replaced.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void SettingsFileKeeper::playerChanged(PlayerChange which, const PlayerSettings& now) {
    // Merges only the changed field into the last kept settings, so other values in now that hold
    // for this run alone are not written.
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
    // Setting a value to what is already kept causes no write.
    if (next == kept_) return;
    std::string error;
    if (!writeSettingsFile(path_, next, error)) {
        if (!failureTold_) std::fprintf(stderr, "%s: the settings are not kept: %s\n", programName_, error.c_str());
        // Set at the first failure and not cleared again, so the message appears once however many
        // saves fail.
        failureTold_ = true;
        return;
    }
    // Comes only after a successful write. After a failure kept_ still has the old value, so the
    // same change made again is not taken for unchanged and is tried once more.
    kept_ = next;
}

}  // namespace host
