#include "host/sdl/picture_scaler.h"

#include "host/sdl/picture_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

constexpr int kTile = 8;

// The outputs that source pixels begin .. end-1 reach: begin == end when none.
void reachOf(const ScaleAxis& axis, int begin, int end, int& from, int& to) {
    from = static_cast<int>(axis.first.size());
    to = 0;
    for (int s = begin; s < end; ++s) {
        from = std::min(from, axis.reachBegin[s]);
        to = std::max(to, axis.reachEnd[s]);
    }
}

}  // namespace

ScaleAxis makeScaleAxis(int sourceSize, int outputSize, int textureLimit) {
    ScaleAxis axis;
    const int factor = prescaleFactor(sourceSize, outputSize, textureLimit);
    const int enlarged = sourceSize * factor;
    axis.first.resize(outputSize);
    axis.second.resize(outputSize);
    axis.weight.resize(outputSize);
    axis.reachBegin.assign(sourceSize, outputSize);
    axis.reachEnd.assign(sourceSize, 0);
    for (int o = 0; o < outputSize; ++o) {
        // Pixel centres: as a linear filter samples the enlarged image.
        double u = (o + 0.5) * enlarged / outputSize - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(enlarged - 1));
        int i0 = static_cast<int>(std::floor(u));
        int i1 = std::min(i0 + 1, enlarged - 1);
        int a = i0 / factor;
        int b = i1 / factor;
        auto share = static_cast<uint16_t>(std::lround((u - i0) * 256.0));
        if (a == b || share == 0) {
            b = a;
            share = 0;
        } else if (share == 256) {
            a = b;
            share = 0;
        }
        axis.first[o] = a;
        axis.second[o] = b;
        axis.weight[o] = share;
        for (int s : {a, b}) {
            axis.reachBegin[s] = std::min(axis.reachBegin[s], o);
            axis.reachEnd[s] = std::max(axis.reachEnd[s], o + 1);
        }
    }
    return axis;
}

namespace {

inline uint32_t blend(uint32_t p, uint32_t q, uint32_t share) {
    if (share == 0 || p == q) return p;
    uint32_t keep = 256 - share;
    uint32_t redBlue = ((p & 0xFF00FF) * keep + (q & 0xFF00FF) * share + 0x800080) >> 8 & 0xFF00FF;
    uint32_t green = ((p & 0x00FF00) * keep + (q & 0x00FF00) * share + 0x008000) >> 8 & 0x00FF00;
    return redBlue | green;
}

}  // namespace

void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch) {
    for (int y = region.y0; y < region.y1; ++y) {
        uint32_t* line = out + static_cast<size_t>(y) * outPitch;
        if (y > region.y0 && yAxis.first[y] == yAxis.first[y - 1] && yAxis.second[y] == yAxis.second[y - 1] &&
            yAxis.weight[y] == yAxis.weight[y - 1]) {
            // Most output rows repeat the one above.
            std::memcpy(line + region.x0, line - outPitch + region.x0, (region.x1 - region.x0) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* rowA = source + static_cast<size_t>(yAxis.first[y]) * sourceWidth;
        const uint32_t* rowB = source + static_cast<size_t>(yAxis.second[y]) * sourceWidth;
        const uint32_t shareY = yAxis.weight[y];
        for (int x = region.x0; x < region.x1; ++x) {
            const int a = xAxis.first[x];
            const int b = xAxis.second[x];
            const uint32_t shareX = xAxis.weight[x];
            uint32_t top = blend(rowA[a], rowA[b], shareX);
            uint32_t bottom = shareY == 0 ? top : blend(rowB[a], rowB[b], shareX);
            line[x] = blend(top, bottom, shareY) & 0xFFFFFF;
        }
    }
}

std::vector<ScaleRegion> changedRegions(const uint32_t* previous, const uint32_t* current, int sourceWidth,
                                        int sourceHeight, const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    std::vector<ScaleRegion> regions;
    for (int ty = 0; ty < sourceHeight; ty += kTile) {
        const int rows = std::min(kTile, sourceHeight - ty);
        int y0 = 0, y1 = 0;
        reachOf(yAxis, ty, ty + rows, y0, y1);
        int runStart = -1;
        auto closeRun = [&](int endX) {
            if (runStart < 0) return;
            ScaleRegion r{0, y0, 0, y1};
            reachOf(xAxis, runStart, endX, r.x0, r.x1);
            if (r.x0 < r.x1 && r.y0 < r.y1) regions.push_back(r);
            runStart = -1;
        };
        for (int tx = 0; tx < sourceWidth; tx += kTile) {
            const int columns = std::min(kTile, sourceWidth - tx);
            bool changed = false;
            for (int y = ty; y < ty + rows && !changed; ++y) {
                size_t at = static_cast<size_t>(y) * sourceWidth + tx;
                changed = std::memcmp(previous + at, current + at, columns * sizeof(uint32_t)) != 0;
            }
            if (changed && runStart < 0) runStart = tx;
            if (!changed) closeRun(tx);
        }
        closeRun(sourceWidth);
    }
    return regions;
}

}  // namespace host
