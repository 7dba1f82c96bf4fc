// SPDX-License-Identifier: GPL-3.0-or-later
// Scales the picture into the window in software: the result of enlarging it
// by a whole factor with nearest neighbour and then filtering linearly down
// to the picture rectangle, computed in one pass without the intermediate
// image. Only the parts of the window that a changed part of the picture
// reaches are redrawn, and what changed is found where the game marked its
// writes, which keeps a star step's cost that of its stars.
#pragma once

#include "host/pc/machine.h"
#include "host/pc/text_render.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace host {

// Outputs up to end-1 of an axis (from the end of the span before) that all
// read the same source pixels. Small, as the rest of what a step reads: the
// stars of a step reach all over the tables, which are then out of the cache.
struct ScaleSpan {
    uint16_t end;
    uint16_t first, second;
    uint16_t weight;
};

// How one axis of the output reads the source: output pixel o blends source
// pixels first[o] and second[o] (adjacent, or the same) with second's share
// weight[o] / 256. Source pixel s reaches outputs reachBegin[s] .. reachEnd[s]-1.
// The outputs come in spans that read alike (most of them copy one source
// pixel); output o lies in spans[spanOf[o]]. blends: whether any output
// blends two source pixels (none do at a whole factor). An axis has at most
// kMostScaledPixels outputs.
inline constexpr int kMostScaledPixels = 0xFFFF;
struct ScaleAxis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<uint16_t> weight;
    std::vector<uint16_t> reachBegin;
    std::vector<uint16_t> reachEnd;
    std::vector<ScaleSpan> spans;
    std::vector<uint16_t> spanOf;
    bool blends = false;
};

// The axis of sourceSize pixels enlarged by a whole factor (at most
// textureLimit / sourceSize, see prescaleFactor) and then filtered linearly
// to outputSize (at most kMostScaledPixels; more are cut off). A limit of
// sourceSize filters linearly from the source.
ScaleAxis makeScaleAxis(int sourceSize, int outputSize, int textureLimit);

struct ScaleRegion {
    int x0, y0, x1, y1;  // output pixels, end exclusive, relative to the picture
};

// Writes the output pixels of region (0x00RRGGBB, or three colour bytes in
// any order below an alpha byte that blends keep) from source pixels of the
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
//
// Changes are gathered row by row first: a row rewritten twice in a step (a
// line erased and drawn again elsewhere) is drawn once, and changes a few
// pixels apart in a row are drawn as one; rows that changed over the same
// columns, one below the other, then make one rectangle.
class PictureChanges {
public:
    // Rows of the tallest picture (the text screen).
    static constexpr int kMostRows = kTextPixelHeight;
    // Changes this many source pixels apart, or fewer, in a row join: a
    // region of its own costs more than drawing the pixels between.
    static constexpr int kJoinedGapPixels = 6;
    // Separate changes a row keeps apart; more join their nearest.
    static constexpr int kSpansPerRow = 8;

    void clear();
    // Source pixels x0 .. x1-1 of rows y0 .. y1-1 changed.
    void add(int x0, int y0, int x1, int y1);
    // The ranges that marks (machine.h) hold, in a picture width pixels
    // wide, less the pixels that are as they were last shown: screen holds
    // the picture's pixels now, shown as last shown, and takes the changes.
    // (A line erased and drawn again in the same place is no change.)
    void addMarks(const VideoMarks& marks, int width, const uint8_t* screen, uint8_t* shown);
    bool empty() const;
    // Each changed rectangle: x0, y0, x1, y1 in source pixels, by rows.
    const std::vector<ScaleRegion>& rects();

    // Through the axes: drawRegions() are then the output regions that the
    // changed rectangles reach, to redraw; regions() the ones to update in
    // the window, each a draw region or the bounds of a few over the same
    // columns close above one another (a star's old and new place).
    void map(const ScaleAxis& xAxis, const ScaleAxis& yAxis);
    const std::vector<ScaleRegion>& regions() const { return regions_; }
    const std::vector<ScaleRegion>& drawRegions() const { return drawRegions_; }

private:
    // The changed columns of one row: count spans x0 .. x1-1 in order, more
    // than kJoinedGapPixels apart.
    struct RowSpans {
        int16_t count = 0;
        int16_t x0[kSpansPerRow];
        int16_t x1[kSpansPerRow];
    };
    void addToRow(int y, int x0, int x1);
    void buildRects();
    // f(y) for each row with spans, from the top.
    template <typename F>
    void forEachTouchedRow(const F& f) const {
        for (int w = 0; w < kRowWords; ++w)
            for (uint64_t bits = touched_[w]; bits != 0; bits &= bits - 1) f(w * 64 + std::countr_zero(bits));
    }

    RowSpans rows_[kMostRows];
    // The rows that have spans, a bit each: a step's stars touch a few rows
    // of many.
    static constexpr int kRowWords = (kMostRows + 63) / 64;
    uint64_t touched_[kRowWords] = {};
    bool rectsBuilt_ = true;
    std::vector<ScaleRegion> rects_;
    std::vector<int> openRects_;
    std::vector<int> nextOpenRects_;
    std::vector<ScaleRegion> regions_;
    std::vector<ScaleRegion> drawRegions_;
};

}  // namespace host
