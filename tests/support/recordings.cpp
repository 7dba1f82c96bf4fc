// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recordings.h"

#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <filesystem>

namespace test {

// Builds the text of session recordings in memory. The carried functions make file lines, which
// callers join and pass as fileLines; recordingWithoutEnd puts them between the header and the
// events, and withEndLine closes the text with a digest. The other functions supply contents: a
// table, events and a title picture.
std::string carriedWhole(const std::string& name, const std::string& bytes) {
    return "file " + name + " base64" + (bytes.empty() ? "" : " " + host::base64Of(bytes)) + "\n";
}

std::string carriedByDigest(const std::string& name, const std::string& bytes) {
    return "file " + name + " sha256 " + host::hexOf(host::sha256Of(bytes)) + "\n";
}

std::string carriedNone(const std::string& name) { return "file " + name + " none\n"; }

std::string recordingWithoutEnd(Game game, const std::string& version, const std::string& fileLines,
                                const std::string& body, const std::string& start) {
    const std::string program = game == Game::Korvalinx ? "korvalinx" : "korvalinx-classic";
    return "# A session of " + program + " " + version + ", recorded in its window.\n" + "program " + program + " " +
           version + "\nstart " + start + "\nmouse yes\njoystick yes\n" + fileLines + body;
}

std::string withEndLine(const std::string& text) {
    // The digest covers everything before the end line, the last line feed included, so a later
    // change to the text breaks the match.
    return text + "end sha256 " + host::hexOf(host::sha256Of(text)) + "\n";
}

std::string recording(Game game, const std::string& fileLines, const std::string& body, const std::string& start) {
    return withEndLine(recordingWithoutEnd(game, KL_VERSION, fileLines, body, start));
}

const std::string& tenPlaces() {
    // Names are padded to ten characters inside the quotes, and lines end in CR LF.
    static const std::string table =
        "\"Anna      \",900\r\n\"Ole       \",300\r\n\"Mia       \",120\r\n\"Tim       \",12\r\n\"Ute       \",11\r\n"
        "\"Vera      \",10\r\n\"Wim       \",9\r\n\"Xaver     \",8\r\n\"Yvo       \",7\r\n\"Zoe       \",6\r\n";
    return table;
}

const std::string& runToNameEntry() {
    // The prompt stays open from 1.5 to 16.5, so 15 s pass there, more than the 6 s of the last
    // place in tenPlaces().
    static const std::string events =
        "at 0.5 key Enter\n"
        "at 1 shot run-start.png\n"
        "at 1.5 key Esc\n"
        "at 16.5 key n\n"
        "at 17 hold rshift\n"
        "at 17.4 release rshift\n"
        "at 30.5 key Space\n"
        "at 31.5 type Jörg\n"
        "at 32.5 key Enter\n"
        "at 33.5 shot menu.png\n"
        "at 34 key Down\n"
        "at 34.2 key Down\n"
        "at 34.4 key Enter\n"
        "at 35 shot table.png\n"
        "at 35.5 key Space\n"
        "at 36 key F10\n";
    return events;
}

std::string ownTitlePicture() {
    // A missing picture gives an empty string, not a test failure.
    return readFile(std::filesystem::path(programPath(Game::Korvalinx)).parent_path() / "play" / "korvalin.ttl");
}

}  // namespace test
