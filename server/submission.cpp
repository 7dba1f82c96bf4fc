// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/submission.h"

#include "host/headless/script.h"
#include "host/pc/cp437.h"
#include "server/games.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace server {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 can be as plain char.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The media type of a Content-Type header, without its parameters and blanks.
std::string mediaType(std::string_view contentType) {
    // Without a semicolon find gives npos and substr keeps the whole header. "Text/Plain ;
    // charset=utf-8" is cut to "Text/Plain ", then trimmed and lowered to "text/plain".
    std::string_view type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    return lowerCase(type);
}

// Returns false so that a check can set the refusal and leave in one return statement.
bool refuse(Refusal& refusal, int status, std::string reason) {
    refusal = Refusal{status, std::move(reason)};
    return false;
}

// Reads the one flat object of a JSON submission as it is parsed, so that
// no nesting, however deep, is ever built up in memory.
class SubmissionReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // Values move straight into the caller's submission as the parser meets them, so after a
    // refusal it may be partly filled.
    explicit SubmissionReader(Submission& submission) : submission_(submission) {}

    const std::string& problem() const { return problem_; }
    bool sawRecording() const { return sawRecording_; }

    bool null() override { return scalar("null"); }
    bool boolean(bool) override { return scalar("true or false"); }
    bool number_integer(number_integer_t value) override { return number(value); }
    bool number_unsigned(number_unsigned_t value) override {
        // Capped before the cast, since a value past the int64_t range would not survive it.
        // 100000 is still above 32767, so an oversized "seconds" is refused by number all the
        // same.
        return number(value > 100000 ? 100000 : static_cast<int64_t>(value));
    }
    // The parser reports 95.0 as a float too, so "seconds" has to be written without a decimal
    // point.
    bool number_float(number_float_t, const string_t&) override { return scalar("a fraction"); }
    bool string(string_t& value) override {
        if (!inObject()) return fail("the body is not a JSON object");
        if (key_ == "recording") {
            submission_.recording = std::move(value);
            sawRecording_ = true;
        } else if (key_ == "name") {
            // The limit counts UTF-8 bytes after JSON escapes are decoded, not characters.
            if (value.size() > kClaimedNameMaxBytes)
                return fail("the claimed name is longer than " + std::to_string(kClaimedNameMaxBytes) + " bytes");
            submission_.claimedName = std::move(value);
        } else if (key_ == "seconds") {
            return fail("\"seconds\" must be a whole number");
        }
        return true;
    }
    bool binary(binary_t&) override { return fail("the body is not JSON text"); }
    bool start_object(std::size_t) override {
        // Only the outermost object finds depth 0. A second one is refused even under a key the
        // reader does not know, and returning false stops the parser there.
        if (depth_++ != 0) return fail("the submission's values must be texts and numbers");
        return true;
    }
    bool key(string_t& name) override {
        // A repeated key is refused, so a later value cannot silently replace an earlier one. The
        // linear search stays cheap because a 17th key is refused below.
        if (!seen_.empty() && std::find(seen_.begin(), seen_.end(), name) != seen_.end())
            return fail("the key \"" + printable(name) + "\" comes twice");
        if (seen_.size() >= 16) return fail("the submission has too many keys");
        seen_.push_back(name);
        key_ = std::move(name);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return fail("the submission's values must be texts and numbers"); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return fail("the body is not well-formed JSON (at byte " + std::to_string(position) + ")");
    }

private:
    bool inObject() const { return depth_ == 1; }

    // Takes the values that are neither texts nor whole numbers. A null "seconds" passes and
    // counts as no claim, while a null "name" or "recording" is refused. Under unknown keys such
    // values are ignored.
    bool scalar(const char* what) {
        if (!inObject()) return fail("the body is not a JSON object");
        if (key_ == "recording" || key_ == "name") return fail("\"" + key_ + "\" must be a text, not " + what);
        if (key_ == "seconds" && std::string_view(what) != "null") return fail("\"seconds\" must be a whole number");
        return true;
    }

    bool number(int64_t value) {
        if (!inObject()) return fail("the body is not a JSON object");
        if (key_ == "recording" || key_ == "name") return fail("\"" + key_ + "\" must be a text, not a number");
        if (key_ == "seconds") {
            // The range is tested on the full 64 bits, before the value is narrowed to int.
            if (value < 0 || value > 32767) return fail("\"seconds\" must be 0 to 32767");
            submission_.claimedSeconds = static_cast<int>(value);
        }
        return true;
    }

    // Makes a key fit to quote in a one-line reason: at most 40 bytes, with control characters,
    // quotes and backslashes turned into question marks.
    static std::string printable(const std::string& text) {
        std::string out;
        for (char c : text.substr(0, 40)) out += (static_cast<unsigned char>(c) < 32 || c == '"' || c == '\\') ? '?' : c;
        return out;
    }

    // The first problem wins, so the sender is told the original cause. The false result is what
    // makes the parser stop.
    bool fail(std::string problem) {
        if (problem_.empty()) problem_ = std::move(problem);
        return false;
    }

    Submission& submission_;
    // 0 outside the object and 1 directly inside it; no deeper level is entered.
    int depth_ = 0;
    std::string key_;
    std::vector<std::string> seen_;
    std::string problem_;
    bool sawRecording_ = false;
};

}  // namespace

bool isPlainText(std::string_view text, size_t& badByte) {
    // nextUtf8 moves position past the character, so its start is kept in at: badByte then names
    // the first byte of the offending character, counted from 0. It is left untouched when the
    // text passes.
    for (size_t position = 0; position < text.size();) {
        const size_t at = position;
        char32_t character = 0;
        if (!host::nextUtf8(text, position, character) ||
            (character < 32 && character != '\t' && character != '\r' && character != '\n') || character == 127) {
            badByte = at;
            return false;
        }
    }
    return true;
}

bool parseSubmission(std::string_view contentType, std::string_view body, const SubmissionLimits& limits,
                     Submission& submission, Refusal& refusal) {
    submission = Submission{};
    // The size is tested first, so an oversized body is neither copied nor parsed.
    if (body.size() > limits.maxBytes)
        return refuse(refusal, 413, "the body is longer than " + std::to_string(limits.maxBytes) + " bytes");
    const std::string type = mediaType(contentType);
    if (type == "text/plain") {
        // Taken as it is: the text and line rules for a recording are applied in checkRecording.
        submission.recording = std::string(body);
        return true;
    }
    if (type != "application/json")
        return refuse(refusal, 415, "a submission is application/json or text/plain, not \"" + type.substr(0, 60) + "\"");
    size_t badByte = 0;
    if (!isPlainText(body, badByte))
        return refuse(refusal, 400, "the body is not UTF-8 text (at byte " + std::to_string(badByte) + ")");
    SubmissionReader reader(submission);
    // The last argument is the strict mode: anything but blanks after the object is an error.
    const bool parsed = nlohmann::json::sax_parse(body, &reader, nlohmann::json::input_format_t::json, true);
    if (!parsed || !reader.problem().empty())
        return refuse(refusal, 400, reader.problem().empty() ? "the body is not well-formed JSON" : reader.problem());
    if (!reader.sawRecording()) return refuse(refusal, 400, "the submission has no \"recording\"");
    return true;
}

// Runs from cheap to costly: size, characters and line lengths are settled before the script is
// parsed. Facts are filled along the way, so they are complete only when the result is true.
bool checkRecording(std::string_view text, const SubmissionLimits& limits, RecordingFacts& facts, Refusal& refusal) {
    facts = RecordingFacts{};
    if (text.size() > limits.maxBytes)
        return refuse(refusal, 413, "the recording is longer than " + std::to_string(limits.maxBytes) + " bytes");
    if (text.empty()) return refuse(refusal, 422, "the recording is empty");
    size_t badByte = 0;
    if (!isPlainText(text, badByte))
        return refuse(refusal, 422, "the recording is not a text of UTF-8 lines (byte " + std::to_string(badByte) + ")");

    // Lines and their lengths.
    size_t lines = 0;
    // A last line without LF counts, while a final LF starts no further line: "a\nb" and "a\nb\n"
    // both have 2. The LF is not part of the length, but a CR before it is.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (++lines > limits.maxLines)
            return refuse(refusal, 413, "the recording has more than " + std::to_string(limits.maxLines) + " lines");
        if (end - start > limits.maxLineBytes)
            return refuse(refusal, 413,
                          "line " + std::to_string(lines) + " is longer than " + std::to_string(limits.maxLineBytes) +
                              " bytes");
        start = end + 1;
    }
    facts.lines = lines;

    // The whole script, by the games' own rules, then what makes it a
    // recording: its program and version, and its end.
    host::Script script;
    std::string error;
    if (!host::parseScript(std::string(text), script, error))
        return refuse(refusal, 422, "the recording is not a script the game plays: " + error);
    if (!script.isRecording())
        return refuse(refusal, 422, "the recording does not name its program and version (a program line)");
    facts.program = script.programName;
    facts.version = script.programVersion;
    const GameRules* game = findGame(facts.program);
    if (!game) return refuse(refusal, 422, "the recording is not of korvalinx or korvalinx-classic");
    // A carried file must be one that this game's program lists. The list of names ends with a
    // null pointer.
    for (const host::CarriedFile& file : script.files) {
        bool read = false;
        for (const char* const* name = game->program().dataFiles; *name; ++name) read = read || file.name == *name;
        if (!read)
            return refuse(refusal, 422,
                          "line " + std::to_string(file.line) + ": " + facts.program + " reads no file " + file.name);
    }
    if (script.end == host::RecordingEnd::None)
        return refuse(refusal, 422, "the recording was cut short: it has no end line");
    if (script.end == host::RecordingEnd::Differs)
        return refuse(refusal, 422, "the recording was changed or damaged: its end digest does not match");
    // The last event's time stands for the length of the session, and a script without events
    // lasts 0.
    facts.sessionUs = script.events.empty() ? 0 : script.events.back().timeUs;
    // A session of exactly the limit passes. The default of 4 hours is 14400000000 microseconds,
    // shown to the sender as 14400 s.
    if (facts.sessionUs > limits.maxSessionUs)
        return refuse(refusal, 413,
                      "the session lasts longer than " + std::to_string(limits.maxSessionUs / 1000000) +
                          " s of machine time");
    return true;
}

}  // namespace server
