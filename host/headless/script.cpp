// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/script.h"

#include "host/pc/cp437.h"
#include "host/headless/script_keys.h"
#include "host/recording/base64.h"
#include "host/startup/message_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace host {

namespace {

// Parses a script or a recording, arriving in pieces of any size, into settings, carried files and
// timed events. loadScriptFile reads chunks and passes them to ScriptParser::feed, which cuts them
// into lines; takeLine has each line parsed and then adds its bytes to a running digest, against
// which the end line is checked. Settings must precede the first event, and event times may not go
// back. The texts of events lie joined in one string, and an event holds the index of its own.
// finish must follow the last feed, or a last line without a newline is lost.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        // Blanks at the end of the line leave an empty run, which is no word. The words are views
        // into line: they live only as long as it does, and parseLine uses their addresses to find
        // positions in the line.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal number of seconds, e.g. "12.345", as whole microseconds (digits
// past the sixth of the fraction are dropped). A number past the latest time
// a script may use gives kScriptLatestTimeUs + 1.
std::optional<int64_t> parseSeconds(std::string_view text) {
    int64_t whole = 0;
    size_t i = 0;
    if (text.empty()) return std::nullopt;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // The value stops growing once it is past the limit, so a number of any length cannot
        // overflow, while its remaining characters are still checked to be digits.
        if (whole <= kScriptLatestSeconds) whole = whole * 10 + (text[i] - '0');
    }
    // At least one digit must stand before the point, so ".5" is refused, and so is "5." further
    // down.
    if (i == 0) return std::nullopt;
    int64_t micros = 0;
    if (i < text.size()) {
        ++i;  // the point
        if (i == text.size()) return std::nullopt;
        // The value of the first digit after the point, in microseconds. "12.345" adds 300000,
        // 40000 and 5000, which gives 12345000 in all. After six digits the scale has become 0, so
        // further digits add nothing.
        int64_t scale = 100000;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            micros += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    // One past the limit instead of no value, so that the caller can tell a time that is too late
    // from a word that is no number.
    if (whole > kScriptLatestSeconds) return kScriptLatestTimeUs + 1;
    return whole * 1000000 + micros;
}

// Gives no value for an empty word, a lone minus, a plus sign or a number outside lowest..highest.
std::optional<int32_t> parseInteger(std::string_view text, int32_t lowest, int32_t highest) {
    if (text.empty()) return std::nullopt;
    bool negative = text[0] == '-';
    size_t i = negative ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Stops long before the 64-bit value could overflow, however many digits follow. The bound
        // also caps what lowest and highest can usefully be.
        if (value > 100000000) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int64_t> parseTimeOfDay(std::string_view text) {
    // The length is tested first, since the fixed positions up to 7 are read without further
    // checks.
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    // Gives -1 for anything but two digits, which the range tests below then refuse together with
    // values that are too large.
    auto two = [&](size_t at) -> int {
        char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    int hours = two(0), minutes = two(3), seconds = two(6);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    int64_t micros = 0;
    if (text.size() > 8) {
        // Eight characters, the point and at most six digits make 15. Unlike parseSeconds, more
        // digits are an error here and are not dropped.
        if (text[8] != '.' || text.size() == 9 || text.size() > 15) return std::nullopt;
        int64_t scale = 100000;
        for (size_t i = 9; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            micros += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    // 01:02:03.5 gives 3723 seconds and so 3723500000. The factor is 64 bits wide because a day in
    // microseconds does not fit in 32.
    return ((hours * 60 + minutes) * 60 + seconds) * int64_t{1000000} + micros;
}

std::string quoted(std::string_view value) { return "'" + printableValue(value) + "'"; }

bool holdsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A name a recording may use for its program or a file: lower-case letters,
// digits, '.', '_' and '-', not beginning with '.', so that it names no
// folder and no other file whatever the system.
bool isRecordingName(std::string_view name) {
    if (name.empty() || name.size() > kRecordingNameMaxBytes || name[0] == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
    return true;
}

// A version as a build names itself: letters, digits, '.', '+', '~', '_', '-'.
bool isVersionWord(std::string_view version) {
    if (version.empty() || version.size() > kRecordingNameMaxBytes) return false;
    for (char c : version)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
              c == '~' || c == '_' || c == '-'))
            return false;
    return true;
}

// The list must end with a null pointer, as nothing else stops the loop.
bool listed(const char* const* names, std::string_view name) {
    for (const char* const* n = names; *n != nullptr; ++n)
        if (name == *n) return true;
    return false;
}

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";
// What one read of a script file takes at most.
constexpr size_t kChunkBytes = size_t{1} << 16;

}  // namespace

// A text runs from the end of the one before it to its own end: after "ab" and "cde" textEnds
// holds 2 and 5, so index 1 starts at 2 and is 3 bytes long. Only an event whose value is such an
// index may be passed. The view is lost when texts grows.
std::string_view Script::text(const ScriptEvent& event) const {
    const auto index = static_cast<size_t>(event.value);
    const uint32_t start = index == 0 ? 0 : textEnds[index - 1];
    return std::string_view(texts).substr(start, textEnds[index] - start);
}

// The pointer leads into files and no longer holds once another file is added.
const CarriedFile* Script::carried(std::string_view name) const {
    for (const CarriedFile& file : files)
        if (file.name == name) return &file;
    return nullptr;
}

int32_t Script::addText(std::string_view text) {
    texts.append(text);
    textEnds.push_back(static_cast<uint32_t>(texts.size()));
    return static_cast<int32_t>(textEnds.size() - 1);
}

ScriptParser::ScriptParser(Script& script, const ScriptRules& rules) : script_(script), rules_(rules) {
    // Empties the caller's script, so that nothing from an earlier parse mixes with this one.
    script_ = Script{};
}

bool ScriptParser::failLine(const std::string& what, std::string& error) const {
    error = "line " + std::to_string(lineNumber_) + ": " + what;
    return false;
}

bool ScriptParser::feed(std::string_view bytes, std::string& error) {
    auto failOnNextLine = [&](const std::string& what) {
        // lineNumber_ counts the lines already handed to parseLine, so the line still being
        // gathered is the next one.
        error = "line " + std::to_string(lineNumber_ + 1) + ": " + what;
        return false;
    };
    // Counted over all calls, so the limit holds for the whole script however it is cut into
    // pieces.
    totalBytes_ += bytes.size();
    if (totalBytes_ > kScriptMaxBytes)
        return failOnNextLine("the script is longer than " + std::to_string(kScriptMaxBytes >> 20) + " MiB");
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        const std::string_view piece = bytes.substr(start, end == std::string_view::npos ? end : end - start);
        // Tested before anything is appended, so pending_ never grows past the limit, even when no
        // newline ever comes.
        if (pending_.size() + piece.size() > kScriptLineMaxBytes)
            return failOnNextLine("the line is longer than " + std::to_string(kScriptLineMaxBytes >> 20) + " MiB");
        if (end == std::string_view::npos) {
            // The start of a line whose end comes with a later call: "at 1 cl" and then "ose" with
            // a newline are parsed as the one line "at 1 close".
            pending_.append(piece);
            return true;
        }
        start = end + 1;
        if (pending_.empty()) {
            // A line that lies whole in bytes is parsed where it is, without a copy.
            if (!takeLine(piece, true, error)) return false;
        } else {
            pending_.append(piece);
            // The parser gets a view of pending_, so the string may be emptied only after this
            // call. What the script keeps of the line has been copied by then.
            const bool parsed = takeLine(pending_, true, error);
            // A long line's room is given back, not kept for the whole run.
            if (pending_.capacity() > kChunkBytes) std::string().swap(pending_);
            pending_.clear();
            if (!parsed) return false;
        }
    }
    return true;
}

bool ScriptParser::finish(std::string& error) {
    if (pending_.empty()) return true;
    // The line is passed as not ended, so that the digest gains no newline that the input does not
    // have.
    const bool parsed = takeLine(pending_, false, error);
    pending_.clear();
    return parsed;
}

bool ScriptParser::takeLine(std::string_view line, bool ended, std::string& error) {
    lineWasEnd_ = false;
    if (!parseLine(line, error)) return false;
    // The end line's digest covers every byte before it, exactly as stored.
    if (!lineWasEnd_ && !sawEnd_) {
        // Added only after parsing, so an end line is compared with the digest of the lines before
        // it. This line still has its byte order mark and carriage return, which parseLine strips
        // only from its own view.
        digest_.add(line);
        if (ended) digest_.add("\n");
    }
    return true;
}

bool ScriptParser::parseRecordingLine(const std::vector<std::string_view>& words, std::string& error) {
    auto fail = [&](const std::string& what) { return failLine(what, error); };
    const std::string_view first = words[0];
    if (first == "end") {
        Sha256Digest digest{};
        if (words.size() != 3 || words[1] != "sha256" || !digestFromHex(words[2], digest))
            return fail("end takes sha256 and 64 hexadecimal digits");
        // A digest that differs does not fail the parse; the result is kept for the caller to
        // judge. finish runs only once for a script, since nothing but blank lines is accepted
        // after this one.
        script_.end = digest == digest_.finish() ? RecordingEnd::Matches : RecordingEnd::Differs;
        sawEnd_ = true;
        lineWasEnd_ = true;
        return true;
    }
    // The end line has returned above, so it may follow events, while program and file lines may
    // not.
    if (sawEvent_) return fail("setting " + quoted(first) + " after the first event");
    if (first == "program") {
        if (words.size() != 3) return fail("program takes a name and a version");
        if (!script_.programName.empty()) return fail("a second program line");
        if (!isRecordingName(words[1])) return fail(quoted(words[1]) + " is not a program's name");
        if (!isVersionWord(words[2])) return fail(quoted(words[2]) + " is not a version");
        // Without a name in the rules, a recording of any program is accepted.
        if (rules_.programName != nullptr && words[1] != rules_.programName)
            return fail("the recording is of " + std::string(words[1]) + ", not of " + rules_.programName);
        script_.programName = std::string(words[1]);
        script_.programVersion = std::string(words[2]);
        script_.programLine = lineNumber_;
        return true;
    }
    // file NAME base64 [DATA] | file NAME sha256 HEX | file NAME none; the
    // base64 of an empty file is no word at all.
    if (words.size() < 3 || words.size() > 4) return fail("file takes a name, a kind and its data");
    CarriedFile file;
    file.name = std::string(words[1]);
    file.line = lineNumber_;
    if (!isRecordingName(file.name)) return fail(quoted(file.name) + " is not a file's name (lower case, no folder)");
    if (rules_.dataFiles != nullptr && !listed(rules_.dataFiles, file.name))
        return fail(std::string(rules_.programName != nullptr ? rules_.programName : "the program") +
                    " reads no file " + file.name);
    if (script_.carried(file.name) != nullptr) return fail("a second file line for " + file.name);
    const std::string_view kind = words[2];
    const std::string_view data = words.size() == 4 ? words[3] : std::string_view{};
    if (kind == "base64") {
        const std::string tooLarge = "a carried file holds at most " + std::to_string(kCarriedFileMaxBytes >> 10) + " KiB";
        // Longer text is not even decoded.
        if (data.size() > (kCarriedFileMaxBytes + 2) / 3 * 4) return fail(tooLarge);
        if (!bytesFromBase64(data, file.bytes)) return fail("the data of " + file.name + " is not base64");
        // The test on the text rounds up to whole groups of four characters and can let up to two
        // bytes too many through. A limit of 10 bytes, say, would allow 16 characters, which can
        // hold 12 bytes.
        if (file.bytes.size() > kCarriedFileMaxBytes) return fail(tooLarge);
        file.kind = CarriedKind::Bytes;
        // Computed here so that a file carried whole has a digest just like one carried only by
        // its digest.
        file.digest = sha256Of(file.bytes);
    } else if (kind == "sha256") {
        if (!digestFromHex(data, file.digest)) return fail("sha256 takes 64 hexadecimal digits");
        file.kind = CarriedKind::Digest;
    } else if (kind == "none") {
        if (words.size() != 3) return fail("none takes nothing");
        file.kind = CarriedKind::None;
    } else {
        return fail("a file is carried as base64, sha256 or none, not " + quoted(kind));
    }
    // Added only when every check has passed, so a refused line leaves no half-filled file behind.
    script_.files.push_back(std::move(file));
    return true;
}

bool ScriptParser::parseLine(std::string_view line, std::string& error) {
    // Counted before anything can fail, so that messages name this line. Blank lines and comments
    // count too.
    ++lineNumber_;
    if (lineNumber_ == 1 && line.substr(0, 3) == kUtf8Bom) line.remove_prefix(3);
    // Lets lines that end in CR LF parse like those that end in LF alone.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto fail = [&](const std::string& what) { return failLine(what, error); };
    // The whole line is checked first, comments included; the type action below relies on this
    // when it decodes its text without looking at the result.
    for (size_t position = 0; position < line.size();) {
        char32_t character = 0;
        if (!nextUtf8(line, position, character))
            return fail("not UTF-8 text (at byte " + std::to_string(position + 1) + " of the line)");
    }
    std::vector<std::string_view> words = splitWords(line);
    // Stands before the test for comments, so even a comment after the end line is an error, while
    // blank lines are let through.
    if (sawEnd_ && !words.empty()) return fail("nothing may follow the end line");
    if (words.empty() || words[0][0] == '#') return true;
    std::string_view first = words[0];
    if (first == "program" || first == "file" || first == "end") return parseRecordingLine(words, error);

    if (first != "at") {
        if (sawEvent_) return fail("setting " + quoted(first) + " after the first event");
        if (words.size() != 2) return fail(quoted(first) + " takes one value");
        std::string_view value = words[1];
        if (first == "start") {
            auto start = parseTimeOfDay(value);
            if (!start) return fail("start needs a time HH:MM:SS or HH:MM:SS.fff");
            script_.startOfDayUs = *start;
        } else if (first == "mouse" || first == "joystick") {
            if (value != "yes" && value != "no") return fail(std::string(first) + " takes yes or no");
            (first == "mouse" ? script_.mousePresent : script_.joystickAttached) = value == "yes";
        } else if (first == "tones") {
            if (holdsNul(value)) return fail("a file name cannot hold a NUL byte");
            script_.toneLogPath = std::string(value);
        } else {
            return fail("unknown setting " + quoted(first));
        }
        return true;
    }

    // Set before the event is checked, so every "at" line closes the settings, even one that types
    // nothing.
    sawEvent_ = true;
    if (words.size() < 3) return fail("an event needs a time and an action");
    auto timeUs = parseSeconds(words[1]);
    if (!timeUs) return fail(quoted(words[1]) + " is not a time in seconds");
    if (*timeUs > kScriptLatestTimeUs)
        return fail(quoted(words[1]) + " is later than the latest time a script may use, " +
                    std::to_string(kScriptLatestSeconds) + " s");
    // Equal times are allowed and keep the order of their lines. The events are thus sorted by
    // time as they are added.
    if (*timeUs < lastTimeUs_) return fail("time goes back");
    lastTimeUs_ = *timeUs;
    std::string_view action = words[2];
    ScriptEvent event;
    event.timeUs = *timeUs;
    // The words at, time and action come before the arguments: "at 2 close" has three words and so
    // takes a count of 0.
    auto needArguments = [&](size_t count) { return words.size() == 3 + count; };

    if (action == "type") {
        // The text is the rest of the line after one blank; its keystrokes
        // are kept as code page 437 bytes, one each.
        size_t at = static_cast<size_t>(action.data() - line.data()) + action.size();
        // Only one blank is skipped, and further ones are typed. In "at 1 type  hi" with two
        // blanks, the action ends at offset 9 and the text starts at 10, so it is " hi". Without
        // anything after the action, at equals the length and the text is empty.
        std::string_view rest = at < line.size() ? line.substr(at + 1) : std::string_view{};
        const size_t start = script_.texts.size();
        // Enough room for the text, since each character takes at least one byte in UTF-8 and
        // gives exactly one here.
        script_.texts.reserve(start + rest.size());
        for (size_t position = 0; position < rest.size();) {
            char32_t character = 0;
            nextUtf8(rest, position, character);
            uint8_t code = 0;
            if (!unicodeToCp437(character, code)) {
                // Takes back the characters already added, so that texts again ends where the last
                // entry of textEnds says.
                script_.texts.resize(start);
                return fail("code page 437 has no character for part of the text");
            }
            script_.texts.push_back(static_cast<char>(code));
        }
        // An empty text makes no event, but its time has been checked and already bounds the
        // events after it.
        if (script_.texts.size() == start) return true;
        // The same bookkeeping as in addText, done here because the text was converted straight
        // into texts.
        script_.textEnds.push_back(static_cast<uint32_t>(script_.texts.size()));
        event.kind = EventKind::Type;
        event.value = static_cast<int32_t>(script_.textEnds.size() - 1);
        script_.events.push_back(event);
        return true;
    }
    if (action == "key") {
        if (!needArguments(1)) return fail("key takes one key name");
        auto key = scriptKey(words[3]);
        if (!key) return fail("unknown key " + quoted(words[3]));
        event.kind = EventKind::Key;
        event.key = *key;
    } else if (action == "hold" || action == "release") {
        if (!needArguments(1)) return fail(std::string(action) + " takes lshift or rshift");
        if (words[3] == "lshift") event.shiftBit = kLeftShiftHeld;
        else if (words[3] == "rshift") event.shiftBit = kRightShiftHeld;
        else return fail(std::string(action) + " takes lshift or rshift");
        event.kind = action == "hold" ? EventKind::Hold : EventKind::Release;
    } else if (action == "mouse") {
        if (!needArguments(1)) return fail("mouse takes a position");
        auto x = parseInteger(words[3], 0, 639);
        if (!x) return fail("mouse position must be 0..639");
        event.kind = EventKind::Mouse;
        event.value = *x;
    } else if (action == "joystick") {
        if (!needArguments(1)) return fail("joystick takes a reading");
        auto j = parseInteger(words[3], -32768, 32767);
        if (!j) return fail("joystick reading must be a 16-bit number");
        event.kind = EventKind::Joystick;
        event.value = *j;
    } else if (action == "shot" || action == "cells") {
        if (!needArguments(1)) return fail(std::string(action) + " takes a file name");
        if (holdsNul(words[3])) return fail("a file name cannot hold a NUL byte");
        event.kind = action == "shot" ? EventKind::Shot : EventKind::Cells;
        // The event holds the index of the name, which Script::text turns back into the name.
        event.value = script_.addText(words[3]);
    } else if (action == "close") {
        if (!needArguments(0)) return fail("close takes nothing");
        event.kind = EventKind::Close;
    } else {
        return fail("unknown action " + quoted(action));
    }
    script_.events.push_back(event);
    return true;
}

// On failure the script keeps what the lines before the bad one gave, so it is of use only when
// this returns true.
bool parseScript(const std::string& text, Script& script, std::string& error, const ScriptRules& rules) {
    ScriptParser parser(script, rules);
    return parser.feed(text, error) && parser.finish(error);
}

bool loadScriptFile(const std::string& path, Script& script, std::string& error, const ScriptRules& rules) {
    const std::string shownPath = printableValue(path, 200);
    auto cannotRead = [&](const std::string& why) {
        error = "cannot read the script " + shownPath + ": " + why;
        return false;
    };
    // Not blocking in open: a fifo without a writer would wait there for ever.
    // "-" is standard input, on systems without /dev/stdin too.
    const int fd = path == "-" ? fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                               : openat(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cannotRead(std::strerror(errno));
    // Zeroed so that the directory test below is false when fstat fails, and the reason is then
    // taken from errno.
    struct stat status {};
    if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        close(fd);
        return cannotRead(std::strerror(S_ISDIR(status.st_mode) ? EISDIR : errno));
    }
    // A fifo or a pipe is waited for, but not for ever; anything else (a
    // file, a terminal) is read as it comes.
    const bool waitLimited = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
    // Reads must wait here, as no poll comes before them: a non-blocking terminal would otherwise
    // answer EAGAIN and keep the loop spinning.
    if (!waitLimited) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    ScriptParser parser(script, rules);
    std::string buffer(kChunkBytes, '\0');
    bool ok = true;
    for (;;) {
        if (waitLimited) {
            pollfd waiting{fd, POLLIN, 0};
            // The time runs anew for each wait, so a slow writer may take longer in all, as long
            // as no single silence lasts kScriptSilenceMs.
            const int ready = poll(&waiting, 1, kScriptSilenceMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) {
                ok = cannotRead("nothing came through it for " + std::to_string(kScriptSilenceMs / 1000) + " s");
                break;
            }
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        // EAGAIN can still come after poll, for instance when another reader has emptied the pipe;
        // the loop then waits again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            ok = cannotRead(std::strerror(errno));
            break;
        }
        if (got == 0) break;
        if (!parser.feed(std::string_view(buffer.data(), static_cast<size_t>(got)), error)) {
            error = shownPath + ": " + error;
            ok = false;
            break;
        }
    }
    close(fd);
    // finish runs only after a complete read. After a failure, the rest in pending_ may be a cut
    // line, whose own error would replace the real reason.
    if (ok && !parser.finish(error)) {
        error = shownPath + ": " + error;
        ok = false;
    }
    return ok;
}

}  // namespace host
