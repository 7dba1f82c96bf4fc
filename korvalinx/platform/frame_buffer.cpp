// Frame-buffer primitives. Every write is held to offsets 0..63999, whatever
// a caller passes.
#include "platform/screen.h"

#include "host/host.h"

#include <algorithm>
#include <cstring>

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
    std::memcpy(host::vgaMemory() + offset, bytes + skipped, static_cast<size_t>(count));
}

void fillPixelRun(int32_t offset, uint8_t colour, int32_t count) {
    int32_t skipped = 0;
    if (!clipRun(offset, count, skipped)) return;
    std::memset(host::vgaMemory() + offset, colour, static_cast<size_t>(count));
}

uint8_t getPixel(int32_t offset) {
    if (offset < 0 || offset >= kFrameBufferBytes) return 0;
    return host::vgaMemory()[offset];
}

void putPixel(int32_t offset, uint8_t colour) {
    if (offset < 0 || offset >= kFrameBufferBytes) return;
    host::vgaMemory()[offset] = colour;
}

uint16_t getPixelPair(int32_t offset) {
    return static_cast<uint16_t>(getPixel(offset) | (getPixel(offset + 1) << 8));
}

void putPixelPair(int32_t offset, uint16_t pair) {
    putPixel(offset, static_cast<uint8_t>(pair & 0xFF));
    putPixel(offset + 1, static_cast<uint8_t>(pair >> 8));
}
