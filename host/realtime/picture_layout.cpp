// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/realtime/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

namespace {

PictureRect centred(int outputWidth, int outputHeight, int width, int height) {
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

// The largest rectangle of aspectWidth:aspectHeight centred in the output.
PictureRect fitAspect(int outputWidth, int outputHeight, int aspectWidth, int aspectHeight) {
    outputWidth = std::max(outputWidth, 0);
    outputHeight = std::max(outputHeight, 0);
    int height = std::min(outputHeight, static_cast<int>(int64_t{outputWidth} * aspectHeight / aspectWidth));
    int width = static_cast<int>(int64_t{height} * aspectWidth / aspectHeight);
    return centred(outputWidth, outputHeight, width, height);
}

}  // namespace

PictureRect fitPicture(int outputWidth, int outputHeight) { return fitAspect(outputWidth, outputHeight, 4, 3); }

PictureRect layoutPicture(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                          const PictureOptions& options) {
    const bool square = options.aspect == Aspect::Square;
    if (options.scaling == Scaling::Integer && sourceWidth > 0 && sourceHeight > 0) {
        // How many times wider than a source pixel's height one is to look.
        const double pixelWidth = square ? 1.0 : 4.0 / 3.0 * sourceHeight / sourceWidth;
        // A narrow output takes a smaller vertical factor rather than
        // pixels of the wrong shape.
        for (int vertical = outputHeight / sourceHeight; vertical >= 1; --vertical) {
            const int horizontal = std::max(1, static_cast<int>(std::lround(vertical * pixelWidth)));
            if (horizontal * sourceWidth <= outputWidth)
                return centred(outputWidth, outputHeight, sourceWidth * horizontal, sourceHeight * vertical);
        }
    }
    if (square) return fitAspect(outputWidth, outputHeight, sourceWidth, sourceHeight);
    return fitPicture(outputWidth, outputHeight);
}

int prescaleFactor(int sourceSize, int targetSize, int limit) {
    if (sourceSize <= 0) return 1;
    int factor = (targetSize + sourceSize - 1) / sourceSize;
    factor = std::min(factor, limit / sourceSize);
    return std::max(factor, 1);
}

}  // namespace host
