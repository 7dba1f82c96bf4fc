// Scales the picture into the window in software: the result of enlarging it
// by a whole factor with nearest neighbour and then filtering linearly down
// to the picture rectangle, computed in one pass without the intermediate
// image. Only the parts of the window that a changed part of the picture
// reaches are redrawn, which keeps a star step's cost small.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// How one axis of the output reads the source: output pixel o blends source
// pixels first[o] and second[o] (adjacent, or the same) with second's share
// weight[o] / 256. Source pixel s reaches outputs reachBegin[s] .. reachEnd[s]-1.
struct ScaleAxis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<uint16_t> weight;
    std::vector<int> reachBegin;
    std::vector<int> reachEnd;
};

ScaleAxis makeScaleAxis(int sourceSize, int outputSize, int textureLimit);

struct ScaleRegion {
    int x0, y0, x1, y1;  // output pixels, end exclusive, relative to the picture
};

// Writes the output pixels of region (0x00RRGGBB) from source pixels of the
// same layout; out points at the picture's top left, pitch in pixels.
void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch);

// The output regions to redraw after the source changed from shown to
// current (both sourceWidth x sourceHeight), tile by tile: neighbouring
// changed tiles in a row of tiles make one region, which covers what the
// changed pixels among them reach in the output and no more. Brings shown up
// to date with current (copying only what changed).
std::vector<ScaleRegion> changedRegions(uint32_t* shown, const uint32_t* current, int sourceWidth, int sourceHeight,
                                        const ScaleAxis& xAxis, const ScaleAxis& yAxis);

}  // namespace host
