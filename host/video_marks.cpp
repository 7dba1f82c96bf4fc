/*
 * Compares the video memory with a copy taken at the previous check, and ends the program when a
 * byte has changed in a group that carries no mark. A check that passes takes a new copy and
 * clears the marks, so the next one judges only what was written in between.
 */
#include "host/video_marks.h"

#include "host/backend.h"
#include "host/machine.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace host {

int32_t firstUnmarkedChange(const uint8_t* memory, const uint8_t* copy, const uint8_t* marks, int32_t bytes) {
    for (int32_t start = 0; start < bytes; start += kMarkGroupBytes) {
        if (marks[start >> kMarkShift] != 0) continue;
        const int32_t end = std::min(start + kMarkGroupBytes, bytes);
        for (int32_t at = start; at < end; ++at)
            if (memory[at] != copy[at]) return at;
    }
    return -1;
}

void endByUnmarkedChange(VideoMode mode, int32_t offset) {
    const char* screen = mode == VideoMode::Vga256 ? "256-colour" : mode == VideoMode::Ega16 ? "16-colour" : "text";
    throw ProgramEnd{kUnmarkedChangeStatus, "the " + std::string(screen) + " screen changed at byte " +
                                                std::to_string(offset) + " without a mark"};
}

void VideoMarkCheck::check() {
    const Machine& m = machine();
    const int32_t bytes = memoryBytesOf(m.mode);
    uint8_t* marks = marksOf(m.mode);
    // With no copy yet, or one taken in another mode, there is nothing to compare with: this check
    // only takes a copy.
    if (haveCopy_ && m.mode == mode_) {
        const int32_t at = firstUnmarkedChange(memoryOf(m.mode), copy_.data(), marks, bytes);
        if (at >= 0) endByUnmarkedChange(m.mode, at);
    }
    std::memcpy(copy_.data(), memoryOf(m.mode), static_cast<size_t>(bytes));
    // Rounded up, so that a last group shorter than kMarkGroupBytes has its mark cleared too.
    std::memset(marks, 0, static_cast<size_t>((bytes + kMarkGroupBytes - 1) >> kMarkShift));
    haveCopy_ = true;
    mode_ = m.mode;
}

}  // namespace host
