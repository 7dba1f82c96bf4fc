// SPDX-License-Identifier: GPL-3.0-or-later
// The intro's keys and its state from one visit to the next, run in-process
// on a machine whose clock moves only when the intro waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "classic/classic.h"
#include "host/backend.h"
#include "host/host.h"
#include "screens_fake_backend.h"

namespace {

using test::attributeAt;
using test::characterAt;

std::string titleHex(const test::TextScreen& screen) {
    std::string s;
    char two[4];
    for (int c = 19; c <= 27; ++c) {
        std::snprintf(two, sizeof two, "%02X", attributeAt(screen, 3, c));
        s += two;
    }
    return s;
}

// Gives 0 when no cell is white. It holds for the first sweep only: once the glint has wrapped,
// column 72 is still white and would be taken for the head.
int glintHead(const test::TextScreen& screen) {
    // The head is the rightmost white cell of the sweep.
    int head = 0;
    for (int c = 12; c <= 72; ++c)
        if (attributeAt(screen, 17, c) == 15) head = c;
    return head;
}

TEST(IntroVisits, EnterAndTheBlankKeyStartARun) {
    for (uint8_t key : {uint8_t{13}, uint8_t{32}}) {
        test::ScreensFakeBackend backend;
        // The key comes with the third wait, so three recorded frames mean the intro returned
        // without waiting a fourth time.
        backend.scheduleChar(3, key);
        EXPECT_EQ(classic::runIntro(), classic::ClassicScreen::Run) << int(key);
        EXPECT_EQ(backend.framesAtWaits().size(), 3u) << "the key is seen at the first poll after it";
        EXPECT_EQ(host::videoMode(), host::VideoMode::Text80x25);
    }
}

TEST(IntroVisits, QuittingLeavesAClearedLightGreyScreen) {
    // A key that has no character carries ascii 0 and is told by its scan code; the other keys
    // here are told by their character.
    struct Quit {
        uint8_t ascii;
        uint8_t scan;
    };
    for (Quit quit : {Quit{27, 0}, Quit{'x', 0}, Quit{'q', 0}, Quit{0, 68}}) {
        SCOPED_TRACE(std::to_string(quit.ascii) + "/" + std::to_string(quit.scan));
        test::ScreensFakeBackend backend;
        backend.scheduleChar(1, 'X');
        backend.scheduleChar(1, 'Q');
        backend.schedule(2, {quit.ascii, quit.scan});
        // Starts at a value other than the expected 0, so a runIntro that returns instead of
        // throwing fails the check below.
        int status = -1;
        try {
            classic::runIntro();
        } catch (const host::ProgramEnd& end) {
            status = end.exitStatus;
        }
        EXPECT_EQ(status, 0);
        EXPECT_GE(backend.framesAtWaits().size(), 2u) << "X and Q were ignored";
        const uint8_t* text = host::textMemory();
        for (int cell = 0; cell < 80 * 25; ++cell) {
            ASSERT_EQ(text[2 * cell], ' ') << "cell " << cell;
            ASSERT_EQ(text[2 * cell + 1], 0x07) << "cell " << cell;
        }
    }
}

TEST(IntroVisits, ALaterVisitContinuesTheColoursAndRestartsTheGlint) {
    test::ScreensFakeBackend backend;
    // titleHue outlives a visit, and earlier tests in this process may have moved it on, so the
    // exact colours below need a known start.
    classic::titleHue = 0;  // as at program start
    backend.scheduleChar(5, 13);
    ASSERT_EQ(classic::runIntro(), classic::ClassicScreen::Run);
    ASSERT_EQ(backend.framesAtWaits().size(), 5u);
    EXPECT_EQ(titleHex(backend.framesAtWaits()[0]), "000102030405060708");
    // The first cell goes 0, 14, 13, 12, 11 over the five frames, hence 0B here.
    EXPECT_EQ(titleHex(backend.framesAtWaits()[4]), "0B0C0D0E0F01020304");
    EXPECT_EQ(glintHead(backend.framesAtWaits()[4]), 16);

    // Something else on the screen in between, and a key left waiting.
    host::setVideoMode(host::VideoMode::Ega16);
    // Were this q still read, runIntro would throw ProgramEnd instead of returning Run.
    host::machine().keys.push({'q', 0});
    backend.clearFrames();
    // Waits are counted on from the first visit, which clearFrames does not change: five waits
    // then and three now make 8.
    backend.scheduleChar(8, ' ');
    ASSERT_EQ(classic::runIntro(), classic::ClassicScreen::Run);
    ASSERT_EQ(backend.framesAtWaits().size(), 3u);
    EXPECT_EQ(host::videoMode(), host::VideoMode::Text80x25);
    EXPECT_EQ(titleHex(backend.framesAtWaits()[0]), "0A0B0C0D0E0F010203");
    EXPECT_EQ(titleHex(backend.framesAtWaits()[1]), "090A0B0C0D0E0F0102");
    EXPECT_EQ(glintHead(backend.framesAtWaits()[0]), 12);
    EXPECT_EQ(attributeAt(backend.framesAtWaits()[0], 17, 16), 0x08) << "the old glint is gone";
    EXPECT_EQ(characterAt(backend.framesAtWaits()[0], 3, 19), 'K');
}

}  // namespace
