#include "support/recordings.h"

#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <filesystem>

namespace test {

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
    return text + "end sha256 " + host::hexOf(host::sha256Of(text)) + "\n";
}

std::string recording(Game game, const std::string& fileLines, const std::string& body, const std::string& start) {
    return withEndLine(recordingWithoutEnd(game, KL_VERSION, fileLines, body, start));
}

std::string ownTitlePicture() {
    return readFile(std::filesystem::path(programPath(Game::Korvalinx)).parent_path() / "play" / "korvalin.ttl");
}

}  // namespace test
