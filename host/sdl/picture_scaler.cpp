#include "host/sdl/picture_scaler.h"

#include "host/picture_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// Tiles of 8x8 source pixels for the window updates, patches of 4x8 for
// the drawing: the stars of one tile (every fourth column) are drawn apart.
constexpr int kTile = 8;
constexpr int kPatch = 4;
constexpr int kPatchesPerTile = kTile / kPatch;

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

// Source pixels as 0x00RRGGBB, or as palette indices read through the
// colours (which keeps the source a quarter the size, and in the cache).
struct DirectRow {
    const uint32_t* pixels;
    uint32_t operator[](int x) const { return pixels[x]; }
};
struct IndexedRow {
    const uint8_t* pixels;
    const uint32_t* colours;
    uint8_t mask;
    uint32_t operator[](int x) const { return colours[pixels[x] & mask]; }
};

// One output row, outputs x0 .. x1-1, from source rows top and bottom
// blended with bottom's share weight (0: top alone): span by span across,
// each span one colour, filled.
template <typename Row>
void scaleRow(const Row& top, const Row& bottom, uint32_t weight, const ScaleAxis& axis, int x0, int x1,
              uint32_t* out) {
    for (int k = axis.spanOf[static_cast<size_t>(x0)]; x0 < x1; ++k) {
        const ScaleSpan& span = axis.spans[static_cast<size_t>(k)];
        const int end = std::min(span.end, x1);
        uint32_t value = blend(top[span.first], top[span.second], span.weight) & 0xFFFFFF;
        if (weight != 0)
            value = blend(value, blend(bottom[span.first], bottom[span.second], span.weight) & 0xFFFFFF, weight);
        out = std::fill_n(out, end - x0, value);
        x0 = end;
    }
}

// Rows narrower than this are made again rather than copied from the row
// above: a call to copy a few pixels costs more than filling them.
constexpr int kCopiedRowWidth = 48;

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

namespace {

template <typename RowOf>
void scaleRegionOf(const RowOf& rowOf, const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region,
                   uint32_t* out, int outPitch) {
    const int width = region.x1 - region.x0;
    if (width <= 0 || region.y1 <= region.y0) return;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    auto line = [&](int y) { return out + static_cast<size_t>(y) * outPitch + region.x0; };
    for (int k = yAxis.spanOf[static_cast<size_t>(region.y0)], y = region.y0; y < region.y1; ++k) {
        const ScaleSpan& span = yAxis.spans[static_cast<size_t>(k)];
        const int end = std::min(span.end, region.y1);
        const auto top = rowOf(span.first);
        const auto bottom = rowOf(span.second);
        uint32_t* first = line(y);
        scaleRow(top, bottom, span.weight, xAxis, region.x0, region.x1, first);
        // The rest of the span repeats its first row.
        for (int row = y + 1; row < end; ++row) {
            if (width >= kCopiedRowWidth) {
                std::memcpy(line(row), first, rowBytes);
            } else {
                scaleRow(top, bottom, span.weight, xAxis, region.x0, region.x1, line(row));
            }
        }
        y = end;
    }
}

}  // namespace

void scaleRegion(const uint32_t* source, int sourceWidth, const ScaleAxis& xAxis, const ScaleAxis& yAxis,
                 const ScaleRegion& region, uint32_t* out, int outPitch) {
    auto rowOf = [&](int s) { return DirectRow{source + static_cast<size_t>(s) * sourceWidth}; };
    scaleRegionOf(rowOf, xAxis, yAxis, region, out, outPitch);
}

void scaleRegion(const uint8_t* source, const uint32_t* colours, uint8_t mask, int sourceWidth,
                 const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region, uint32_t* out,
                 int outPitch) {
    auto rowOf = [&](int s) { return IndexedRow{source + static_cast<size_t>(s) * sourceWidth, colours, mask}; };
    scaleRegionOf(rowOf, xAxis, yAxis, region, out, outPitch);
}

bool PictureChanges::update(const uint8_t* now, uint8_t* shown, int width, int height, const uint32_t* colours,
                            uint8_t mask, uint32_t* converted, const ScaleAxis* xAxis, const ScaleAxis* yAxis) {
    regions_.clear();
    drawRegions_.clear();
    const bool gather = xAxis != nullptr && yAxis != nullptr;
    const int tilesAcross = width / kTile;
    if (gather) {
        patches_.assign(static_cast<size_t>(width / kPatch), kNoChange);
        changedPatches_.assign((patches_.size() + 63) / 64, 0);
        changedList_.resize(patches_.size());
    }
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
            for (int x0 = 0; x0 < tilesAcross * kTile; x0 += kTile) {
                uint64_t is = 0, was = 0;
                std::memcpy(&is, after + x0, sizeof is);
                std::memcpy(&was, before + x0, sizeof was);
                if (is == was) continue;
                // Few of the eight differ, as a rule: each is looked at.
                for (int x = x0; x < x0 + kTile; ++x) {
                    if (after[x] == before[x]) continue;
                    if (converted != nullptr) converted[row + x] = colours[after[x] & mask];
                    if (!gather) continue;
                    const int index = x / kPatch;
                    changedPatches_[static_cast<size_t>(index / 64)] |= uint64_t{1} << (index % 64);
                    TileChange& patch = patches_[static_cast<size_t>(index)];
                    patch.firstColumn = std::min(patch.firstColumn, x);
                    patch.lastColumn = std::max(patch.lastColumn, x);
                    patch.firstRow = std::min(patch.firstRow, y);
                    patch.lastRow = y;
                }
                std::memcpy(before + x0, &is, sizeof is);
            }
        }
        if (!bandChanged) continue;
        anyChanged = true;
        if (gather) closeBand(*xAxis, *yAxis);
    }
    return anyChanged;
}

void PictureChanges::closeBand(const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    // The changed patches, left to right, taken from their bits (few are).
    int* changed = changedList_.data();
    int count = 0;
    for (size_t w = 0; w < changedPatches_.size(); ++w) {
        for (uint64_t bits = changedPatches_[w]; bits != 0; bits &= bits - 1)
            changed[count++] = static_cast<int>(w * 64) + std::countr_zero(bits);
        changedPatches_[w] = 0;
    }
    auto join = [](TileChange& into, const TileChange& c) {
        into.firstColumn = std::min(into.firstColumn, c.firstColumn);
        into.lastColumn = std::max(into.lastColumn, c.lastColumn);
        into.firstRow = std::min(into.firstRow, c.firstRow);
        into.lastRow = std::max(into.lastRow, c.lastRow);
    };
    auto add = [&](std::vector<ScaleRegion>& to, const TileChange& c) {
        ScaleRegion r{};
        reachOf(xAxis, c.firstColumn, c.lastColumn + 1, r.x0, r.x1);
        reachOf(yAxis, c.firstRow, c.lastRow + 1, r.y0, r.y1);
        if (r.x0 < r.x1 && r.y0 < r.y1) to.push_back(r);
    };
    // To draw: each changed patch on its own, but neighbours changed over
    // the same rows (a line of text, a filled block) together.
    for (int k = 0; k < count;) {
        TileChange run = patches_[static_cast<size_t>(changed[k])];
        for (++k; k < count && changed[k] == changed[k - 1] + 1; ++k) {
            const TileChange& next = patches_[static_cast<size_t>(changed[k])];
            if (next.firstRow != run.firstRow || next.lastRow != run.lastRow) break;
            join(run, next);
        }
        add(drawRegions_, run);
    }
    // To update: neighbouring changed tiles make one region, the bounds of
    // their changed pixels as far as those reach in the output.
    for (int k = 0; k < count;) {
        TileChange run = patches_[static_cast<size_t>(changed[k])];
        for (++k; k < count && changed[k] / kPatchesPerTile - changed[k - 1] / kPatchesPerTile <= 1; ++k)
            join(run, patches_[static_cast<size_t>(changed[k])]);
        add(regions_, run);
    }
    for (int k = 0; k < count; ++k) patches_[static_cast<size_t>(changed[k])] = kNoChange;
}

}  // namespace host
