// The title at the top of the menu screen: the picture from korvalin.ttl when
// there is one, else a line of text.
#include "menu/menu.h"
#include "platform/screen.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kTitleFileName = "korvalin.ttl";
constexpr int32_t titlePictureOffset = 2331;  // pixel (91, 7)
constexpr int32_t kHeaderBytes = 7;
constexpr uint8_t kTitleMarker = 0xFD;
// Bytes that would land beyond the frame buffer are not read at all.
constexpr int32_t kMaxPictureBytes = kFrameBufferBytes - titlePictureOffset;

std::array<uint8_t, kMaxPictureBytes> pictureBytes;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameNameIgnoringCase(const std::string& name, const char* wanted) {
    size_t i = 0;
    for (; i < name.size() && wanted[i] != '\0'; ++i) {
        if (lowerAscii(name[i]) != lowerAscii(wanted[i])) return false;
    }
    return i == name.size() && wanted[i] == '\0';
}

// The title file in the current directory, whatever the case of its name. An
// exact match wins; among other spellings the first by name, so that the
// choice does not depend on the order the directory happens to list them.
std::optional<fs::path> findTitleFile() {
    std::error_code error;
    std::optional<fs::path> found;
    for (fs::directory_iterator it(".", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!sameNameIgnoringCase(name, kTitleFileName)) continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        if (name == kTitleFileName) return it->path();
        if (!found || name < found->filename().string()) found = it->path();
    }
    return found;
}

// Reads the header and the image into pictureBytes; the count read, or
// nothing when the file is not a title picture or cannot be read. A file
// shorter than the header says gives the bytes it has.
std::optional<int32_t> readTitlePicture(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    uint8_t header[kHeaderBytes];
    file.read(reinterpret_cast<char*>(header), kHeaderBytes);
    if (file.gcount() != kHeaderBytes || header[0] != kTitleMarker) return std::nullopt;
    const int32_t length = header[5] | (header[6] << 8);
    const int32_t wanted = length < kMaxPictureBytes ? length : kMaxPictureBytes;
    file.read(reinterpret_cast<char*>(pictureBytes.data()), wanted);
    if (file.bad()) return std::nullopt;
    return static_cast<int32_t>(file.gcount());
}

void showTextTitle() {
    selectFont(3);
    writeText(1, 11, 10, "*** KORVA LINX ***");
    selectFont(1);
}

}  // namespace

void showTitle() {
    const std::optional<fs::path> path = findTitleFile();
    const std::optional<int32_t> count = path ? readTitlePicture(*path) : std::nullopt;
    if (!count) {
        showTextTitle();
        return;
    }
    putPixelRun(titlePictureOffset, pictureBytes.data(), *count);
}
