// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pictures/picture_scaler.h"

#include "host/realtime/picture_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace host {

namespace {

// The outputs that source pixels begin .. end-1 reach: begin == end when none.
void reachOf(const ScaleAxis& axis, int begin, int end, int& from, int& to) {
    from = static_cast<int>(axis.first.size());
    to = 0;
    for (int s = begin; s < end; ++s) {
        from = std::min<int>(from, axis.reachBegin[s]);
        to = std::max<int>(to, axis.reachEnd[s]);
    }
}

// The share/256 blend of p towards q in the low three bytes, rounded, with
// p's top byte (the page's opaque alpha; 0 in the window's 0x00RRGGBB); p
// itself when share is 0 or q is p. Without a branch, so that a row of them
// is one straight loop.
inline uint32_t blend(uint32_t p, uint32_t q, uint32_t share) {
    const uint32_t keep = 256 - share;
    const uint32_t redBlue = ((p & 0xFF00FF) * keep + (q & 0xFF00FF) * share + 0x800080) >> 8 & 0xFF00FF;
    const uint32_t green = ((p & 0x00FF00) * keep + (q & 0x00FF00) * share + 0x008000) >> 8 & 0x00FF00;
    return redBlue | green | (p & 0xFF000000);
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

// One source row scaled across, over spans begin .. end-1 of the axis: one
// colour a span, the first at values[0]. Without blends across (a whole
// factor) each span is a copy of one source pixel.
template <typename Row>
void scaleAcross(const Row& row, const ScaleAxis& axis, int begin, int end, uint32_t* values) {
    const ScaleSpan* spans = axis.spans.data();
    if (!axis.blends) {
        for (int k = begin; k < end; ++k) *values++ = row[spans[k].first];
        return;
    }
    for (int k = begin; k < end; ++k) *values++ = blend(row[spans[k].first], row[spans[k].second], spans[k].weight);
}

// One output row, outputs x0 .. x1-1: each the colour of its span, the
// values counted from span firstSpan.
void fillRow(const uint32_t* values, const ScaleAxis& axis, int firstSpan, int x0, int x1, uint32_t* out) {
    const uint16_t* spanOf = axis.spanOf.data();
    for (int x = x0; x < x1; ++x) *out++ = values[spanOf[x] - firstSpan];
}

void copyRow(uint32_t* out, const uint32_t* from, int width) {
    // A call to copy a few pixels costs more than storing them.
    if (width < 8) {
        for (int x = 0; x < width; ++x) out[x] = from[x];
    } else {
        std::memcpy(out, from, static_cast<size_t>(width) * sizeof(uint32_t));
    }
}

}  // namespace

ScaleAxis makeScaleAxis(int sourceSize, int outputSize, int textureLimit) {
    ScaleAxis axis;
    outputSize = std::min(outputSize, kMostScaledPixels);
    const int factor = prescaleFactor(sourceSize, outputSize, textureLimit);
    const int enlarged = sourceSize * factor;
    axis.first.resize(outputSize);
    axis.second.resize(outputSize);
    axis.weight.resize(outputSize);
    axis.spanOf.resize(outputSize);
    axis.reachBegin.assign(sourceSize, static_cast<uint16_t>(outputSize));
    axis.reachEnd.assign(sourceSize, 0);
    axis.blends = false;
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
        axis.blends = axis.blends || share != 0;
        const auto output = static_cast<uint16_t>(o);
        for (int s : {a, b}) {
            axis.reachBegin[s] = std::min(axis.reachBegin[s], output);
            axis.reachEnd[s] = std::max(axis.reachEnd[s], static_cast<uint16_t>(o + 1));
        }
        ScaleSpan* last = axis.spans.empty() ? nullptr : &axis.spans.back();
        if (last != nullptr && last->first == a && last->second == b && last->weight == share) {
            last->end = static_cast<uint16_t>(o + 1);
        } else {
            axis.spans.push_back(
                ScaleSpan{static_cast<uint16_t>(o + 1), static_cast<uint16_t>(a), static_cast<uint16_t>(b), share});
        }
        axis.spanOf[o] = static_cast<uint16_t>(axis.spans.size() - 1);
    }
    return axis;
}

namespace {

// The source rows of a region scaled across, as the colours of its spans,
// two rows at a time (a blended row needs both of its rows; the rows go down
// the region).
class AcrossRows {
public:
    explicit AcrossRows(int spans) {
        // A star's few spans stay on the stack, which is in the cache; the
        // rest is kept from one region to the next.
        uint32_t* storage = small_;
        if (3 * spans > kSmall) {
            static thread_local std::vector<uint32_t> large;
            if (large.size() < 3 * static_cast<size_t>(spans)) large.resize(3 * static_cast<size_t>(spans));
            storage = large.data();
        }
        rows_[0] = storage;
        rows_[1] = storage + spans;
        blended_ = storage + 2 * spans;
    }
    // Source row s scaled across spans begin .. end-1, made unless at hand;
    // keep is a source row that must stay at hand too.
    template <typename RowOf>
    const uint32_t* row(const RowOf& rowOf, int s, int keep, const ScaleAxis& axis, int begin, int end) {
        for (int i = 0; i < 2; ++i)
            if (source_[i] == s) return rows_[i];
        const int slot = source_[0] == keep ? 1 : 0;
        scaleAcross(rowOf(s), axis, begin, end, rows_[slot]);
        source_[slot] = s;
        return rows_[slot];
    }
    uint32_t* blended() { return blended_; }

private:
    static constexpr int kSmall = 3 * 32;
    uint32_t small_[kSmall];
    uint32_t* rows_[2];
    uint32_t* blended_;
    int source_[2] = {-1, -1};
};

template <typename RowOf>
void scaleRegionOf(const RowOf& rowOf, const ScaleAxis& xAxis, const ScaleAxis& yAxis, const ScaleRegion& region,
                   uint32_t* out, int outPitch) {
    const int width = region.x1 - region.x0;
    if (width <= 0 || region.y1 <= region.y0) return;
    const int firstSpan = xAxis.spanOf[static_cast<size_t>(region.x0)];
    const int endSpan = xAxis.spanOf[static_cast<size_t>(region.x1 - 1)] + 1;
    const int spanCount = endSpan - firstSpan;
    AcrossRows across(spanCount);
    auto line = [&](int y) { return out + static_cast<size_t>(y) * outPitch + region.x0; };
    size_t k = yAxis.spanOf[static_cast<size_t>(region.y0)];
    for (int y = region.y0; y < region.y1; ++k) {
        const ScaleSpan& span = yAxis.spans[k];
        const int end = std::min<int>(span.end, region.y1);
        const uint32_t* values = across.row(rowOf, span.first, -1, xAxis, firstSpan, endSpan);
        if (span.weight != 0) {
            const uint32_t* bottom = across.row(rowOf, span.second, span.first, xAxis, firstSpan, endSpan);
            uint32_t* blended = across.blended();
            for (int i = 0; i < spanCount; ++i) blended[i] = blend(values[i], bottom[i], span.weight);
            values = blended;
        }
        uint32_t* first = line(y);
        fillRow(values, xAxis, firstSpan, region.x0, region.x1, first);
        // The rest of the span repeats its first row.
        for (++y; y < end; ++y) copyRow(line(y), first, width);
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

void PictureChanges::clear() {
    forEachTouchedRow([this](int y) { rows_[y].count = 0; });
    for (uint64_t& word : touched_) word = 0;
    rects_.clear();
    rectsBuilt_ = true;
    regions_.clear();
    drawRegions_.clear();
}

void PictureChanges::addToRow(int y, int x0, int x1) {
    if (y < 0 || y >= kMostRows || x0 >= x1) return;
    rectsBuilt_ = false;
    RowSpans& row = rows_[y];
    touched_[y / 64] |= uint64_t{1} << (y % 64);
    const int n = row.count;
    // The first span that the new one reaches, or lies before.
    int i = 0;
    while (i < n && row.x1[i] + kJoinedGapPixels < x0) ++i;
    if (i == n || row.x0[i] > x1 + kJoinedGapPixels) {
        if (n < kSpansPerRow) {
            for (int k = n; k > i; --k) {
                row.x0[k] = row.x0[k - 1];
                row.x1[k] = row.x1[k - 1];
            }
            row.x0[i] = static_cast<int16_t>(x0);
            row.x1[i] = static_cast<int16_t>(x1);
            row.count = static_cast<int16_t>(n + 1);
            return;
        }
        // No room: the nearer neighbour takes it in.
        if (i == n || (i > 0 && x0 - row.x1[i - 1] < row.x0[i] - x1)) --i;
    }
    row.x0[i] = static_cast<int16_t>(std::min<int>(row.x0[i], x0));
    row.x1[i] = static_cast<int16_t>(std::max<int>(row.x1[i], x1));
    // Grown, it may now reach the span before it or those after it.
    if (i > 0 && row.x1[i - 1] + kJoinedGapPixels >= row.x0[i]) --i;
    int next = i + 1;
    while (next < n && row.x0[next] <= row.x1[i] + kJoinedGapPixels) {
        row.x1[i] = std::max(row.x1[i], row.x1[next]);
        ++next;
    }
    const int removed = next - (i + 1);
    if (removed == 0) return;
    for (int k = i + 1; k + removed < n; ++k) {
        row.x0[k] = row.x0[k + removed];
        row.x1[k] = row.x1[k + removed];
    }
    row.count = static_cast<int16_t>(n - removed);
}

bool PictureChanges::empty() const {
    return std::all_of(std::begin(touched_), std::end(touched_), [](uint64_t word) { return word == 0; });
}

void PictureChanges::add(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) addToRow(y, x0, x1);
}

void PictureChanges::addMarks(const VideoMarks& marks, int width, const uint8_t* screen, uint8_t* shown) {
    // What was shown a step ago is out of the cache by now: all of it that
    // the marks cover is asked for at once, before the first comparison.
    for (uint32_t k = 0; k < marks.count; ++k) {
        const int offset = VideoMarks::offsetOf(marks.ranges[k]);
        const int end = offset + VideoMarks::lengthOf(marks.ranges[k]);
        for (int at = offset & ~63; at < end; at += 64) __builtin_prefetch(shown + at, 1);
    }
    for (uint32_t k = 0; k < marks.count; ++k) {
        const int offset = VideoMarks::offsetOf(marks.ranges[k]);
        const int end = offset + VideoMarks::lengthOf(marks.ranges[k]);
        for (int at = offset; at < end;) {
            // Most of a marked run is as shown (a line drawn again): eight
            // pixels at a time.
            if (at + 8 <= end && std::memcmp(screen + at, shown + at, 8) == 0) {
                at += 8;
                continue;
            }
            if (screen[at] == shown[at]) {
                ++at;
                continue;
            }
            // A run of changed pixels, cut at the row's end.
            const int rowEnd = (at / width + 1) * width;
            int runEnd = at + 1;
            while (runEnd < end && runEnd < rowEnd && screen[runEnd] != shown[runEnd]) ++runEnd;
            std::memcpy(shown + at, screen + at, static_cast<size_t>(runEnd - at));
            const int y = at / width;
            addToRow(y, at - y * width, runEnd - y * width);
            at = runEnd;
        }
    }
}

void PictureChanges::buildRects() {
    rects_.clear();
    openRects_.clear();
    // Each row's spans go on the rectangles that end on the row above over
    // the same columns, or begin rectangles of their own.
    int previous = -2;
    forEachTouchedRow([&](int y) {
        if (y != previous + 1) openRects_.clear();
        previous = y;
        const RowSpans& row = rows_[y];
        nextOpenRects_.clear();
        for (int k = 0; k < row.count; ++k) {
            int above = -1;
            for (int index : openRects_)
                if (rects_[index].x0 == row.x0[k] && rects_[index].x1 == row.x1[k]) above = index;
            if (above >= 0) {
                rects_[above].y1 = y + 1;
            } else {
                above = static_cast<int>(rects_.size());
                rects_.push_back(ScaleRegion{row.x0[k], y, row.x1[k], y + 1});
            }
            nextOpenRects_.push_back(above);
        }
        openRects_.swap(nextOpenRects_);
    });
    rectsBuilt_ = true;
}

const std::vector<ScaleRegion>& PictureChanges::rects() {
    if (!rectsBuilt_) buildRects();
    return rects_;
}

namespace {
// Update regions this far apart (output rows) over the same columns are
// joined: one rectangle for the window instead of two, at the cost of the
// few rows between.
constexpr int kJoinedGapRows = 8;
// How many regions back such a one is looked for.
constexpr size_t kJoinSearched = 16;
}  // namespace

void PictureChanges::map(const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    regions_.clear();
    drawRegions_.clear();
    for (const ScaleRegion& c : rects()) {
        ScaleRegion r{};
        reachOf(xAxis, c.x0, c.x1, r.x0, r.x1);
        reachOf(yAxis, c.y0, c.y1, r.y0, r.y1);
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        drawRegions_.push_back(r);
        // The rectangles come by rows: what lies just above over the same
        // columns came shortly before.
        ScaleRegion* above = nullptr;
        for (size_t back = 1; back <= std::min(regions_.size(), kJoinSearched) && above == nullptr; ++back) {
            ScaleRegion& earlier = regions_[regions_.size() - back];
            if (r.x0 == earlier.x0 && r.x1 == earlier.x1 && r.y0 <= earlier.y1 + kJoinedGapRows &&
                r.y1 + kJoinedGapRows >= earlier.y0)
                above = &earlier;
        }
        if (above != nullptr) {
            above->y0 = std::min(above->y0, r.y0);
            above->y1 = std::max(above->y1, r.y1);
        } else {
            regions_.push_back(r);
        }
    }
}

}  // namespace host
