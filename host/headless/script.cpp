#include "host/headless/script.h"

#include "host/cp437.h"
#include "host/headless/script_keys.h"

#include <optional>
#include <string_view>

namespace host {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A decimal number of seconds, e.g. "12.345", as whole microseconds.
std::optional<int64_t> parseSeconds(std::string_view text) {
    int64_t whole = 0;
    size_t i = 0;
    if (text.empty()) return std::nullopt;
    for (; i < text.size() && text[i] != '.'; ++i) {
        if (text[i] < '0' || text[i] > '9' || whole > 1000000000) return std::nullopt;
        whole = whole * 10 + (text[i] - '0');
    }
    if (i == 0) return std::nullopt;
    int64_t micros = 0;
    if (i < text.size()) {
        ++i;  // the point
        if (i == text.size()) return std::nullopt;
        int64_t scale = 100000;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            micros += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return whole * 1000000 + micros;
}

std::optional<int32_t> parseInteger(std::string_view text, int32_t lowest, int32_t highest) {
    if (text.empty()) return std::nullopt;
    bool negative = text[0] == '-';
    size_t i = negative ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        if (value > 100000000) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < lowest || value > highest) return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int64_t> parseTimeOfDay(std::string_view text) {
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    auto two = [&](size_t at) -> int {
        char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    int hours = two(0), minutes = two(3), seconds = two(6);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return std::nullopt;
    int64_t micros = 0;
    if (text.size() > 8) {
        if (text[8] != '.' || text.size() == 9 || text.size() > 15) return std::nullopt;
        int64_t scale = 100000;
        for (size_t i = 9; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            micros += (text[i] - '0') * scale;
            scale /= 10;
        }
    }
    return ((hours * 60 + minutes) * 60 + seconds) * int64_t{1000000} + micros;
}

std::optional<BiosKey> keyFromCharacter(char32_t character) {
    uint8_t code = 0;
    if (!unicodeToCp437(character, code)) return std::nullopt;
    return BiosKey{code, 0};
}

}  // namespace

bool parseScript(const std::string& text, Script& script, std::string& error) {
    script = Script{};
    std::u32string scratch;
    bool sawEvent = false;
    int64_t lastTimeUs = 0;
    size_t position = 0;
    int lineNumber = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNumber) + ": " + what;
            return false;
        };
        // A damaged line is named like any other broken one (no UTF-8
        // sequence holds the byte of LF, so lines can be told apart first).
        if (!decodeUtf8(line, scratch)) return fail("not UTF-8 text");
        std::vector<std::string_view> words = splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        std::string_view first = words[0];

        if (first != "at") {
            if (sawEvent) return fail("setting '" + std::string(first) + "' after the first event");
            if (words.size() != 2) return fail("'" + std::string(first) + "' takes one value");
            std::string_view value = words[1];
            if (first == "start") {
                auto start = parseTimeOfDay(value);
                if (!start) return fail("start needs a time HH:MM:SS or HH:MM:SS.fff");
                script.startOfDayUs = *start;
            } else if (first == "mouse" || first == "joystick") {
                if (value != "yes" && value != "no") return fail(std::string(first) + " takes yes or no");
                (first == "mouse" ? script.mousePresent : script.joystickAttached) = value == "yes";
            } else if (first == "tones") {
                script.toneLogPath = std::string(value);
            } else {
                return fail("unknown setting '" + std::string(first) + "'");
            }
            continue;
        }

        sawEvent = true;
        if (words.size() < 3) return fail("an event needs a time and an action");
        auto timeUs = parseSeconds(words[1]);
        if (!timeUs) return fail("'" + std::string(words[1]) + "' is not a time in seconds");
        if (*timeUs < lastTimeUs) return fail("time goes back");
        lastTimeUs = *timeUs;
        std::string_view action = words[2];
        ScriptEvent event;
        event.timeUs = *timeUs;
        auto needArguments = [&](size_t count) { return words.size() == 3 + count; };

        if (action == "type") {
            // The text is the rest of the line after one blank.
            size_t at = static_cast<size_t>(action.data() - line.data()) + action.size();
            std::string_view rest = at < line.size() ? line.substr(at + 1) : std::string_view{};
            std::u32string characters;
            decodeUtf8(rest, characters);
            for (char32_t character : characters) {
                auto key = keyFromCharacter(character);
                if (!key) return fail("code page 437 has no character for part of the text");
                event.kind = EventKind::Key;
                event.key = *key;
                script.events.push_back(event);
            }
            continue;
        }
        if (action == "key") {
            if (!needArguments(1)) return fail("key takes one key name");
            auto key = scriptKey(words[3]);
            if (!key) return fail("unknown key '" + std::string(words[3]) + "'");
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
            event.kind = action == "shot" ? EventKind::Shot : EventKind::Cells;
            event.file = std::string(words[3]);
        } else if (action == "close") {
            if (!needArguments(0)) return fail("close takes nothing");
            event.kind = EventKind::Close;
        } else {
            return fail("unknown action '" + std::string(action) + "'");
        }
        script.events.push_back(event);
    }
    return true;
}

}  // namespace host
