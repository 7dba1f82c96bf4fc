#include "host/sdl/picture_scaler.h"

#include "host/picture_layout.h"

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

// Keeps the source rows a region reads, each scaled across once: an output
// row is a copy of one of them or a blend of two neighbours, and rows are
// read top to bottom, so two are enough.
class RowsAcross {
public:
    RowsAcross(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, int x0, int x1)
        : source_(source), sourceWidth_(sourceWidth), xAxis_(xAxis), x0_(x0), width_(x1 - x0) {
        thread_local std::vector<uint32_t> storage;
        storage.resize(2 * static_cast<size_t>(width_));
        slots_[0] = storage.data();
        slots_[1] = storage.data() + width_;
    }

    // Source row s scaled across; the row kept besides it is keep.
    const uint32_t* row(int s, int keep) {
        for (int k = 0; k < 2; ++k)
            if (rows_[k] == s) return slots_[k];
        const int k = rows_[0] == keep ? 1 : rows_[1] == keep ? 0 : rows_[0] < rows_[1] ? 0 : 1;
        rows_[k] = s;
        const uint32_t* in = source_ + static_cast<size_t>(s) * sourceWidth_;
        uint32_t* out = slots_[k];
        const int* first = xAxis_.first.data() + x0_;
        const int* second = xAxis_.second.data() + x0_;
        const uint16_t* weight = xAxis_.weight.data() + x0_;
        for (int x = 0; x < width_; ++x) out[x] = blend(in[first[x]], in[second[x]], weight[x]) & 0xFFFFFF;
        return out;
    }

private:
    const uint32_t* source_;
    int sourceWidth_;
    const ScaleAxis& xAxis_;
    int x0_;
    int width_;
    uint32_t* slots_[2] = {};
    int rows_[2] = {-1, -1};
};

}  // namespace

void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch) {
    const int width = region.x1 - region.x0;
    if (width <= 0) return;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    RowsAcross across(source, sourceWidth, xAxis, region.x0, region.x1);
    for (int y = region.y0; y < region.y1; ++y) {
        uint32_t* line = out + static_cast<size_t>(y) * outPitch + region.x0;
        const int a = yAxis.first[y];
        const int b = yAxis.second[y];
        const uint32_t shareY = yAxis.weight[y];
        if (y > region.y0 && a == yAxis.first[y - 1] && b == yAxis.second[y - 1] && shareY == yAxis.weight[y - 1]) {
            // Most output rows repeat the one above.
            std::memcpy(line, line - outPitch, rowBytes);
            continue;
        }
        const uint32_t* top = across.row(a, b);
        if (shareY == 0) {
            std::memcpy(line, top, rowBytes);
            continue;
        }
        const uint32_t* bottom = across.row(b, a);
        for (int x = 0; x < width; ++x) line[x] = blend(top[x], bottom[x], shareY);
    }
}

namespace {

// The changed pixels of one tile of a band: columns and rows, inclusive;
// none while lastColumn < firstColumn.
struct TileChange {
    int firstColumn, lastColumn, firstRow, lastRow;
};

}  // namespace

std::vector<ScaleRegion> changedRegions(uint32_t* shown, const uint32_t* current, int sourceWidth,
                                        int sourceHeight, const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    std::vector<ScaleRegion> regions;
    const int tilesAcross = (sourceWidth + kTile - 1) / kTile;
    std::vector<TileChange> tiles(static_cast<size_t>(tilesAcross));
    const size_t rowBytes = static_cast<size_t>(sourceWidth) * sizeof(uint32_t);
    for (int ty = 0; ty < sourceHeight; ty += kTile) {
        const int rows = std::min(kTile, sourceHeight - ty);
        bool anyChanged = false;
        for (TileChange& tile : tiles) tile = {sourceWidth, -1, sourceHeight, -1};
        for (int y = ty; y < ty + rows; ++y) {
            const size_t at = static_cast<size_t>(y) * sourceWidth;
            uint32_t* before = shown + at;
            const uint32_t* after = current + at;
            if (std::memcmp(before, after, rowBytes) == 0) continue;
            anyChanged = true;
            for (int tx = 0; tx < sourceWidth; tx += kTile) {
                const int columns = std::min(kTile, sourceWidth - tx);
                const size_t tileBytes = static_cast<size_t>(columns) * sizeof(uint32_t);
                if (std::memcmp(before + tx, after + tx, tileBytes) == 0) continue;
                TileChange& tile = tiles[static_cast<size_t>(tx / kTile)];
                for (int x = tx; x < tx + columns; ++x) {
                    if (before[x] == after[x]) continue;
                    tile.firstColumn = std::min(tile.firstColumn, x);
                    tile.lastColumn = std::max(tile.lastColumn, x);
                }
                tile.firstRow = std::min(tile.firstRow, y);
                tile.lastRow = y;
                std::memcpy(before + tx, after + tx, tileBytes);
            }
        }
        if (!anyChanged) continue;
        // Neighbouring changed tiles make one region: the bounds of their
        // changed pixels, as far as those reach in the output.
        for (int t = 0; t < tilesAcross;) {
            if (tiles[static_cast<size_t>(t)].lastColumn < 0) {
                ++t;
                continue;
            }
            TileChange run = tiles[static_cast<size_t>(t)];
            for (++t; t < tilesAcross && tiles[static_cast<size_t>(t)].lastColumn >= 0; ++t) {
                const TileChange& tile = tiles[static_cast<size_t>(t)];
                run.lastColumn = tile.lastColumn;
                run.firstRow = std::min(run.firstRow, tile.firstRow);
                run.lastRow = std::max(run.lastRow, tile.lastRow);
            }
            ScaleRegion r{};
            reachOf(xAxis, run.firstColumn, run.lastColumn + 1, r.x0, r.x1);
            reachOf(yAxis, run.firstRow, run.lastRow + 1, r.y0, r.y1);
            if (r.x0 < r.x1 && r.y0 < r.y1) regions.push_back(r);
        }
    }
    return regions;
}

}  // namespace host
