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

// The share/256 blend of p towards q, per channel, rounded; p itself (as
// 0x00RRGGBB) when share is 0 or q is p. Without a branch, so that a row of
// them is one straight loop.
inline uint32_t blend(uint32_t p, uint32_t q, uint32_t share) {
    const uint32_t keep = 256 - share;
    const uint32_t redBlue = ((p & 0xFF00FF) * keep + (q & 0xFF00FF) * share + 0x800080) >> 8 & 0xFF00FF;
    const uint32_t green = ((p & 0x00FF00) * keep + (q & 0x00FF00) * share + 0x008000) >> 8 & 0x00FF00;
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

// Outputs x0 .. x1-1 of one source row, scaled across: span by span, each
// span one colour, filled.
template <typename Row>
void scaleAcross(const Row& row, const ScaleAxis& axis, int x0, int x1, uint32_t* out) {
    for (size_t k = static_cast<size_t>(axis.spanOf[static_cast<size_t>(x0)]); x0 < x1; ++k) {
        const ScaleSpan& span = axis.spans[k];
        const int end = std::min(span.end, x1);
        const uint32_t value = blend(row[span.first], row[span.second], span.weight);
        for (int n = end - x0; n > 0; --n) *out++ = value;
        x0 = end;
    }
}

void copyRow(uint32_t* out, const uint32_t* from, int width) {
    // A call to copy a few pixels costs more than storing them.
    if (width < 8) {
        for (int x = 0; x < width; ++x) out[x] = from[x];
    } else {
        std::memcpy(out, from, static_cast<size_t>(width) * sizeof(uint32_t));
    }
}

void blendRows(const uint32_t* top, const uint32_t* bottom, uint32_t share, uint32_t* out, int width) {
    for (int x = 0; x < width; ++x) out[x] = blend(top[x], bottom[x], share);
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

namespace {

// The source rows of a region scaled across, two at a time (a blended row
// needs both of its rows; the rows go down the region).
class AcrossRows {
public:
    explicit AcrossRows(int width) {
        // Kept from one region to the next: the window draws many a step.
        static thread_local std::vector<uint32_t> storage;
        if (storage.size() < 2 * static_cast<size_t>(width)) storage.resize(2 * static_cast<size_t>(width));
        rows_[0] = storage.data();
        rows_[1] = storage.data() + width;
    }
    // Source row s scaled across, made unless at hand; keep is a source row
    // that must stay at hand too.
    template <typename RowOf>
    const uint32_t* row(const RowOf& rowOf, int s, int keep, const ScaleAxis& xAxis, int x0, int x1) {
        for (int i = 0; i < 2; ++i)
            if (source_[i] == s) return rows_[i];
        const int slot = source_[0] == keep ? 1 : 0;
        scaleAcross(rowOf(s), xAxis, x0, x1, rows_[slot]);
        source_[slot] = s;
        return rows_[slot];
    }

private:
    uint32_t* rows_[2];
    int source_[2] = {-1, -1};
};

template <typename RowOf>
void scaleRegionOf(const RowOf& rowOf, const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region,
                   uint32_t* out, int outPitch) {
    const int width = region.x1 - region.x0;
    if (width <= 0 || region.y1 <= region.y0) return;
    AcrossRows across(width);
    auto line = [&](int y) { return out + static_cast<size_t>(y) * outPitch + region.x0; };
    size_t k = static_cast<size_t>(yAxis.spanOf[static_cast<size_t>(region.y0)]);
    for (int y = region.y0; y < region.y1; ++k) {
        const ScaleSpan& span = yAxis.spans[k];
        const int end = std::min(span.end, region.y1);
        const uint32_t* top = across.row(rowOf, span.first, -1, xAxis, region.x0, region.x1);
        const uint32_t* first = top;
        if (span.weight != 0) {
            const uint32_t* bottom = across.row(rowOf, span.second, span.first, xAxis, region.x0, region.x1);
            blendRows(top, bottom, span.weight, line(y), width);
            first = line(y++);
        }
        // The rest of the span repeats its first row.
        for (; y < end; ++y) copyRow(line(y), first, width);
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

bool PictureChanges::compareRow(const uint8_t* now, uint8_t* shown, int width, int y, int x0, int x1,
                                const uint32_t* colours, uint8_t mask, uint32_t* converted, bool gather) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    const uint8_t* after = now + row;
    uint8_t* before = shown + row;
    const uint32_t rowBit = uint32_t{1} << (y - bandTop_);
    bool changed = false;
    for (; x0 < x1; x0 += kTile) {
        uint64_t is = 0, was = 0;
        std::memcpy(&is, after + x0, sizeof is);
        std::memcpy(&was, before + x0, sizeof was);
        if (is == was) continue;
        changed = true;
        // Few of the eight differ, as a rule: each is looked at.
        for (int x = x0; x < x0 + kTile; ++x) {
            if (after[x] == before[x]) continue;
            if (converted != nullptr) converted[row + static_cast<size_t>(x)] = colours[after[x] & mask];
            if (!gather) continue;
            const int index = x / kPatch;
            changedPatches_[static_cast<size_t>(index / 64)] |= uint64_t{1} << (index % 64);
            TileChange& patch = patches_[static_cast<size_t>(index)];
            patch.firstColumn = std::min(patch.firstColumn, x);
            patch.lastColumn = std::max(patch.lastColumn, x);
            patch.rows |= rowBit;
        }
        std::memcpy(before + x0, &is, sizeof is);
    }
    return changed;
}

bool PictureChanges::update(const uint8_t* now, uint8_t* shown, int width, int height, const uint8_t* marks,
                            const uint32_t* colours, uint8_t mask, uint32_t* converted, const ScaleAxis* xAxis,
                            const ScaleAxis* yAxis) {
    regions_.clear();
    drawRegions_.clear();
    const bool gather = xAxis != nullptr && yAxis != nullptr;
    const int compared = width / kTile * kTile;
    const int groupsPerRow = width / kMarkGroupBytes;
    if (gather) {
        patches_.assign(static_cast<size_t>(width / kPatch), kNoChange);
        changedPatches_.assign((patches_.size() + 63) / 64, 0);
        changedList_.resize(patches_.size());
    }
    bool anyChanged = false;
    for (int ty = 0; ty < height; ty += kTile) {
        const int bandEnd = std::min(ty + kTile, height);
        if (marks != nullptr) {
            // A band nothing was written to is passed over whole.
            const uint8_t* bandMarks = marks + static_cast<size_t>(ty) * static_cast<size_t>(groupsPerRow);
            const size_t count = static_cast<size_t>(bandEnd - ty) * static_cast<size_t>(groupsPerRow);
            if (std::find(bandMarks, bandMarks + count, uint8_t{1}) == bandMarks + count) continue;
        }
        bandTop_ = ty;
        bool bandChanged = false;
        for (int y = ty; y < bandEnd; ++y) {
            if (marks != nullptr) {
                const uint8_t* rowMarks = marks + static_cast<size_t>(y) * static_cast<size_t>(groupsPerRow);
                for (int g = 0; g < groupsPerRow; ++g) {
                    if (rowMarks[g] == 0) continue;
                    const int x0 = g * kMarkGroupBytes;
                    bandChanged |= compareRow(now, shown, width, y, x0, x0 + kMarkGroupBytes, colours, mask,
                                              converted, gather);
                }
                continue;
            }
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
            if (std::memcmp(shown + row, now + row, static_cast<size_t>(width)) == 0) continue;
            bandChanged |= compareRow(now, shown, width, y, 0, compared, colours, mask, converted, gather);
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
        into.rows |= c.rows;
    };
    // What source columns and rows (of the band, inclusive) reach.
    auto add = [&](std::vector<ScaleRegion>& to, const TileChange& c, int firstRow, int lastRow) {
        ScaleRegion r{};
        reachOf(xAxis, c.firstColumn, c.lastColumn + 1, r.x0, r.x1);
        reachOf(yAxis, bandTop_ + firstRow, bandTop_ + lastRow + 1, r.y0, r.y1);
        if (r.x0 < r.x1 && r.y0 < r.y1) to.push_back(r);
    };
    // To draw: each changed patch on its own, but neighbours changed in the
    // same rows (a line of text, a filled block) together; each run of
    // changed rows apart (a star's old and new place, the rows between
    // untouched).
    for (int k = 0; k < count;) {
        TileChange run = patches_[static_cast<size_t>(changed[k])];
        for (++k; k < count && changed[k] == changed[k - 1] + 1; ++k) {
            const TileChange& next = patches_[static_cast<size_t>(changed[k])];
            if (next.rows != run.rows) break;
            join(run, next);
        }
        for (uint32_t rows = run.rows; rows != 0;) {
            const int first = std::countr_zero(rows);
            const int last = first + std::countr_one(rows >> first) - 1;
            add(drawRegions_, run, first, last);
            rows &= ~((uint32_t{2} << last) - 1);
        }
    }
    // To update: neighbouring changed tiles make one region, the bounds of
    // their changed pixels as far as those reach in the output.
    for (int k = 0; k < count;) {
        TileChange run = patches_[static_cast<size_t>(changed[k])];
        for (++k; k < count && changed[k] / kPatchesPerTile - changed[k - 1] / kPatchesPerTile <= 1; ++k)
            join(run, patches_[static_cast<size_t>(changed[k])]);
        add(regions_, run, std::countr_zero(run.rows), 31 - std::countl_zero(run.rows));
    }
    for (int k = 0; k < count; ++k) patches_[static_cast<size_t>(changed[k])] = kNoChange;
}

}  // namespace host
