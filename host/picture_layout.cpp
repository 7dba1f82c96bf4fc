/*
 * Integer arithmetic without state that places the 4:3 picture and picks its enlargement.
 */
#include "host/picture_layout.h"

#include <algorithm>
#include <cstdint>

namespace host {

PictureRect fitPicture(int outputWidth, int outputHeight) {
    outputWidth = std::max(outputWidth, 0);
    outputHeight = std::max(outputHeight, 0);
    // The tighter side decides: 1920x1080 gives min(1080, 1440), so 1440x1080 at x = 240.
    int height = std::min(outputHeight, static_cast<int>(int64_t{outputWidth} * 3 / 4));
    int width = static_cast<int>(int64_t{height} * 4 / 3);
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

int prescaleFactor(int sourceSize, int targetSize, int limit) {
    if (sourceSize <= 0) return 1;
    // Rounds up: 320 to 1440 gives 5.
    int factor = (targetSize + sourceSize - 1) / sourceSize;
    factor = std::min(factor, limit / sourceSize);
    return std::max(factor, 1);
}

}  // namespace host
