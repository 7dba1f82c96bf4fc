// SPDX-License-Identifier: GPL-3.0-or-later
// A headless run's script: settings, then timed events.
#pragma once

#include "host/host.h"
#include "host/recording/sha256.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Generous bounds, so that a script can neither exhaust the memory nor
// overflow the clock: a million events take some 20 MB of script.
inline constexpr size_t kScriptMaxBytes = size_t{64} << 20;
inline constexpr size_t kScriptLineMaxBytes = size_t{16} << 20;
// The latest event time (over three years): the BIOS tick count, counted from
// the time of day at the start, stays far inside 32 bits.
inline constexpr int64_t kScriptLatestSeconds = 100000000;
inline constexpr int64_t kScriptLatestTimeUs = kScriptLatestSeconds * 1000000;
// A fifo or pipe that brings no more of the script for this long ends the
// reading with an error instead of blocking for ever.
inline constexpr int kScriptSilenceMs = 5000;

// The most bytes a recording carries of one file: more than the games'
// tables ever hold, and the title picture whole (7 + 64 000 bytes at most).
inline constexpr size_t kCarriedFileMaxBytes = size_t{64} << 10;
// The longest name of a program, a version or a carried file.
inline constexpr size_t kRecordingNameMaxBytes = 64;

enum class EventKind : uint8_t { Key, Type, Hold, Release, Mouse, Joystick, Shot, Cells, Close };

// Kept small (16 bytes), as a script may hold millions of events.
struct ScriptEvent {
    int64_t timeUs = 0;
    EventKind kind = EventKind::Key;
    uint8_t shiftBit = 0;  // Hold, Release
    BiosKey key{};         // Key
    int32_t value = 0;     // Mouse, Joystick; Type, Shot, Cells: the number of its text
};

// What a recorded session found at its start for one of the program's data
// files (a `file` line).
enum class CarriedKind : uint8_t { Bytes, Digest, None };
struct CarriedFile {
    std::string name;  // lower case, as the program names it
    CarriedKind kind = CarriedKind::None;
    std::string bytes;      // Bytes: the file's bytes
    Sha256Digest digest{};  // Bytes and Digest: the SHA-256 of the file's bytes
    int line = 0;           // where the script says so
};

// How a recording ends: without an `end` line (cut short, or no recording
// at all), or with one whose digest matches the bytes before it or not.
enum class RecordingEnd : uint8_t { None, Matches, Differs };

struct Script {
    int64_t startOfDayUs = 12 * 3600 * int64_t{1000000};
    bool mousePresent = true;
    bool joystickAttached = false;
    std::string toneLogPath;
    std::vector<ScriptEvent> events;  // in script order
    // The texts of the events, one after another: for Type the code page 437
    // bytes of its keystrokes, for Shot and Cells the file name.
    std::string texts;
    std::vector<uint32_t> textEnds;
    // A recording names its program (empty in a script written by hand),
    // the files its session started with and, once whole, its end.
    std::string programName;
    std::string programVersion;
    int programLine = 0;
    std::vector<CarriedFile> files;
    RecordingEnd end = RecordingEnd::None;

    bool isRecording() const { return !programName.empty(); }
    const CarriedFile* carried(std::string_view name) const;
    std::string_view text(const ScriptEvent& event) const;
    int32_t addText(std::string_view text);  // returns the text's number
};

// What the program that plays a script holds it to: a recording of another
// program, or one that carries a file the program does not read, is a
// broken script. Null: only the form of the names is checked.
struct ScriptRules {
    const char* programName = nullptr;
    const char* const* dataFiles = nullptr;  // ended by a null pointer
};

// Reads a script line by line as its bytes arrive, so that only the events
// and one unfinished line are held.
class ScriptParser {
public:
    explicit ScriptParser(Script& script, const ScriptRules& rules = {});
    // Takes the next bytes of the text. False at the first broken line or a
    // limit passed; error is then "line N: what is wrong".
    bool feed(std::string_view bytes, std::string& error);
    // The text has ended (its last line may lack a LF).
    bool finish(std::string& error);

private:
    // One whole line (without its LF; ended tells whether it had one).
    bool takeLine(std::string_view line, bool ended, std::string& error);
    bool parseLine(std::string_view line, std::string& error);
    bool parseRecordingLine(const std::vector<std::string_view>& words, std::string& error);
    bool failLine(const std::string& what, std::string& error) const;

    Script& script_;
    ScriptRules rules_;
    Sha256 digest_;         // of every byte before the end line
    bool sawEnd_ = false;
    bool lineWasEnd_ = false;
    std::string pending_;  // the start of a line not yet ended
    size_t totalBytes_ = 0;
    int lineNumber_ = 0;
    bool sawEvent_ = false;
    int64_t lastTimeUs_ = 0;
};

// Parses script text. On a broken line returns false and sets error to
// "line N: what is wrong".
bool parseScript(const std::string& text, Script& script, std::string& error, const ScriptRules& rules = {});

// Reads and parses the script file at path (a fifo or pipe too, /dev/stdin
// or "-" for standard input). False when it cannot be read, with error saying why, or when a
// line is broken, with error "PATH: line N: what is wrong".
bool loadScriptFile(const std::string& path, Script& script, std::string& error, const ScriptRules& rules = {});

}  // namespace host
