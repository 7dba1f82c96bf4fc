#include "host/sdl/picture_scaler.h"

#include "host/sdl/picture_layout.h"

#include <algorithm>
#include <bit>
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

inline uint32_t blend(uint32_t p, uint32_t q, uint32_t share) {
    if (share == 0 || p == q) return p;
    uint32_t keep = 256 - share;
    uint32_t redBlue = ((p & 0xFF00FF) * keep + (q & 0xFF00FF) * share + 0x800080) >> 8 & 0xFF00FF;
    uint32_t green = ((p & 0x00FF00) * keep + (q & 0x00FF00) * share + 0x008000) >> 8 & 0x00FF00;
    return redBlue | green;
}

// Source row in scaled across into out: outputs x0 .. x1-1, span by span.
void scaleAcross(const uint32_t* in, const ScaleAxis& axis, int x0, int x1, uint32_t* out) {
    for (int k = axis.spanOf[static_cast<size_t>(x0)]; x0 < x1; ++k) {
        const ScaleSpan& span = axis.spans[static_cast<size_t>(k)];
        const int end = std::min(span.end, x1);
        const uint32_t value = blend(in[span.first], in[span.second], span.weight) & 0xFFFFFF;
        out = std::fill_n(out, end - x0, value);
        x0 = end;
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
    axis.spanOf.resize(outputSize);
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
        ScaleSpan* last = axis.spans.empty() ? nullptr : &axis.spans.back();
        if (last != nullptr && last->first == a && last->second == b && last->weight == share) {
            last->end = o + 1;
        } else {
            axis.spans.push_back(ScaleSpan{o, o + 1, a, b, share});
        }
        axis.spanOf[o] = static_cast<int>(axis.spans.size()) - 1;
    }
    return axis;
}

void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch) {
    const int width = region.x1 - region.x0;
    if (width <= 0 || region.y1 <= region.y0) return;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    auto sourceRow = [&](int s) { return source + static_cast<size_t>(s) * sourceWidth; };
    auto line = [&](int y) { return out + static_cast<size_t>(y) * outPitch + region.x0; };
    // The last output row that copies one source row across, and that row.
    int pureSource = -1;
    const uint32_t* pureLine = nullptr;
    thread_local std::vector<uint32_t> scratch;
    for (int k = yAxis.spanOf[static_cast<size_t>(region.y0)], y = region.y0; y < region.y1; ++k) {
        const ScaleSpan& span = yAxis.spans[static_cast<size_t>(k)];
        const int end = std::min(span.end, region.y1);
        uint32_t* first = line(y);
        if (span.weight == 0) {
            scaleAcross(sourceRow(span.first), xAxis, region.x0, region.x1, first);
            pureSource = span.first;
            pureLine = first;
        } else {
            // A blend of two rows across: the upper one is most often the
            // row just drawn.
            if (scratch.size() < 2 * static_cast<size_t>(width)) scratch.resize(2 * static_cast<size_t>(width));
            const uint32_t* top = pureLine;
            if (pureSource != span.first) {
                scaleAcross(sourceRow(span.first), xAxis, region.x0, region.x1, scratch.data());
                top = scratch.data();
            }
            uint32_t* bottom = scratch.data() + width;
            scaleAcross(sourceRow(span.second), xAxis, region.x0, region.x1, bottom);
            for (int x = 0; x < width; ++x) first[x] = blend(top[x], bottom[x], span.weight);
        }
        // The rest of the span repeats its first row.
        for (int row = y + 1; row < end; ++row) std::memcpy(line(row), first, rowBytes);
        y = end;
    }
}

bool PictureChanges::update(const uint8_t* now, uint8_t* shown, int width, int height, const uint32_t* colours,
                            uint8_t mask, uint32_t* converted, const ScaleAxis* xAxis, const ScaleAxis* yAxis) {
    regions_.clear();
    const bool gather = xAxis != nullptr && yAxis != nullptr;
    const int tilesAcross = width / kTile;
    if (gather) tiles_.assign(static_cast<size_t>(tilesAcross), kNoChange);
    bool anyChanged = false;
    for (int ty = 0; ty < height; ty += kTile) {
        bool bandChanged = false;
        const int bandEnd = std::min(ty + kTile, height);
        for (int y = ty; y < bandEnd; ++y) {
            const size_t row = static_cast<size_t>(y) * width;
            const uint8_t* after = now + row;
            uint8_t* before = shown + row;
            if (std::memcmp(before, after, static_cast<size_t>(width)) == 0) continue;
            bandChanged = true;
            for (int tx = 0; tx < tilesAcross; ++tx) {
                uint64_t is = 0, was = 0;
                std::memcpy(&is, after + tx * kTile, sizeof is);
                std::memcpy(&was, before + tx * kTile, sizeof was);
                if (is == was) continue;
                const uint64_t differ = is ^ was;
                // The first and last of the eight pixels that differ.
                int first = 0, last = 0;
                if constexpr (std::endian::native == std::endian::little) {
                    first = std::countr_zero(differ) / 8;
                    last = 7 - std::countl_zero(differ) / 8;
                } else {
                    first = std::countl_zero(differ) / 8;
                    last = 7 - std::countr_zero(differ) / 8;
                }
                const int x0 = tx * kTile;
                for (int x = x0 + first; x <= x0 + last; ++x)
                    if (after[x] != before[x]) converted[row + x] = colours[after[x] & mask];
                std::memcpy(before + x0, &is, sizeof is);
                if (!gather) continue;
                TileChange& tile = tiles_[static_cast<size_t>(tx)];
                tile.firstColumn = std::min(tile.firstColumn, x0 + first);
                tile.lastColumn = std::max(tile.lastColumn, x0 + last);
                tile.firstRow = std::min(tile.firstRow, y);
                tile.lastRow = y;
            }
        }
        if (!bandChanged) continue;
        anyChanged = true;
        if (gather) closeBand(tilesAcross, *xAxis, *yAxis);
    }
    return anyChanged;
}

void PictureChanges::closeBand(int tilesAcross, const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    // Neighbouring changed tiles make one region: the bounds of their
    // changed pixels, as far as those reach in the output.
    for (int t = 0; t < tilesAcross;) {
        if (tiles_[static_cast<size_t>(t)].lastColumn < 0) {
            ++t;
            continue;
        }
        TileChange run = tiles_[static_cast<size_t>(t)];
        for (++t; t < tilesAcross && tiles_[static_cast<size_t>(t)].lastColumn >= 0; ++t) {
            const TileChange& tile = tiles_[static_cast<size_t>(t)];
            run.lastColumn = tile.lastColumn;
            run.firstRow = std::min(run.firstRow, tile.firstRow);
            run.lastRow = std::max(run.lastRow, tile.lastRow);
        }
        ScaleRegion r{};
        reachOf(xAxis, run.firstColumn, run.lastColumn + 1, r.x0, r.x1);
        reachOf(yAxis, run.firstRow, run.lastRow + 1, r.y0, r.y1);
        if (r.x0 < r.x1 && r.y0 < r.y1) regions_.push_back(r);
    }
    std::fill(tiles_.begin(), tiles_.end(), kNoChange);
}

}  // namespace host
