// Scales the picture into the window in software: the result of enlarging it
// by a whole factor with nearest neighbour and then filtering linearly down
// to the picture rectangle, computed in one pass without the intermediate
// image. Only the parts of the window that a changed part of the picture
// reaches are redrawn, and what changed is found where the game marked its
// writes, which keeps a star step's cost that of its stars.
#pragma once

#include "host/machine.h"

#include <cstdint>
#include <vector>

namespace host {

// Outputs begin .. end-1 of an axis that all read the same source pixels.
struct ScaleSpan {
    int begin, end;
    int first, second;
    uint16_t weight;
};

// How one axis of the output reads the source: output pixel o blends source
// pixels first[o] and second[o] (adjacent, or the same) with second's share
// weight[o] / 256. Source pixel s reaches outputs reachBegin[s] .. reachEnd[s]-1.
// The outputs come in spans that read alike (most of them copy one source
// pixel); output o lies in spans[spanOf[o]].
struct ScaleAxis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<uint16_t> weight;
    std::vector<int> reachBegin;
    std::vector<int> reachEnd;
    std::vector<ScaleSpan> spans;
    std::vector<int> spanOf;
};

// The axis of sourceSize pixels enlarged by a whole factor (at most
// textureLimit / sourceSize, see prescaleFactor) and then filtered linearly
// to outputSize. A limit of sourceSize filters linearly from the source.
ScaleAxis makeScaleAxis(int sourceSize, int outputSize, int textureLimit);

struct ScaleRegion {
    int x0, y0, x1, y1;  // output pixels, end exclusive, relative to the picture
};

// Writes the output pixels of region (0x00RRGGBB) from source pixels of the
// same layout; out points at the picture's top left, pitch in pixels. Each
// source row the region reads is scaled across once; each output row is
// then a copy of one of them, or a blend of two, and the rest of its span a
// copy of it.
void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch);
// The same from palette indices, each read as colours[index & mask]: the
// window's own way, straight from video memory (a quarter of the bytes of a
// converted picture).
void scaleRegion(const uint8_t* source, const uint32_t* colours, uint8_t mask, int sourceWidth,
                 const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region, uint32_t* out,
                 int outPitch);

// What changed in the picture since it was last shown, as rectangles of
// source pixels, and the parts of the window they reach.
class PictureChanges {
public:
    void clear();
    // Source pixels x0 .. x1-1 of rows y0 .. y1-1 changed. A rectangle that
    // goes on from the one before it, over the same rows to the right or
    // over the same columns downwards (a line of text, the rows of a glyph,
    // a sprite, a block), joins it.
    void add(int x0, int y0, int x1, int y1);
    // The ranges that marks (machine.h) hold, in a picture width pixels wide.
    void addMarks(const VideoMarks& marks, int width);
    bool empty() const { return rects_.empty(); }
    // Each changed rectangle: x0, y0, x1, y1 in source pixels.
    const std::vector<ScaleRegion>& rects() const { return rects_; }

    // Through the axes: drawRegions() are then the output regions that the
    // changed rectangles reach, to redraw; regions() the ones to update in
    // the window, each a draw region or the bounds of a few over the same
    // columns close above one another (a star's old and new place).
    void map(const ScaleAxis& xAxis, const ScaleAxis& yAxis);
    const std::vector<ScaleRegion>& regions() const { return regions_; }
    const std::vector<ScaleRegion>& drawRegions() const { return drawRegions_; }

private:
    std::vector<ScaleRegion> rects_;
    std::vector<ScaleRegion> regions_;
    std::vector<ScaleRegion> drawRegions_;
};

}  // namespace host
