// Writes into video memory that forget their mark are caught: the check
// itself, and the builds the tests run, whose scripted runs end at the
// first wait after such a write (so that every game screen the tests drive
// is held to marking what it draws).
#include "host/backend.h"
#include "host/headless/headless_backend.h"
#include "host/headless/script.h"
#include "host/host.h"
#include "host/machine.h"
#include "host/video_marks.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

TEST(VideoMarks, FirstUnmarkedChangeIsFound) {
    struct Case {
        const char* name;
        int changed;      // -1: none
        int marked;       // the group marked, -1: none
        int expected;
    };
    const Case cases[] = {
        {"nothing changed", -1, -1, -1},
        {"a change unmarked", 200, -1, 200},
        {"a change in its marked group", 200, 200 / host::kMarkGroupBytes, -1},
        {"a change beside a marked group", 200, 200 / host::kMarkGroupBytes + 1, 200},
        {"the last byte", host::kScreenBytes - 1, -1, host::kScreenBytes - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, host::kScreenBytes> memory{}, copy{};
        std::array<uint8_t, host::kScreenMarks> marks{};
        if (c.changed >= 0) memory[static_cast<size_t>(c.changed)] = 9;
        if (c.marked >= 0) marks[static_cast<size_t>(c.marked)] = 1;
        EXPECT_EQ(host::firstUnmarkedChange(memory.data(), copy.data(), marks.data(), host::kScreenBytes),
                  c.expected);
    }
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
