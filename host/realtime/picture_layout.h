// SPDX-License-Identifier: GPL-3.0-or-later
// Where the picture goes in the window and how it is enlarged. By default
// 4:3 (the 320x200 and 640x400 screens have pixels 1:1.2 tall), as large as
// fits, centred between black bars, enlarged by a whole factor with nearest
// neighbour before the final smooth scaling so that every pixel keeps a
// sharp, even size. The picture options choose other ways.
#pragma once

#include "host/settings/player_settings.h"

#include <cstdint>

namespace host {

// The player's choices (player_settings.h) as the window draws them.
struct PictureOptions {
    Scaling scaling = Scaling::Sharp;
    Aspect aspect = Aspect::FourThree;
};

struct PictureRect {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 rectangle centred in an output of width x height pixels.
PictureRect fitPicture(int outputWidth, int outputHeight);

// The picture rectangle of a sourceWidth x sourceHeight screen in the
// output, as the options ask. Integer scaling takes the largest whole
// vertical factor for which the whole horizontal factor nearest to the
// aspect's fits too; where not even one of each fits, the picture is scaled
// down as with Sharp.
PictureRect layoutPicture(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight,
                          const PictureOptions& options);

// The whole factor for enlarging sourceSize pixels with nearest neighbour:
// the smallest that reaches targetSize, so that the final linear scaling only
// shrinks a little (by less than half) and never smears a pixel; at most
// limit / sourceSize, at least 1.
int prescaleFactor(int sourceSize, int targetSize, int limit);

}  // namespace host
