// SPDX-License-Identifier: GPL-3.0-or-later
// The title at the top of the menu screen: the picture from korvalin.ttl when
// there is one, else a line of text.
#include "common/data_file.h"
#include "menu/menu.h"
#include "menu/title_picture.h"
#include "platform/screen.h"

#include <string>

namespace {

constexpr uint8_t kTitleMarker = 0xFD;
// Bytes that would land beyond the frame buffer are not read at all.
constexpr int32_t kMaxPictureBytes = kFrameBufferBytes - titlePictureOffset;

void showTextTitle() {
    selectFont(3);
    writeText(1, 11, 10, "*** KORVA LINX ***");
    selectFont(1);
}

}  // namespace

bool placeTitlePicture(const uint8_t* fileBytes, size_t fileLength) {
    if (fileLength < static_cast<size_t>(kTitleHeaderBytes) || fileBytes[0] != kTitleMarker) return false;
    const int32_t length = fileBytes[5] | (fileBytes[6] << 8);
    const size_t present = fileLength - kTitleHeaderBytes;
    int32_t count = length < kMaxPictureBytes ? length : kMaxPictureBytes;
    if (present < static_cast<size_t>(count)) count = static_cast<int32_t>(present);
    putPixelRun(titlePictureOffset, fileBytes + kTitleHeaderBytes, count);
    return true;
}

void showTitle() {
    // Looked for and read again each time: the file may come and go while
    // the program runs.
    const std::string name = findDataFile(kTitleFileName);
    std::string bytes;
    // No save replaces it: read without waiting for one.
    const FileReading reading{kTitleHeaderBytes + kMaxPictureBytes, 0, false};
    if (name.empty() || !readDataFile(name, reading, bytes) ||
        !placeTitlePicture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
        showTextTitle();
    }
}
