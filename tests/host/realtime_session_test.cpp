// The real-time back ends' clock and input delivery, on a platform whose wall
// clock, sleep and events are the test's: what a session takes in reaches
// the machine at the end of a wait, machine time follows the rules of
// scripted runs, and the recording of a session, played headless, gives the
// game exactly the same times and input.
#include "host/pc/bios_clock.h"
#include "host/headless/headless_backend.h"
#include "host/headless/script.h"
#include "host/host.h"
#include "host/pc/machine.h"
#include "host/realtime/realtime_backend.h"
#include "support/file_size_limit.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::InputEvent;
using host::InputKind;

InputEvent key(char c) { return InputEvent{InputKind::Key, host::BiosKey{static_cast<uint8_t>(c), 0}, 0, 0}; }
InputEvent extendedKey(uint8_t scan) { return InputEvent{InputKind::Key, host::BiosKey{0, scan}, 0, 0}; }
InputEvent hold(uint8_t bit) { return InputEvent{InputKind::Hold, {}, bit, 0}; }
InputEvent release(uint8_t bit) { return InputEvent{InputKind::Release, {}, bit, 0}; }
InputEvent mouse(int16_t x) { return InputEvent{InputKind::Mouse, {}, 0, x}; }
InputEvent stick(int16_t j) { return InputEvent{InputKind::Joystick, {}, 0, j}; }

// What the platform does at a wall time.
struct Arrival {
    int64_t wallUs;
    std::optional<InputEvent> input;  // nothing: the window is closed
    int still = -1;                   // 1: focus lost, 0: back
};

class FakePlatform final : public host::RealtimeBackend {
public:
    // The machine is in its power-on state when a session starts.
    bool start(const std::string& recordPath, const std::string& toneLogPath = "") {
        host::resetMachine();
        host::SessionOptions options;
        options.programName = "test";
        options.recordPath = recordPath;
        options.toneLogPath = toneLogPath;
        std::string error;
        bool started = startSession(options, error);
        EXPECT_TRUE(started) << error;
        return started;
    }
    bool tryStart(const host::SessionOptions& options, std::string& error) { return startSession(options, error); }

    std::vector<Arrival> arrivals;
    // Input that comes at the n-th look at the events, whatever the wall
    // clock says (within the same microsecond as the look before).
    std::vector<std::pair<int, InputEvent>> atPump;
    // Wall time the game's own work takes before each picture is shown,
    // taken in turn.
    std::vector<int64_t> workUs{1000};
    int64_t wallUs = 7000000;
    int pumps = 0;
    std::vector<bool> stillChanges;
    int tonesSounded = 0;

private:
    void soundTone(uint16_t, uint32_t) override { ++tonesSounded; }
    int64_t wallClockUs() override { return wallUs; }
    void pumpEvents() override {
        ++pumps;
        for (const auto& [pump, input] : atPump)
            if (pump == pumps) queueInput(input);
        while (next_ < arrivals.size() && arrivals[next_].wallUs <= wallUs) {
            const Arrival& a = arrivals[next_++];
            if (a.still >= 0) {
                setStandingStill(a.still == 1);
            } else if (a.input) {
                queueInput(*a.input);
            } else {
                requestClose();
            }
        }
    }
    void sleepUntilWallUs(int64_t until) override { wallUs = std::max(wallUs, until); }
    void waitForEventsUntilWallUs(int64_t until) override {
        int64_t wake = until;
        if (next_ < arrivals.size()) wake = std::min(wake, arrivals[next_].wallUs);
        wallUs = std::max(wallUs, wake);
    }
    void showPicture() override { wallUs += workUs[shown_++ % workUs.size()]; }
    void refreshPicture() override {}
    void machineStandsStill(bool still) override { stillChanges.push_back(still); }
    void mouseSteeringChanged(bool steering) override { steeringChanges.push_back({machineTimeUs(), steering}); }
    void steeringChanged(bool steering) override { deviceSteeringChanges.push_back({machineTimeUs(), steering}); }

public:
    std::vector<std::pair<int64_t, bool>> steeringChanges;
    std::vector<std::pair<int64_t, bool>> deviceSteeringChanges;

private:

    size_t next_ = 0;
    size_t shown_ = 0;
};

// What a small game sees: after every wait the machine time, SHIFT state,
// mouse and stick readings and the key it takes. 'p' waits for a key, 't'
// waits three ticks, 'q' ends the program. It draws a little every step, so
// that the final shots tell the steps apart, and sounds a tone for every key
// it takes.
struct Seen {
    int64_t timeUs;
    uint32_t ticks;
    uint8_t shift;
    int16_t mouseX;
    int16_t stickX;
    int key;
    bool operator==(const Seen&) const = default;
};

void toyGame(const std::function<int64_t()>& now, std::vector<Seen>& seen) {
    host::setVideoMode(host::VideoMode::Vga256);
    auto look = [&] {
        host::BiosKey k{};
        int taken = host::takeKey(k) ? k.ascii << 8 | k.scan : -1;
        if (taken >= 0) host::queueTone(static_cast<uint16_t>(100 + k.ascii + k.scan), 1 + host::shiftFlags());
        seen.push_back({now(), host::tickCount(), host::shiftFlags(), host::mouseHorizontal(),
                        host::joystickHorizontal(), taken});
        return taken;
    };
    for (int step = 0;; ++step) {
        host::vgaMemory()[step % host::kScreenBytes] = static_cast<uint8_t>(step % 250 + 1);
        host::markVga(step % host::kScreenBytes);
        host::pacedStep(host::kStarStepUs);
        int taken = look();
        if (taken == 'p' << 8) {
            host::waitForKey();
            look();
        } else if (taken == 't' << 8) {
            host::waitTickChanges(3);
            look();
        } else if (taken == 'q' << 8) {
            host::endProgram(0);
        }
    }
}

// Plays the toy game live on platform; logsClosed, when given, tells whether
// its logs took their files' places whole.
std::vector<Seen> playLive(FakePlatform& platform, bool* logsClosed = nullptr) {
    std::vector<Seen> seen;
    host::installBackend(&platform);
    try {
        toyGame([&] { return platform.machineTimeUs(); }, seen);
    } catch (const host::ProgramEnd&) {
    }
    platform.programEnded();
    host::installBackend(nullptr);
    // The logs take their files' places as the program ends.
    std::string error;
    const bool closed = platform.closeLogs(error);
    if (logsClosed != nullptr) *logsClosed = closed;
    return seen;
}

// Plays the recording headless in folder (where its final shot lands), with
// the tone log tones.log there.
std::vector<Seen> replay(const std::filesystem::path& recording, const std::filesystem::path& folder) {
    host::Script script;
    std::string error;
    EXPECT_TRUE(host::parseScript(test::readFile(recording), script, error)) << error;
    script.toneLogPath = (folder / "tones.log").string();
    host::resetMachine();
    auto backend = host::HeadlessBackend::create(std::move(script), "", error);
    EXPECT_TRUE(backend) << error;
    std::vector<Seen> seen;
    if (!backend) return seen;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    host::installBackend(backend.get());
    try {
        toyGame([&] { return backend->virtualTimeUs(); }, seen);
    } catch (const host::ProgramEnd&) {
    }
    backend->programEnded();
    host::installBackend(nullptr);
    backend->closeLogs(error);
    std::filesystem::current_path(previous);
    return seen;
}

std::vector<Arrival> busySession(int64_t startUs, bool endsByClose) {
    const uint8_t left = host::kLeftShiftHeld, right = host::kRightShiftHeld;
    std::vector<Arrival> a = {
        {startUs + 25000, key('a')},         {startUs + 31000, hold(left)},
        {startUs + 31500, mouse(100)},       {startUs + 31700, mouse(140)},
        {startUs + 90000, release(left)},    {startUs + 90000, hold(right)},
        {startUs + 120000, stick(20)},       {startUs + 150000, key('p')},
        {startUs + 700000, mouse(600)},      {startUs + 900000, key('x')},
        {startUs + 905000, release(right)},  {startUs + 960000, key('t')},
        {startUs + 980000, extendedKey(72)}, {startUs + 1200000, key(static_cast<char>(0x84))},
    };
    if (endsByClose) {
        a.push_back({startUs + 1403210, std::nullopt});
    } else {
        a.push_back({startUs + 1400000, key('q')});
    }
    return a;
}

class RealtimeSession : public testing::Test {
protected:
    test::ScratchDir live;
    test::ScratchDir played;
    void TearDown() override { host::installBackend(nullptr); }
};

TEST_F(RealtimeSession, InputReachesTheMachineOnlyAtTheEndOfAWait) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    platform.arrivals = {{platform.wallUs + 4000, key('a')}, {platform.wallUs + 4000, hold(host::kLeftShiftHeld)}};
    host::installBackend(&platform);
    platform.wallUs += 5000;  // the key arrives while the game works
    EXPECT_FALSE(host::keyWaiting());
    EXPECT_EQ(host::shiftFlags(), 0);
    host::pacedStep(host::kStarStepUs);
    EXPECT_EQ(platform.machineTimeUs(), 10000);
    EXPECT_TRUE(host::keyWaiting());
    EXPECT_EQ(host::shiftFlags(), host::kLeftShiftHeld);
    // One look at the platform's events per step, after its sleep.
    EXPECT_EQ(platform.pumps, 1);
}

TEST_F(RealtimeSession, WaitsFollowTheRulesOfScriptedRuns) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    const int64_t start = platform.wallUs;
    platform.arrivals = {{start + 2345678, key('k')}};
    host::installBackend(&platform);
    host::pacedStep(host::kClassicPassUs);
    EXPECT_EQ(platform.machineTimeUs(), 20000);
    // A tick wait runs to the first microsecond of the new count.
    host::waitTickChanges(1);
    const int64_t day = platform.startOfDayUs();
    EXPECT_EQ(day % 1000000, 0) << "the time of day starts on a whole second";
    EXPECT_EQ(platform.machineTimeUs(), host::nextTickChangeAfter(day + 20000) - day);
    // A key wait lasts until the key arrives.
    host::waitForKey();
    EXPECT_EQ(platform.machineTimeUs(), 2345678);
    EXPECT_EQ(platform.wallUs, start + 2345678);
}

TEST_F(RealtimeSession, LateWorkNeverChangesMachineTime) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    const int64_t start = platform.wallUs;
    platform.workUs = {14000, 3000, 2000, 250000, 1000};  // now and then a stall
    host::installBackend(&platform);
    for (int step = 1; step <= 50; ++step) {
        host::pacedStep(host::kStarStepUs);
        ASSERT_EQ(platform.machineTimeUs(), step * int64_t{10000});
    }
    // The stalls were not made up for by bursts of steps: the wall clock is
    // at least the stalls plus the rest of the steps.
    EXPECT_GE(platform.wallUs - start, 10 * 250000 + 40 * 10000 - 10000);
}

TEST_F(RealtimeSession, StandingStillStopsTheMachine) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    const int64_t start = platform.wallUs;
    // Focus goes 25 ms in and comes back 4 s later.
    platform.arrivals = {{start + 25000, std::nullopt, 1}, {start + 4025000, std::nullopt, 0}};
    host::installBackend(&platform);
    for (int step = 0; step < 5; ++step) host::pacedStep(host::kStarStepUs);
    EXPECT_EQ(platform.machineTimeUs(), 50000);
    // The two steps left after focus came back still took their time.
    EXPECT_GE(platform.wallUs - start, 4025000 + 2 * 10000);
    EXPECT_EQ(platform.stillChanges, (std::vector<bool>{true, false}));
}

TEST_F(RealtimeSession, MouseSteeringFollowsWhatTheGameReads) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    platform.arrivals = {{platform.wallUs + 500000, key('k')}};
    host::installBackend(&platform);
    auto steps = [&](int count, bool readingMouse) {
        for (int i = 0; i < count; ++i) {
            if (readingMouse) host::mouseHorizontal();
            host::pacedStep(host::kStarStepUs);
        }
    };
    steps(5, false);  // a menu
    steps(1, true);   // one read alone steers nothing
    steps(3, false);
    steps(10, true);  // a run: steering from its second step on
    host::waitForKey();  // a pause ends it at once
    host::BiosKey taken{};
    host::takeKey(taken);
    steps(10, true);
    steps(30, false);  // back at the menu: it ends 200 ms after the last step that read
    using Change = std::pair<int64_t, bool>;
    EXPECT_EQ(platform.steeringChanges, (std::vector<Change>{
                                            {100000, true}, {190000, false}, {510000, true}, {790000, false}}));
    EXPECT_EQ(platform.deviceSteeringChanges, platform.steeringChanges) << "the mouse is a steering device";
}

TEST_F(RealtimeSession, SteeringByAnyDeviceFollowsWhatTheGameReads) {
    FakePlatform platform;
    ASSERT_TRUE(platform.start(""));
    platform.arrivals = {{platform.wallUs + 500000, key('k')}};
    host::installBackend(&platform);
    enum Device { None, Shift, Stick, Mouse };
    auto steps = [&](int count, Device device) {
        for (int i = 0; i < count; ++i) {
            if (device == Shift) host::shiftFlags();
            if (device == Stick) host::joystickHorizontal();
            if (device == Mouse) host::mouseHorizontal();
            host::pacedStep(host::kStarStepUs);
        }
    };
    steps(5, None);   // a menu
    steps(10, Shift);  // a run steered by the SHIFT keys
    host::waitForKey();  // a pause
    host::BiosKey taken{};
    host::takeKey(taken);
    steps(5, Stick);  // the stick, then the mouse, with no step between
    steps(5, Mouse);
    steps(30, None);
    using Change = std::pair<int64_t, bool>;
    EXPECT_EQ(platform.deviceSteeringChanges, (std::vector<Change>{
                                                  {60000, true}, {150000, false}, {510000, true}, {790000, false}}));
    // The pointer is the mouse's only, and only from its second step.
    EXPECT_EQ(platform.steeringChanges, (std::vector<Change>{{560000, true}, {790000, false}}));
}

TEST_F(RealtimeSession, RecordingPlaysBackExactly) {
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the window is closed" : "the game ends by itself");
        FakePlatform platform;
        const auto recording = live / (byClose ? "closed.txt" : "quit.txt");
        ASSERT_TRUE(platform.start(recording.string(), (live / "tones.log").string()));
        platform.arrivals = busySession(platform.wallUs, byClose);
        // Now and then the game is late, once by more than a step.
        platform.workUs = {2000, 13000, 4000, 500, 2000, 9000, 1000, 3000, 2000, 30000};
        std::vector<Seen> seenLive = playLive(platform);
        ASSERT_GT(seenLive.size(), 40u);

        std::vector<Seen> seenPlayed = replay(recording, played.path());
        EXPECT_EQ(seenPlayed, seenLive);

        // The final shot: the window's own beside the script, the replay's
        // in the folder it ran in, byte for byte the same.
        const std::string shot = byClose ? "closed.png" : "quit.png";
        ASSERT_TRUE(std::filesystem::exists(live / shot));
        ASSERT_TRUE(std::filesystem::exists(played / shot));
        EXPECT_EQ(test::readFile(live / shot), test::readFile(played / shot));

        // The same tones at the same machine times, and the window sounded
        // every one it logged.
        const std::string tones = test::readFile(live / "tones.log");
        EXPECT_EQ(tones, test::readFile(played / "tones.log"));
        EXPECT_EQ(platform.tonesSounded, static_cast<int>(test::readLines(live / "tones.log").size()));
        EXPECT_GE(platform.tonesSounded, 6);
    }
}

TEST_F(RealtimeSession, RecordingUnderAnyFileNamePlaysBack) {
    // A file name may hold blanks, line ends and bytes of no UTF-8
    // character; the script that names its final shot may not.
    const struct {
        std::string recording;
        std::string shot;
    } names[] = {
        {"my session.txt", "my_session.png"},
        {"Sitzung\xE4\n1.txt", "Sitzung__1.png"},
        {"\xC3\x9C" "bung.rec", "\xC3\x9C" "bung.rec.png"},
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.shot);
        FakePlatform platform;
        const auto recording = live / name.recording;
        ASSERT_TRUE(platform.start(recording.string()));
        platform.arrivals = busySession(platform.wallUs, true);
        std::vector<Seen> seenLive = playLive(platform);
        host::Script script;
        std::string error;
        ASSERT_TRUE(host::parseScript(test::readFile(recording), script, error)) << error;
        ASSERT_TRUE(std::filesystem::exists(live / name.shot));
        EXPECT_EQ(replay(recording, played.path()), seenLive);
        EXPECT_EQ(test::readFile(live / name.shot), test::readFile(played / name.shot));
    }
}

TEST_F(RealtimeSession, ToneLogThatCannotBeWrittenIsToldOnceAndTheSessionGoesOn) {
    FakePlatform platform;
    // /dev/full opens, and every write to it fails.
    ASSERT_TRUE(platform.start("", "/dev/full"));
    platform.arrivals = busySession(platform.wallUs, false);
    testing::internal::CaptureStderr();
    std::vector<Seen> seen = playLive(platform);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.back().key, 'q' << 8) << "the session ended early";
    EXPECT_GE(platform.tonesSounded, 6) << "the tones were not sounded";
    EXPECT_NE(said.find("cannot write the tone log /dev/full"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said more than once: " << said;
}

// A recording that meets a full disk: every line is there whole or not at
// all, the file ends with its last whole line and plays, the failure is said
// once, and the run fails.
TEST_F(RealtimeSession, RecordingCutByAFullDiskEndsWithAWholeLine) {
    FakePlatform platform;
    const auto recording = live / "cut.txt";
    ASSERT_TRUE(platform.start(recording.string()));
    platform.arrivals = busySession(platform.wallUs, false);
    std::vector<Seen> seen;
    testing::internal::CaptureStderr();
    bool closed = true;
    {
        // Room for the settings and a few events, not for the session.
        test::FileSizeLimit limit(300);
        seen = playLive(platform, &closed);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(closed) << "the run did not fail";
    EXPECT_EQ(seen.back().key, 'q' << 8) << "the session ended early";
    const std::string bytes = test::readFile(recording);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), 300u);
    EXPECT_EQ(bytes.back(), '\n') << "the recording ends inside a line";
    host::Script script;
    std::string error;
    EXPECT_TRUE(host::parseScript(bytes, script, error)) << error;
    EXPECT_FALSE(script.events.empty());
    EXPECT_NE(said.find("cannot write the recording"), std::string::npos) << said;
    EXPECT_EQ(said.find("the recording ends here"), said.rfind("the recording ends here")) << "said twice: " << said;
}

// A log or recording on a fifo that nobody reads would stop the window: the
// session does not start, and says why.
TEST_F(RealtimeSession, FifoWithoutAReaderIsRefusedAtOnce) {
    const auto fifo = live / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    for (bool recording : {false, true}) {
        FakePlatform platform;
        host::resetMachine();
        host::SessionOptions options;
        options.programName = "test";
        (recording ? options.recordPath : options.toneLogPath) = fifo.string();
        std::string error;
        EXPECT_FALSE(platform.tryStart(options, error)) << recording;
        EXPECT_NE(error.find("no program reads the fifo"), std::string::npos) << error;
    }
}

TEST_F(RealtimeSession, InputAtTheVeryStartOfAKeyWaitBelongsToThatWait) {
    // A key that comes in the very microsecond a key wait begins, after the
    // game has emptied the buffer: the replay must not hand it over in the
    // wait before, where the emptying would swallow it.
    auto game = [](const std::function<int64_t()>& now, std::vector<Seen>& seen) {
        host::pacedStep(host::kStarStepUs);
        host::BiosKey k{};
        while (host::takeKey(k)) {
        }
        host::waitForKey();
        int taken = host::takeKey(k) ? k.ascii << 8 | k.scan : -1;
        seen.push_back({now(), host::tickCount(), host::shiftFlags(), host::mouseHorizontal(),
                        host::joystickHorizontal(), taken});
        host::pacedStep(host::kStarStepUs);
        host::endProgram(0);
    };
    FakePlatform platform;
    const auto recording = live / "edge.txt";
    ASSERT_TRUE(platform.start(recording.string()));
    platform.atPump = {{2, key('x')}};
    std::vector<Seen> seenLive;
    host::installBackend(&platform);
    try {
        game([&] { return platform.machineTimeUs(); }, seenLive);
    } catch (const host::ProgramEnd&) {
    }
    platform.programEnded();
    host::installBackend(nullptr);
    ASSERT_EQ(seenLive.size(), 1u);
    EXPECT_EQ(seenLive[0].key, 'x' << 8);

    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript(test::readFile(recording), script, error)) << error;
    host::resetMachine();
    auto backend = host::HeadlessBackend::create(std::move(script), "", error);
    ASSERT_TRUE(backend) << error;
    std::vector<Seen> seenPlayed;
    host::installBackend(backend.get());
    try {
        game([&] { return backend->virtualTimeUs(); }, seenPlayed);
    } catch (const host::ProgramEnd&) {
    }
    host::installBackend(nullptr);
    EXPECT_EQ(seenPlayed, seenLive) << test::readFile(recording);
}

TEST_F(RealtimeSession, RecordingNamesEveryKindOfInput) {
    FakePlatform platform;
    const auto recording = live / "session.txt";
    ASSERT_TRUE(platform.start(recording.string()));
    platform.arrivals = busySession(platform.wallUs, true);
    playLive(platform);
    const std::string text = test::readFile(recording);
    for (const char* line : {"\nstart ", "\nmouse yes\n", "\njoystick yes\n", " key a\n", " hold lshift\n",
                             " release rshift\n", " mouse 140\n", " joystick 20\n", " key Up\n", " key ä\n",
                             " shot session.png\n", " close\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " is missing from\n" << text;
    // Readings that do not change the machine are not written: the mouse's
    // 100 was overtaken by 140 before the wait ended.
    EXPECT_EQ(text.find(" mouse 100\n"), std::string::npos) << text;
}

}  // namespace
