// Where the picture goes in the window: 4:3 (the 320x200 and 640x400 screens
// have pixels 1:1.2 tall), as large as fits, centred between black bars, and
// how much to enlarge it with nearest neighbour before the final smooth
// scaling so that every pixel keeps a sharp, even size.
#pragma once

namespace host {

struct PictureRect {
    int x;
    int y;
    int width;
    int height;
};

// The largest 4:3 rectangle centred in an output of width x height pixels.
PictureRect fitPicture(int outputWidth, int outputHeight);

// The whole factor for enlarging sourceSize pixels with nearest neighbour:
// the smallest that reaches targetSize, so that the final linear scaling only
// shrinks a little (by less than half) and never smears a pixel; at most
// limit / sourceSize, at least 1.
int prescaleFactor(int sourceSize, int targetSize, int limit);

}  // namespace host
