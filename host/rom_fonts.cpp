// Placeholder until the converted ROM fonts are in.
#include "host/host.h"

namespace host {

const uint8_t* romGlyph(int, uint8_t) {
    static const uint8_t blank[16] = {};
    return blank;
}

}  // namespace host
