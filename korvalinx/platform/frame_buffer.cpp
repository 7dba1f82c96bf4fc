// SPDX-License-Identifier: GPL-3.0-or-later
// Frame-buffer runs (the single pixels are inline in screen.h). Every write
// is held to offsets 0..63999, whatever a caller passes.
#include "platform/screen.h"

#include "host/host.h"

#include <algorithm>

namespace {

// Clips the run offset .. offset+count-1 to the frame buffer; returns the
// number of bytes to skip at the start and the count left.
bool clipRun(int32_t& offset, int32_t& count, int32_t& skipped) {
    skipped = 0;
    if (count <= 0) return false;
    if (offset < 0) {
        skipped = -offset;
        if (skipped >= count) return false;
        count -= skipped;
        offset = 0;
    }
    if (offset >= kFrameBufferBytes) return false;
    count = std::min(count, kFrameBufferBytes - offset);
    return true;
}

}  // namespace

void putPixelRun(int32_t offset, const uint8_t* bytes, int32_t count) {
    int32_t skipped = 0;
    if (!clipRun(offset, count, skipped)) return;
    host::storeVgaRun(offset, bytes + skipped, count);
}

void fillPixelRun(int32_t offset, uint8_t colour, int32_t count) {
    int32_t skipped = 0;
    if (!clipRun(offset, count, skipped)) return;
    host::fillVgaRun(offset, colour, count);
}
