// SPDX-License-Identifier: GPL-3.0-or-later
// The page's canvas: whatever the game wrote, a page that copies the listed
// rectangles whenever it likes ends with the picture the desktop's scaler
// draws from the whole screen, opaque; a star step lists little of it.
#include "host/web/canvas_picture.h"

#include "host/host.h"
#include "host/pc/machine.h"
#include "host/pictures/picture_scaler.h"
#include "host/pc/text_render.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace host {
namespace {

// The page's side: its canvas, and what it copied in all.
struct Page {
    std::vector<uint32_t> canvas;
    int64_t copiedPixels = 0;

    void copy(CanvasPicture& picture) {
        canvas.resize(static_cast<size_t>(picture.width()) * picture.height());
        CanvasPicture::Copies& copies = picture.copies();
        for (int i = 0; i < copies.count; ++i) {
            const int32_t* r = copies.rects + 4 * i;
            ASSERT_GE(r[0], 0);
            ASSERT_GE(r[1], 0);
            ASSERT_LE(r[0] + r[2], picture.width());
            ASSERT_LE(r[1] + r[3], picture.height());
            for (int y = r[1]; y < r[1] + r[3]; ++y)
                for (int x = r[0]; x < r[0] + r[2]; ++x) {
                    const size_t at = static_cast<size_t>(y) * picture.width() + x;
                    canvas[at] = picture.pixels()[at];
                }
            copiedPixels += int64_t{r[2]} * r[3];
        }
        copies.count = 0;
    }
};

// The screen in force drawn whole by the desktop's scaler, as RGBA.
std::vector<uint32_t> expectedCanvas(int width, int height) {
    const Machine& m = machine();
    int sourceWidth = kScreenWidth, sourceHeight = kScreenHeight;
    std::vector<uint8_t> numbers(m.vga.begin(), m.vga.end());
    uint32_t colours[256];
    const uint8_t* palette = m.dac.data();
    uint8_t mask = 0xFF;
    if (m.mode == VideoMode::Ega16) numbers.assign(m.ega.begin(), m.ega.end());
    if (m.mode != VideoMode::Vga256) {
        palette = egaPalette();
        mask = 0x0F;
    }
    if (m.mode == VideoMode::Text80x25) {
        sourceWidth = kTextPixelWidth;
        sourceHeight = kTextPixelHeight;
        numbers.resize(static_cast<size_t>(sourceWidth) * sourceHeight);
        renderTextScreen(m.text.data(), numbers.data());
    }
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = palette + (i & mask) * 3;
        colours[i] = 0xFF000000u | uint32_t{widenDacValue(rgb[2])} << 16 | uint32_t{widenDacValue(rgb[1])} << 8 |
                     widenDacValue(rgb[0]);
    }
    const ScaleAxis x = makeScaleAxis(sourceWidth, width, 1 << 15);
    const ScaleAxis y = makeScaleAxis(sourceHeight, height, 1 << 15);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0);
    scaleRegion(numbers.data(), colours, mask, sourceWidth, x, y, ScaleRegion{0, 0, width, height}, out.data(), width);
    return out;
}

::testing::AssertionResult pageShowsScreen(const Page& page, int width, int height) {
    const std::vector<uint32_t> expected = expectedCanvas(width, height);
    for (size_t at = 0; at < expected.size(); ++at) {
        // Blends too: a pixel that is not opaque shows black in the page.
        if (page.canvas[at] >> 24 != 0xFF)
            return ::testing::AssertionFailure() << "pixel (" << at % width << ", " << at / width << ") is not opaque";
        if (page.canvas[at] != expected[at])
            return ::testing::AssertionFailure() << "pixel (" << at % width << ", " << at / width << ") is " << std::hex
                                                 << page.canvas[at] << ", not " << expected[at];
    }
    return ::testing::AssertionSuccess();
}

// A star step as the menu makes it: 80 pixel pairs erased and drawn a few
// rows further down.
void starStep(std::vector<int>& stars, std::mt19937& random) {
    for (size_t i = 0; i < stars.size(); ++i) {
        storeVga(stars[i], 0);
        storeVga(stars[i] + 1, 0);
        stars[i] = (stars[i] + kScreenWidth * static_cast<int>(1 + random() % 4)) % kScreenBytes;
        storeVga(stars[i], 15);
        storeVga(stars[i] + 1, 15);
    }
}

struct Size {
    int width, height;
};

// Canvas sizes: the page's usual (uneven factors, blended), a whole factor,
// the screen's own, one smaller than it.
constexpr Size kSizes[] = {{1041, 781}, {1280, 800}, {320, 200}, {213, 160}};

TEST(CanvasPicture, PageEndsWithTheScalersPictureWhateverIsWritten) {
    for (const Size& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        resetMachine();
        std::mt19937 random(7);
        CanvasPicture picture;
        Page page;
        setVideoMode(VideoMode::Vga256);
        for (int i = 0; i < 256; ++i) setDacEntry(static_cast<uint8_t>(i), i % 64, (i * 3) % 64, (i * 7) % 64);
        for (int at = 0; at < kScreenBytes; at += 97) storeVga(at, static_cast<uint8_t>(at % 251));
        picture.update(size.width, size.height);
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height));

        // Steps the page copies at once, and steps it copies only later.
        std::vector<int> stars;
        for (int i = 0; i < 80; ++i) stars.push_back(kScreenWidth * static_cast<int>(random() % 200) + 4 * i);
        const int64_t before = page.copiedPixels;
        for (int step = 0; step < 12; ++step) {
            starStep(stars, random);
            picture.update(size.width, size.height);
            if (step % 3 != 1) page.copy(picture);
        }
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height)) << "after star steps";
        // Each step lists about its stars' pixels, not the picture.
        EXPECT_LT(page.copiedPixels - before, int64_t{size.width} * size.height * 12 / 8);

        // A line drawn and a block of a run; a fade of one colour.
        fillVgaRun(kScreenWidth * 50 + 10, 200, 300);
        picture.update(size.width, size.height);
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height)) << "after a line";
        setDacEntry(15, 20, 30, 40);
        picture.update(size.width, size.height);
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height)) << "after a fade";

        // The 16-colour screen, and the text screen with a few cells written.
        setVideoMode(VideoMode::Ega16);
        for (int at = 0; at < kScreenBytes; at += 13) storeEga(at, static_cast<uint8_t>(at % 16));
        picture.update(size.width, size.height);
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height)) << "on the 16-colour screen";
        setVideoMode(VideoMode::Text80x25);
        picture.update(size.width, size.height);
        page.copy(picture);
        const uint8_t cells[] = {'K', 0x1E, 'o', 0x4F, 0x84, 0x07};
        storeTextRun(2 * (80 * 12 + 30), cells, sizeof cells);
        picture.update(size.width, size.height);
        page.copy(picture);
        ASSERT_TRUE(pageShowsScreen(page, size.width, size.height)) << "on the text screen";
    }
}

TEST(CanvasPicture, NewSizeClearedCanvasAndOverflowCopyEverything) {
    resetMachine();
    setVideoMode(VideoMode::Vga256);
    for (int i = 0; i < 256; ++i) setDacEntry(static_cast<uint8_t>(i), i % 64, 63 - i % 64, (i * 5) % 64);
    CanvasPicture picture;
    Page page;
    picture.update(640, 400);
    page.copy(picture);
    // A new size: the page's canvas is new and empty.
    picture.update(900, 675);
    page.canvas.assign(900 * 675, 0);
    page.copy(picture);
    EXPECT_TRUE(pageShowsScreen(page, 900, 675));
    // The same size set again clears the canvas too.
    std::fill(page.canvas.begin(), page.canvas.end(), 0);
    picture.copyAll();
    picture.update(900, 675);
    page.copy(picture);
    EXPECT_TRUE(pageShowsScreen(page, 900, 675));
    // Many scattered changes while the page copies nothing: the list ends
    // up as the whole canvas, and nothing is lost.
    for (int step = 0; step < 40; ++step) {
        for (int k = 0; k < 200; ++k) storeVga((step * 7919 + k * 331) % kScreenBytes, static_cast<uint8_t>(step + k));
        picture.update(900, 675);
    }
    EXPECT_LE(picture.copies().count, CanvasPicture::kMostCopies);
    page.copy(picture);
    EXPECT_TRUE(pageShowsScreen(page, 900, 675));
}

}  // namespace
}  // namespace host
