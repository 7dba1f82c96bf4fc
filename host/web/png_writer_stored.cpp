// Shots in the browser build, which has no libpng: the own stored-block
// encoder, written in one go.
#include "host/png_writer.h"

#include "host/stored_png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

bool writeIndexedPng(const std::string& path, int width, int height, const uint8_t* pixels,
                     const uint8_t* palette, int paletteEntries, std::string& error) {
    const std::string bytes = encodeIndexedPng(width, height, pixels, palette, paletteEntries);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "write error";
    return ok;
}

}  // namespace host
