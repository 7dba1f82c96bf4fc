// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/video_marks.h"

#include "host/backend.h"
#include "host/pc/machine.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace host {

int32_t firstUnmarkedChange(const uint8_t* memory, const uint8_t* copy, const VideoMarks& marks, int32_t bytes) {
    if (marks.all) return -1;
    // The copy with the marked ranges as they are now: where memory still
    // differs from it, a byte changed without a mark. Whole-block copies and
    // one comparison, as the tests' builds do this at every step.
    static thread_local std::vector<uint8_t> expected;
    expected.assign(copy, copy + bytes);
    for (uint32_t k = 0; k < marks.count; ++k) {
        const int32_t offset = VideoMarks::offsetOf(marks.ranges[k]);
        const int32_t end = std::min(offset + VideoMarks::lengthOf(marks.ranges[k]), bytes);
        if (offset < end) std::memcpy(expected.data() + offset, memory + offset, static_cast<size_t>(end - offset));
    }
    if (std::memcmp(memory, expected.data(), static_cast<size_t>(bytes)) == 0) return -1;
    return static_cast<int32_t>(std::mismatch(memory, memory + bytes, expected.data()).first - memory);
}

void endByUnmarkedChange(VideoMode mode, int32_t offset) {
    const char* screen = mode == VideoMode::Vga256 ? "256-colour" : mode == VideoMode::Ega16 ? "16-colour" : "text";
    throw ProgramEnd{kUnmarkedChangeStatus, "the " + std::string(screen) + " screen changed at byte " +
                                                std::to_string(offset) + " without a mark"};
}

void VideoMarkCheck::check() {
    const Machine& m = machine();
    const int32_t bytes = memoryBytesOf(m.mode);
    VideoMarks& marks = marksOf(m.mode);
    if (haveCopy_ && m.mode == mode_) {
        const int32_t at = firstUnmarkedChange(memoryOf(m.mode), copy_.data(), marks, bytes);
        if (at >= 0) endByUnmarkedChange(m.mode, at);
    }
    std::memcpy(copy_.data(), memoryOf(m.mode), static_cast<size_t>(bytes));
    marks.clear();
    haveCopy_ = true;
    mode_ = m.mode;
}

}  // namespace host
