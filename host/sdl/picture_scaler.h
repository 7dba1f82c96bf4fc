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
// window's own way, straight from the copy of the screen last compared
// (a quarter of the bytes of a converted picture, and still in the cache).
void scaleRegion(const uint8_t* source, const uint32_t* colours, uint8_t mask, int sourceWidth,
                 const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region, uint32_t* out,
                 int outPitch);

// What changed in a picture of palette indices since it was last shown.
class PictureChanges {
public:
    // Compares now with shown (both width x height, width a multiple of 8)
    // eight pixels at a time; where they differ, converts now's pixels
    // through colours (index & mask) into converted (0x00RRGGBB, same
    // layout; none when null) and brings shown up to date. True when
    // anything changed. With marks (one byte per kMarkGroupBytes bytes of
    // now, as machine.h keeps them; width then a multiple of that), only the
    // marked groups are compared: the rest is taken to be as shown.
    // With axes, regions() are then the output regions to update in the
    // window, tile by tile: neighbouring changed tiles in a row of tiles
    // make one region, which covers what the changed pixels among them reach
    // in the output and no more. drawRegions() are the parts of them to
    // redraw, smaller: what the changed rows of each 4-pixel-wide part of a
    // tile reach, across the columns that changed in them. Without axes both
    // are empty.
    bool update(const uint8_t* now, uint8_t* shown, int width, int height, const uint8_t* marks,
                const uint32_t* colours, uint8_t mask, uint32_t* converted, const ScaleAxis* xAxis,
                const ScaleAxis* yAxis);
    const std::vector<ScaleRegion>& regions() const { return regions_; }
    const std::vector<ScaleRegion>& drawRegions() const { return drawRegions_; }

private:
    // The changed pixels of one part of a band: the columns, inclusive (none
    // while lastColumn < firstColumn), and the rows, bit r for the band's
    // row r.
    struct TileChange {
        int firstColumn, lastColumn;
        uint32_t rows;
    };
    static constexpr TileChange kNoChange{1 << 30, -1, 0};
    // Compares columns x0 .. x1-1 (multiples of 8) of row y; true when any changed.
    bool compareRow(const uint8_t* now, uint8_t* shown, int width, int y, int x0, int x1, const uint32_t* colours,
                    uint8_t mask, uint32_t* converted, bool gather);
    void closeBand(const ScaleAxis& xAxis, const ScaleAxis& yAxis);

    int bandTop_ = 0;

    std::vector<TileChange> patches_;
    std::vector<uint64_t> changedPatches_;  // one bit a patch, in the band at hand
    std::vector<int> changedList_;          // their numbers, for closeBand
    std::vector<ScaleRegion> regions_;
    std::vector<ScaleRegion> drawRegions_;
};

}  // namespace host
