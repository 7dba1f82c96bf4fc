#include "host/sdl/picture_scaler.h"

#include "host/picture_layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace host {

namespace {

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

// One source row scaled across, over the spans first .. first+count-1 of
// the axis: one colour a span.
template <typename Row>
void scaleAcross(const Row& row, const ScaleSpan* spans, int count, uint32_t* values) {
    for (int k = 0; k < count; ++k) values[k] = blend(row[spans[k].first], row[spans[k].second], spans[k].weight);
}

// One output row, outputs x0 .. x1-1, from the values of its spans: each
// span filled with its colour.
void fillRow(const uint32_t* values, const ScaleSpan* spans, int count, int x0, int x1, uint32_t* out) {
    for (int k = 0; k < count; ++k) {
        const int end = std::min(spans[k].end, x1);
        const uint32_t value = values[k];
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

// The source rows of a region scaled across, as the colours of its spans,
// two rows at a time (a blended row needs both of its rows; the rows go down
// the region).
class AcrossRows {
public:
    explicit AcrossRows(int spans) {
        // Kept from one region to the next: the window draws many a step.
        static thread_local std::vector<uint32_t> storage;
        if (storage.size() < 3 * static_cast<size_t>(spans)) storage.resize(3 * static_cast<size_t>(spans));
        rows_[0] = storage.data();
        rows_[1] = storage.data() + spans;
        blended_ = storage.data() + 2 * spans;
    }
    // Source row s scaled across, made unless at hand; keep is a source row
    // that must stay at hand too.
    template <typename RowOf>
    const uint32_t* row(const RowOf& rowOf, int s, int keep, const ScaleSpan* spans, int count) {
        for (int i = 0; i < 2; ++i)
            if (source_[i] == s) return rows_[i];
        const int slot = source_[0] == keep ? 1 : 0;
        scaleAcross(rowOf(s), spans, count, rows_[slot]);
        source_[slot] = s;
        return rows_[slot];
    }
    uint32_t* blended() { return blended_; }

private:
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
    const int spanCount = xAxis.spanOf[static_cast<size_t>(region.x1 - 1)] - firstSpan + 1;
    const ScaleSpan* spans = xAxis.spans.data() + firstSpan;
    AcrossRows across(spanCount);
    auto line = [&](int y) { return out + static_cast<size_t>(y) * outPitch + region.x0; };
    size_t k = static_cast<size_t>(yAxis.spanOf[static_cast<size_t>(region.y0)]);
    for (int y = region.y0; y < region.y1; ++k) {
        const ScaleSpan& span = yAxis.spans[k];
        const int end = std::min(span.end, region.y1);
        const uint32_t* values = across.row(rowOf, span.first, -1, spans, spanCount);
        if (span.weight != 0) {
            const uint32_t* bottom = across.row(rowOf, span.second, span.first, spans, spanCount);
            uint32_t* blended = across.blended();
            for (int i = 0; i < spanCount; ++i) blended[i] = blend(values[i], bottom[i], span.weight);
            values = blended;
        }
        uint32_t* first = line(y);
        fillRow(values, spans, spanCount, region.x0, region.x1, first);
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
    rects_.clear();
    regions_.clear();
    drawRegions_.clear();
}

namespace {

// a and b, over the same rows side by side or over the same columns one
// above the other, as one rectangle.
bool joined(ScaleRegion& a, const ScaleRegion& b) {
    if (b.y0 == a.y0 && b.y1 == a.y1 && b.x0 <= a.x1 && b.x1 >= a.x0) {
        a.x0 = std::min(a.x0, b.x0);
        a.x1 = std::max(a.x1, b.x1);
        return true;
    }
    if (b.x0 == a.x0 && b.x1 == a.x1 && b.y0 <= a.y1 && b.y1 >= a.y0) {
        a.y0 = std::min(a.y0, b.y0);
        a.y1 = std::max(a.y1, b.y1);
        return true;
    }
    return false;
}

}  // namespace

void PictureChanges::add(int x0, int y0, int x1, int y1) {
    const ScaleRegion rect{x0, y0, x1, y1};
    if (rects_.empty() || !joined(rects_.back(), rect)) {
        rects_.push_back(rect);
        return;
    }
    // A row made whole pixel by pixel may now go on from the row above it.
    if (rects_.size() >= 2 && joined(rects_[rects_.size() - 2], rects_.back())) rects_.pop_back();
}

void PictureChanges::addMarks(const VideoMarks& marks, int width) {
    for (uint32_t k = 0; k < marks.count; ++k) {
        int offset = VideoMarks::offsetOf(marks.ranges[k]);
        int length = VideoMarks::lengthOf(marks.ranges[k]);
        // A range may go on over several rows: a row at a time.
        while (length > 0) {
            const int y = offset / width;
            const int x = offset - y * width;
            const int part = std::min(length, width - x);
            add(x, y, x + part, y + 1);
            offset += part;
            length -= part;
        }
    }
}

namespace {
// Update regions this far apart (output rows) over the same columns are
// joined: one rectangle for the window instead of two, at the cost of the
// few rows between.
constexpr int kJoinedGapRows = 8;
}  // namespace

void PictureChanges::map(const ScaleAxis& xAxis, const ScaleAxis& yAxis) {
    regions_.clear();
    drawRegions_.clear();
    for (const ScaleRegion& c : rects_) {
        ScaleRegion r{};
        reachOf(xAxis, c.x0, c.x1, r.x0, r.x1);
        reachOf(yAxis, c.y0, c.y1, r.y0, r.y1);
        if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
        drawRegions_.push_back(r);
        if (!regions_.empty()) {
            ScaleRegion& last = regions_.back();
            if (r.x0 == last.x0 && r.x1 == last.x1 && r.y0 <= last.y1 + kJoinedGapRows &&
                r.y1 + kJoinedGapRows >= last.y0) {
                last.y0 = std::min(last.y0, r.y0);
                last.y1 = std::max(last.y1, r.y1);
                continue;
            }
        }
        regions_.push_back(r);
    }
}

}  // namespace host
