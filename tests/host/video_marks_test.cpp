// SPDX-License-Identifier: GPL-3.0-or-later
// Writes into video memory that forget their mark are caught: the check
// itself, and the builds the tests run, whose scripted runs end at the
// first wait after such a write (so that every game screen the tests drive
// is held to marking what it draws).
#include "host/backend.h"
#include "host/headless/headless_backend.h"
#include "host/headless/script.h"
#include "host/host.h"
#include "host/pc/machine.h"
#include "host/pc/video_marks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

TEST(VideoMarks, FirstUnmarkedChangeIsFound) {
    struct Case {
        const char* name;
        int changed;  // -1: none
        int markedFrom, markedLength;
        int expected;
    };
    const Case cases[] = {
        {"nothing changed", -1, 0, 0, -1},
        {"a change unmarked", 200, 0, 0, 200},
        {"a change marked", 200, 200, 1, -1},
        {"a change in a marked range", 200, 150, 100, -1},
        {"a change just past a marked range", 200, 150, 50, 200},
        {"the last byte", host::kScreenBytes - 1, 0, 0, host::kScreenBytes - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(host::kScreenBytes, 0), copy(host::kScreenBytes, 0);
        host::VideoMarks marks;
        marks.clear();
        if (c.changed >= 0) memory[static_cast<size_t>(c.changed)] = 9;
        if (c.markedLength > 0) marks.add(c.markedFrom, c.markedLength);
        EXPECT_EQ(host::firstUnmarkedChange(memory.data(), copy.data(), marks, host::kScreenBytes), c.expected);
    }
}

// The writes of host.h mark the part of a run that changed, no more: a run
// written again the same marks nothing, wherever its change sits in its
// words of eight.
TEST(VideoMarks, StoresMarkWhatTheyChange) {
    for (int length : {1, 7, 8, 9, 17, 150}) {
        for (int offset : {0, 3, 1000}) {
            SCOPED_TRACE(testing::Message() << "run of " << length << " at " << offset);
            host::resetMachine();
            host::setVideoMode(host::VideoMode::Vga256);
            host::VideoMarks& marks = host::machine().vgaMarks;
            std::vector<uint8_t> run(static_cast<size_t>(length), 5);
            host::storeVgaRun(offset, run.data(), length);
            marks.clear();
            host::storeVgaRun(offset, run.data(), length);
            host::fillVgaRun(offset, 5, length);
            host::storeVga(offset, 5);
            EXPECT_EQ(marks.count, 0u);
            for (int first = 0; first < length; first += 5) {
                for (int last = first; last < length; last += 3) {
                    marks.clear();
                    std::vector<uint8_t> changed = run;
                    changed[static_cast<size_t>(first)] = 6;
                    changed[static_cast<size_t>(last)] = 6;
                    host::storeVgaRun(offset, changed.data(), length);
                    ASSERT_EQ(marks.count, 1u);
                    EXPECT_EQ(host::VideoMarks::offsetOf(marks.ranges[0]), offset + first);
                    EXPECT_EQ(host::VideoMarks::lengthOf(marks.ranges[0]), last - first + 1);
                    EXPECT_EQ(host::vgaMemory()[offset + last], 6);
                    host::storeVgaRun(offset, run.data(), length);
                }
            }
            marks.clear();
            host::fillVgaRun(offset, 9, length);
            ASSERT_EQ(marks.count, 1u);
            EXPECT_EQ(host::VideoMarks::lengthOf(marks.ranges[0]), length);
        }
    }
    // More than the marks hold: everything counts as changed.
    host::VideoMarks& marks = host::machine().vgaMarks;
    marks.clear();
    for (int i = 0; i <= static_cast<int>(host::VideoMarks::kCapacity); ++i) host::storeVga(i, 77);
    EXPECT_TRUE(marks.all);
}

// A toy game under the headless back end: it switches to a mode, then
// draws with draw before each paced step, until the script closes it a
// second in.
host::ProgramEnd runToyGame(host::VideoMode mode, const std::function<void(int)>& draw) {
    host::Script script;
    std::string error;
    EXPECT_TRUE(host::parseScript("at 1 close\n", script, error)) << error;
    host::resetMachine();
    auto backend = host::HeadlessBackend::create(std::move(script), "", error);
    host::installBackend(backend.get());
    host::ProgramEnd end{-1};
    try {
        host::setVideoMode(mode);
        for (int step = 0;; ++step) {
            draw(step);
            host::pacedStep(host::kStarStepUs);
        }
    } catch (const host::ProgramEnd& e) {
        end = e;
    }
    host::installBackend(nullptr);
    return end;
}

TEST(VideoMarks, ScriptedRunEndsAtAWriteWithoutItsMark) {
    struct Case {
        const char* name;
        host::VideoMode mode;
        bool marked;
        const char* screen;
    };
    const Case cases[] = {
        {"256-colour, marked", host::VideoMode::Vga256, true, ""},
        {"256-colour, unmarked", host::VideoMode::Vga256, false, "256-colour"},
        {"16-colour, marked", host::VideoMode::Ega16, true, ""},
        {"16-colour, unmarked", host::VideoMode::Ega16, false, "16-colour"},
        {"text, marked", host::VideoMode::Text80x25, true, ""},
        {"text, unmarked", host::VideoMode::Text80x25, false, "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t at = 1234;
        const host::ProgramEnd end = runToyGame(c.mode, [&](int step) {
            if (step != 5) return;
            uint8_t* memory = c.mode == host::VideoMode::Vga256  ? host::vgaMemory()
                              : c.mode == host::VideoMode::Ega16 ? host::egaMemory()
                                                                 : host::textMemory();
            memory[at] = 7;
            if (!c.marked) return;
            if (c.mode == host::VideoMode::Vga256) host::markVga(at);
            if (c.mode == host::VideoMode::Ega16) host::markEga(at);
            if (c.mode == host::VideoMode::Text80x25) host::markText(at, 1);
        });
        if (c.marked) {
            EXPECT_EQ(end.exitStatus, 0) << end.message;
        } else {
            EXPECT_EQ(end.exitStatus, host::kUnmarkedChangeStatus);
            EXPECT_NE(end.message.find(c.screen), std::string::npos) << end.message;
            EXPECT_NE(end.message.find("1234"), std::string::npos) << end.message;
        }
    }
}

// A mode switch changes the whole screen and marks it all.
TEST(VideoMarks, ModeSwitchNeedsNoMarks) {
    const host::ProgramEnd end = runToyGame(host::VideoMode::Vga256, [](int step) {
        host::setVideoMode(step % 2 == 0 ? host::VideoMode::Ega16 : host::VideoMode::Vga256);
    });
    EXPECT_EQ(end.exitStatus, 0) << end.message;
}

}  // namespace
