// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as korvalin.ttl: the picture is placed or refused, and nothing is
// written before its place or past the end of the frame buffer (the memory
// after it belongs to the other video modes, so a stray byte shows there).
#include "host/host.h"
#include "menu/title_picture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        host::setVideoMode(host::VideoMode::Vga256);
        ready = true;
    }
    const bool placed = placeTitlePicture(data, size);
    if (placed && (size < 7 || data[0] != 0xFD)) __builtin_trap();
    const uint8_t* vga = host::vgaMemory();
    for (int32_t i = 0; i < titlePictureOffset; ++i)
        if (vga[i] != 0) __builtin_trap();
    const uint8_t* ega = host::egaMemory();
    for (int32_t i = 0; i < host::kScreenBytes; ++i)
        if (ega[i] != 0) __builtin_trap();
    return 0;
}
