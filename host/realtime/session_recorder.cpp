// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/realtime/session_recorder.h"

#include "host/pc/cp437.h"
#include "host/headless/script_keys.h"
#include "host/startup/message_text.h"
#include "host/files/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace host {

// Writes a session as script text, to a file descriptor or to a string in memory, and keeps a
// running SHA-256 of what was written. One of the two open calls comes first and writes the start
// lines; after that the record calls put an action behind its time and add it as one line. All
// output passes through writeText, which feeds the digest and, when a file write fails, closes the
// file so that later calls do nothing. recordEnd writes the digest as the last line and stops the
// recording. Times come in as microseconds and are printed as seconds.
std::string scriptSeconds(int64_t timeUs) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, timeUs / 1000000, timeUs % 1000000);
    // The point stops the stripping, so zeros of the whole part survive: 10000000 gives
    // "10.000000", then "10.", then "10"; 12340000 gives "12.34".
    std::string seconds = text;
    while (seconds.back() == '0') seconds.pop_back();
    if (seconds.back() == '.') seconds.pop_back();
    return seconds;
}

namespace {

// The name as one word of a script line: each blank, control character or
// byte that is no part of a UTF-8 character becomes '_'. A file name may
// hold any byte but '/' and NUL; a script is UTF-8 lines of words.
std::string scriptWord(std::string_view name) {
    std::string word;
    std::u32string character;
    size_t i = 0;
    while (i < name.size()) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        // The length is only what the lead byte suggests, and a stray continuation byte falls
        // through to 4. decodeUtf8 decides whether the bytes really are one character; substr
        // clips at the end of the name, so a cut-off character is not read past it.
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
        if (lead > 0x20 && lead != 0x7F && decodeUtf8(name.substr(i, length), character) && character.size() == 1) {
            word.append(name.substr(i, length));
            i += length;
        } else {
            // Only one byte is passed over, so the byte after a bad one gets its own chance to
            // start a character.
            word.push_back('_');
            ++i;
        }
    }
    return word;
}

}  // namespace

std::string finalShotPath(const std::string& scriptPath) {
    size_t slash = scriptPath.rfind('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = scriptPath.substr(nameStart);
    const std::string txt = ".txt";
    // The name must be longer than the ending, so a file called just ".txt" keeps its name and
    // gives ".txt.png". "/tmp/my run.txt" gives "/tmp/my_run.png": the folder part is left as it
    // is.
    if (name.size() > txt.size() && name.compare(name.size() - txt.size(), txt.size(), txt) == 0)
        name.resize(name.size() - txt.size());
    return scriptPath.substr(0, nameStart) + scriptWord(name) + ".png";
}

SessionRecorder::~SessionRecorder() {
    // No end line is written here. A session that never reached recordEnd leaves a recording that
    // recordingNotes reports as cut short.
    if (fd_ >= 0) close(fd_);
}

std::string SessionRecorder::startText(const std::string& shownName, const Start& start,
                                       std::vector<std::string>& notes) const {
    // The fraction of a second is dropped and the hours wrap at 24: 45296000000 gives 45296
    // seconds, written as 12:34:56.
    const int64_t seconds = start.startOfDayUs / 1000000;
    char startLine[48];
    std::snprintf(startLine, sizeof startLine, "start %02d:%02d:%02d\n", static_cast<int>(seconds / 3600 % 24),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    const std::string program = start.programName;
    return "# A session of " + program + " " + KL_VERSION + ", recorded in " + start.recordedIn + ".\n" +
           "# Played again with: " + program + " --headless " + shownName + "\n" +
           "# Watched with: " + program + " --replay " + shownName + "\n" +
           "program " + program + " " + KL_VERSION + "\n" + startLine + "mouse yes\njoystick yes\n" +
           carriedFileLines(start.files, notes);
}

std::string SessionRecorder::nameFor(const std::string& path) {
    path_ = path;
    shotPath_ = finalShotPath(path);
    size_t slash = shotPath_.rfind('/');
    shotName_ = slash == std::string::npos ? shotPath_ : shotPath_.substr(slash + 1);
    // The comments name the script only where its name cannot break the line.
    const std::string name = path.substr(path.rfind('/') + 1);
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    // "my run.txt" differs from its script word "my_run.txt", so the comments say FILE.
    return scriptWord(name) == name ? name : "FILE";
}

bool SessionRecorder::open(const std::string& path, const Start& start, std::vector<std::string>& notes,
                           std::string& error) {
    std::string reason;
    fd_ = openInPlace(path, reason);
    if (fd_ < 0) {
        error = "cannot write the recording " + printableValue(path, 200) + ": " + reason;
        return false;
    }
    struct stat status {};
    // Only a regular file has a length to cut back to; for a pipe or a terminal, or when fstat
    // fails, writeText leaves out the ftruncate.
    cutBack_ = fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    wholeBytes_ = 0;
    // nameFor runs before the write and sets path_, which the message of a failed write needs.
    // writeText returns nothing, so failure_ tells how it went.
    writeText(startText(nameFor(path), start, notes));
    if (!failure_.empty()) {
        error = failure_;
        return false;
    }
    return true;
}

void SessionRecorder::openInMemory(const Start& start, const std::string& path, std::vector<std::string>& notes) {
    inMemory_ = true;
    memory_.clear();
    // A default that nameFor replaces when there is a path. Without one, shotPath_ stays empty.
    shotName_ = "session.png";
    writeText(startText(path.empty() ? "session.txt" : nameFor(path), start, notes));
}

void SessionRecorder::writeText(const std::string& text) {
    if (!active()) return;
    if (inMemory_) {
        memory_ += text;
        digest_.add(text);
        return;
    }
    std::string reason;
    if (writeWhole(fd_, text, reason)) {
        // The length and the digest move on only after a complete write, and callers pass whole
        // lines, so wholeBytes_ stands at a line end. If 12 bytes of a 30-byte line get through
        // after 500 whole ones, the file is cut back to 500.
        wholeBytes_ += static_cast<off_t>(text.size());
        digest_.add(text);
        return;
    }
    // The recording ends with its last whole line, which a replay plays.
    if (cutBack_ && ftruncate(fd_, wholeBytes_) != 0) reason += ", and its last line stays cut";
    failure_ = "cannot write the recording " + printableValue(path_, 200) + ": " + reason;
    close(fd_);
    // This makes active() false, which ends the recording, and keeps the destructor from closing
    // the descriptor again.
    fd_ = -1;
}

void SessionRecorder::recordEnd() {
    if (!active()) return;
    writeText("end sha256 " + hexOf(digest_.finish()) + "\n");
    // Set only after the write, because writeText does nothing once ended_ is true.
    ended_ = true;
}

std::string SessionRecorder::closedAt(int64_t timeUs) const {
    if (!active()) return memory_;
    const std::string tail = eventLine(timeUs, "shot " + shotName_) + eventLine(timeUs, "close");
    // The end line is worked out on a copy, so digest_ stays unfinished and later events can still
    // be added to it. The copy must take the same tail that is put into the returned text, or the
    // digest would not match.
    Sha256 digest = digest_;
    digest.add(tail);
    return memory_ + tail + "end sha256 " + hexOf(digest.finish()) + "\n";
}

std::string SessionRecorder::eventLine(int64_t timeUs, const std::string& action) {
    return "at " + scriptSeconds(timeUs) + " " + action + "\n";
}

void SessionRecorder::writeLine(int64_t timeUs, const std::string& action) { writeText(eventLine(timeUs, action)); }

void SessionRecorder::record(int64_t timeUs, const InputEvent& input) {
    switch (input.kind) {
    case InputKind::Key: {
        std::string word = scriptKeyWord(input.key);
        // The window gives no keystroke a script cannot name.
        if (!word.empty()) writeLine(timeUs, "key " + word);
        break;
    }
    case InputKind::Hold:
    case InputKind::Release:
        writeLine(timeUs, std::string(input.kind == InputKind::Hold ? "hold " : "release ") +
                              (input.shiftBit == kLeftShiftHeld ? "lshift" : "rshift"));
        break;
    case InputKind::Mouse:
        writeLine(timeUs, "mouse " + std::to_string(input.value));
        break;
    case InputKind::Joystick:
        writeLine(timeUs, "joystick " + std::to_string(input.value));
        break;
    }
}

void SessionRecorder::recordShot(int64_t timeUs, const std::string& file) { writeLine(timeUs, "shot " + file); }

// The recording stays active after this line; the end line comes only with recordEnd.
void SessionRecorder::recordClose(int64_t timeUs) { writeLine(timeUs, "close"); }

}  // namespace host
