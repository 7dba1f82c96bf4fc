// A headless run's script: settings, then timed events.
#pragma once

#include "host/host.h"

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

enum class EventKind : uint8_t { Key, Type, Hold, Release, Mouse, Joystick, Shot, Cells, Close };

// Kept small (16 bytes), as a script may hold millions of events.
struct ScriptEvent {
    int64_t timeUs = 0;
    EventKind kind = EventKind::Key;
    uint8_t shiftBit = 0;  // Hold, Release
    BiosKey key{};         // Key
    int32_t value = 0;     // Mouse, Joystick; Type, Shot, Cells: the number of its text
};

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

    std::string_view text(const ScriptEvent& event) const;
    int32_t addText(std::string_view text);  // returns the text's number
};

// Reads a script line by line as its bytes arrive, so that only the events
// and one unfinished line are held.
class ScriptParser {
public:
    explicit ScriptParser(Script& script);
    // Takes the next bytes of the text. False at the first broken line or a
    // limit passed; error is then "line N: what is wrong".
    bool feed(std::string_view bytes, std::string& error);
    // The text has ended (its last line may lack a LF).
    bool finish(std::string& error);

private:
    bool parseLine(std::string_view line, std::string& error);
    bool failLine(const std::string& what, std::string& error) const;

    Script& script_;
    std::string pending_;  // the start of a line not yet ended
    size_t totalBytes_ = 0;
    int lineNumber_ = 0;
    bool sawEvent_ = false;
    int64_t lastTimeUs_ = 0;
};

// Parses script text. On a broken line returns false and sets error to
// "line N: what is wrong".
bool parseScript(const std::string& text, Script& script, std::string& error);

// Reads and parses the script file at path (a fifo or pipe too, /dev/stdin
// or "-" for standard input). False when it cannot be read, with error saying why, or when a
// line is broken, with error "PATH: line N: what is wrong".
bool loadScriptFile(const std::string& path, Script& script, std::string& error);

}  // namespace host
