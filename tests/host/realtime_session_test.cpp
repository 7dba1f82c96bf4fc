// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time back ends' clock and input delivery, on a platform whose wall
// clock, sleep and events are the test's: what a session takes in reaches
// the machine at the end of a wait, machine time follows the rules of
// scripted runs, and the recording of a session, played headless, gives the
// game exactly the same times and input.
#include "host/pc/bios_clock.h"
#include "host/headless/headless_backend.h"
#include "host/headless/screen_dump.h"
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
#include <memory>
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
    bool start(const std::string& recordPath, const std::string& toneLogPath = "", host::ProgramFiles files = {}) {
        host::resetMachine();
        host::SessionOptions options;
        options.programName = "test";
        options.recordPath = recordPath;
        options.toneLogPath = toneLogPath;
        options.files = files;
        std::string error;
        bool started = startSession(options, error);
        EXPECT_TRUE(started) << error;
        return started;
    }
    bool tryStart(const host::SessionOptions& options, std::string& error) { return startSession(options, error); }
    // A watched replay of the recording at path.
    bool startReplay(const std::filesystem::path& path, const std::string& toneLogPath = "") {
        host::resetMachine();
        host::SessionOptions options;
        options.programName = "test";
        options.toneLogPath = toneLogPath;
        options.replay = std::make_shared<host::Script>();
        std::string error;
        EXPECT_TRUE(host::parseScript(test::readFile(path), *options.replay, error)) << error;
        const bool started = startSession(options, error);
        EXPECT_TRUE(started) << error;
        return started;
    }

    // What the watcher does at a wall time: the replay's keys.
    enum class Watch { Pause, FastOn, FastOff };
    std::vector<std::pair<int64_t, Watch>> watching;
    // The machine time and wall time at each picture shown.
    std::vector<std::pair<int64_t, int64_t>> shown;
    std::vector<host::ReplayState> replayStates;

    std::vector<Arrival> arrivals;
    // Wall times at which the keeper of a recording in memory takes it whole
    // (and the picture its final shot names), as a page does when the player
    // saves it: what it got each time.
    std::vector<int64_t> takeRecordingAtUs;
    struct Taken {
        std::string text;
        std::string picture;
        int64_t machineUs;
    };
    std::vector<Taken> taken;
    std::string takenPicturePath;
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
        while (nextWatch_ < watching.size() && watching[nextWatch_].first <= wallUs) {
            const Watch what = watching[nextWatch_++].second;
            if (what == Watch::Pause) {
                toggleReplayPause();
            } else {
                setReplayFast(what == Watch::FastOn);
            }
        }
        for (const auto& [pump, input] : atPump)
            if (pump == pumps) queueInput(input);
        while (nextTake_ < takeRecordingAtUs.size() && takeRecordingAtUs[nextTake_] <= wallUs) {
            ++nextTake_;
            std::string error;
            const std::string text = recordingClosedNow(error);
            EXPECT_FALSE(text.empty()) << error;
            taken.push_back({text, test::readFile(takenPicturePath), machineTimeUs()});
        }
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
        if (nextWatch_ < watching.size()) wake = std::min(wake, watching[nextWatch_].first);
        if (nextTake_ < takeRecordingAtUs.size()) wake = std::min(wake, takeRecordingAtUs[nextTake_]);
        wallUs = std::max(wallUs, wake);
    }
    void showPicture() override {
        shown.push_back({machineTimeUs(), wallUs});
        wallUs += workUs[shown_++ % workUs.size()];
    }
    void replayStateChanged(const host::ReplayState& state) override { replayStates.push_back(state); }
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
    size_t nextWatch_ = 0;
    size_t nextTake_ = 0;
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

TEST_F(RealtimeSession, InputBeforeStandingStillReachesTheMachineFirst) {
    // A key comes in the same look at the events as the loss of focus, just
    // before it: the wait under way ends with the key (a key wait at once, a
    // step at its time), and only the next wait stands still until focus is
    // back 4 s later.
    for (const bool keyWait : {true, false}) {
        SCOPED_TRACE(keyWait ? "in a key wait" : "in a step");
        FakePlatform platform;
        ASSERT_TRUE(platform.start(""));
        const int64_t start = platform.wallUs;
        platform.arrivals = {{start + 25000, key('k')},
                             {start + 25000, std::nullopt, 1},
                             {start + 4025000, std::nullopt, 0}};
        host::installBackend(&platform);
        if (keyWait) {
            host::waitForKey();
        } else {
            for (int step = 0; step < 3; ++step) host::pacedStep(host::kStarStepUs);
        }
        EXPECT_TRUE(host::keyWaiting());
        EXPECT_EQ(platform.machineTimeUs(), keyWait ? 25000 : 30000);
        EXPECT_LT(platform.wallUs, start + 4025000);
        host::pacedStep(host::kStarStepUs);
        EXPECT_GE(platform.wallUs, start + 4025000 + host::kStarStepUs);
        EXPECT_EQ(platform.stillChanges, (std::vector<bool>{true, false}));
        host::installBackend(nullptr);
    }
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
    EXPECT_EQ(script.end, host::RecordingEnd::None) << "a recording cut short has no end line";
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

// The recording names its program and version, carries what the folder
// held of each data file as the session began (whole, by the digest of the
// program's own copy, or as no file), and ends with the digest of all
// before its last line.
TEST_F(RealtimeSession, RecordingCarriesWhatItNeedsAndEndsWithItsDigest) {
    static const uint8_t kOwnTitle[] = {0xFD, 1, 2, 3, 0, 0, 0};
    const host::BuiltInFile builtIn[] = {{"title.ttl", kOwnTitle, sizeof kOwnTitle}, {nullptr, nullptr, 0}};
    const char* const names[] = {"table.bst", "title.ttl", "other.dat", "empty.dat", nullptr};
    const std::string table = "\"Anna      \",41\r\n";
    struct Case {
        const char* what;
        std::string title;  // "" : the program's own
        host::CarriedKind titleKind;
    } cases[] = {{"the program's own title", "", host::CarriedKind::Digest},
                 {"a title of the player's", "\xFD\x09\x09", host::CarriedKind::Bytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchDir folder;
        // A table from a DOS disk keeps its name in capitals.
        test::writeFile(folder / "TABLE.BST", table);
        test::writeFile(folder / "title.ttl",
                        c.title.empty() ? std::string(reinterpret_cast<const char*>(kOwnTitle), sizeof kOwnTitle)
                                        : c.title);
        test::writeFile(folder / "empty.dat", "");
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        FakePlatform platform;
        const auto recording = live / "session.txt";
        const bool started = platform.start(recording.string(), "", {names, builtIn});
        std::filesystem::current_path(previous);
        ASSERT_TRUE(started);
        platform.arrivals = busySession(platform.wallUs, true);
        const std::vector<Seen> seenLive = playLive(platform);

        const std::string text = test::readFile(recording);
        host::Script script;
        std::string error;
        ASSERT_TRUE(host::parseScript(text, script, error, {"test", names})) << error << "\n" << text;
        EXPECT_EQ(script.programName, "test");
        EXPECT_EQ(script.programVersion, KL_VERSION);
        ASSERT_EQ(script.files.size(), 4u) << text;
        EXPECT_EQ(script.files[0].kind, host::CarriedKind::Bytes);
        EXPECT_EQ(script.files[0].bytes, table);
        EXPECT_EQ(script.files[1].kind, c.titleKind);
        if (c.titleKind == host::CarriedKind::Bytes) {
            EXPECT_EQ(script.files[1].bytes, c.title);
        } else {
            const std::string own(reinterpret_cast<const char*>(kOwnTitle), sizeof kOwnTitle);
            EXPECT_EQ(script.files[1].digest, host::sha256Of(own));
        }
        EXPECT_EQ(script.files[2].kind, host::CarriedKind::None);
        EXPECT_EQ(script.files[3].kind, host::CarriedKind::Bytes);
        EXPECT_EQ(script.files[3].bytes, "");
        EXPECT_EQ(script.end, host::RecordingEnd::Matches) << text;
        // The end is the last line, after the final shot and the close.
        const auto lines = test::readLines(recording);
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines.back().rfind("end sha256 ", 0), 0u) << text;
        EXPECT_NE(lines[lines.size() - 2].find(" close"), std::string::npos) << text;
        // Still the same session when played again.
        EXPECT_EQ(replay(recording, played.path()), seenLive);
    }
}

// A file the recording cannot carry (too large, unreadable) gets no line,
// and one line on standard error says so; the session goes on.
TEST_F(RealtimeSession, FilesARecordingCannotCarryAreToldAndLeftOut) {
    const char* const names[] = {"big.bst", "gone.ttl", "kept.bst", nullptr};
    test::ScratchDir folder;
    test::writeFile(folder / "big.bst", std::string(host::kCarriedFileMaxBytes + 1, 'x'));
    std::filesystem::create_symlink("nowhere", folder / "gone.ttl");
    test::writeFile(folder / "kept.bst", std::string(host::kCarriedFileMaxBytes, 'y'));
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    FakePlatform platform;
    const auto recording = live / "session.txt";
    testing::internal::CaptureStderr();
    const bool started = platform.start(recording.string(), "", {names, nullptr});
    const std::string said = testing::internal::GetCapturedStderr();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(started);
    platform.arrivals = busySession(platform.wallUs, false);
    playLive(platform);
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript(test::readFile(recording), script, error, {"test", names})) << error;
    ASSERT_EQ(script.files.size(), 1u);
    EXPECT_EQ(script.files[0].name, "kept.bst");
    EXPECT_EQ(script.files[0].bytes.size(), host::kCarriedFileMaxBytes);
    EXPECT_EQ(script.end, host::RecordingEnd::Matches);
    EXPECT_EQ(said, "test: big.bst is larger than a recording carries (64 KiB), so the recording does not carry it\n"
                    "test: gone.ttl cannot be read, so the recording does not carry it\n");
}

// A session of a page, which keeps its recording in memory.
host::SessionOptions pageSession() {
    host::resetMachine();
    host::SessionOptions options;
    options.programName = "test";
    options.recordInMemory = true;
    options.recordedIn = "the page";
    return options;
}

// A page keeps its recording in memory: the same lines, whole as they come,
// and the same session when played again.
TEST_F(RealtimeSession, RecordingKeptInMemoryIsTheSameScript) {
    FakePlatform platform;
    const host::SessionOptions options = pageSession();
    std::string error;
    ASSERT_TRUE(platform.tryStart(options, error)) << error;
    platform.arrivals = busySession(platform.wallUs, true);
    const std::vector<Seen> seenLive = playLive(platform);
    const std::string text = platform.recording();
    EXPECT_EQ(text.rfind("# A session of test " KL_VERSION ", recorded in the page.\n", 0), 0u) << text;
    host::Script script;
    ASSERT_TRUE(host::parseScript(text, script, error)) << error;
    EXPECT_EQ(script.end, host::RecordingEnd::Matches);
    EXPECT_EQ(script.programName, "test");
    test::writeFile(live / "kept.txt", text);
    EXPECT_EQ(replay(live / "kept.txt", played.path()), seenLive);
}

// The page saves its recording whenever the player asks, while the session
// goes on: each time a whole recording of the session closed in the wait
// under way (a paced step, a key wait, a tick wait), which played headless
// gives the game what it saw up to there, and ends with the picture the
// page had then, byte for byte. Once the session has ended, the recording
// as it ended.
TEST_F(RealtimeSession, RecordingKeptInMemoryIsTakenWholeAtAnyWait) {
    FakePlatform platform;
    host::SessionOptions options = pageSession();
    options.recordPath = (live / "page-session.txt").string();
    platform.takenPicturePath = (live / "page-session.png").string();
    std::string error;
    ASSERT_TRUE(platform.tryStart(options, error)) << error;
    const int64_t start = platform.wallUs;
    platform.arrivals = busySession(start, false);
    // In a step, in the key wait after 'p', in the tick wait after 't', and
    // twice in one wait.
    platform.takeRecordingAtUs = {start + 60500, start + 400000, start + 400000, start + 1000000};
    const std::vector<Seen> seenLive = playLive(platform);
    ASSERT_EQ(platform.taken.size(), 4u);
    EXPECT_EQ(platform.taken[1].text, platform.taken[2].text);
    size_t seenBefore = 0;
    for (const FakePlatform::Taken& taken : platform.taken) {
        SCOPED_TRACE("taken at machine time " + std::to_string(taken.machineUs));
        host::Script script;
        ASSERT_TRUE(host::parseScript(taken.text, script, error)) << error;
        EXPECT_EQ(script.end, host::RecordingEnd::Matches);
        ASSERT_GE(script.events.size(), 2u);
        EXPECT_EQ(script.events.back().kind, host::EventKind::Close);
        EXPECT_EQ(script.events.back().timeUs, taken.machineUs + 1);
        EXPECT_EQ(script.text(script.events[script.events.size() - 2]), "page-session.png");
        // Not a line of the recording itself, which goes on.
        EXPECT_EQ(platform.recording().find(" close\n"), std::string::npos);
        test::ScratchDir empty;
        test::writeFile(empty / "page-session.txt", taken.text);
        const std::vector<Seen> seen = replay(empty / "page-session.txt", empty.path());
        ASSERT_GE(seen.size(), seenBefore);
        ASSERT_LT(seen.size(), seenLive.size());
        EXPECT_TRUE(std::equal(seen.begin(), seen.end(), seenLive.begin()));
        EXPECT_EQ(test::readFile(empty / "page-session.png"), taken.picture);
        seenBefore = seen.size();
    }
    EXPECT_GT(seenBefore, 0u);
    // The session ended by itself: its recording, whole, is what is taken now.
    EXPECT_EQ(platform.recordingClosedNow(error), platform.recording());
    EXPECT_NE(platform.recording().find("\nat "), std::string::npos);
    host::Script whole;
    ASSERT_TRUE(host::parseScript(platform.recording(), whole, error)) << error;
    EXPECT_EQ(whole.end, host::RecordingEnd::Matches);
    EXPECT_EQ(platform.recording().find(" session.txt"), std::string::npos);
    EXPECT_NE(platform.recording().find("--headless page-session.txt\n"), std::string::npos);
}

// ---- Watching a recording ------------------------------------------------

// Watches the recording live: the toy game on a platform in replay mode.
std::vector<Seen> watch(FakePlatform& platform) { return playLive(platform); }

// The screen the machine shows now, as a shot's file.
std::string screenNow(const std::filesystem::path& file) {
    std::string error;
    EXPECT_TRUE(host::writeScreenshot(file.string(), error)) << error;
    return test::readFile(file);
}

class WatchedReplay : public RealtimeSession {
protected:
    // A session recorded live (ended by close or by the game), its input,
    // what the game saw, its tones and its final shot.
    std::filesystem::path record(bool byClose, std::vector<Seen>& seen) {
        FakePlatform platform;
        const auto recording = live / (byClose ? "closed.txt" : "quit.txt");
        EXPECT_TRUE(platform.start(recording.string(), (live / "tones.log").string()));
        platform.arrivals = busySession(platform.wallUs, byClose);
        platform.workUs = {2000, 13000, 4000, 500, 2000, 9000, 1000, 3000, 2000, 30000};
        seen = playLive(platform);
        return recording;
    }
};

TEST_F(WatchedReplay, ShowsTheSessionAtPlaySpeedAndEndsOnItsLastPicture) {
    for (bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "the window was closed" : "the game ended by itself");
        std::vector<Seen> seenLive;
        const auto recording = record(byClose, seenLive);
        FakePlatform platform;
        ASSERT_TRUE(platform.startReplay(recording, (played / "tones.log").string()));
        const int64_t start = platform.wallUs;
        // The watcher's own keys, pointer and stick never reach the game; the
        // last picture stays until the watcher ends the replay, long after.
        platform.arrivals = {{start + 30000, key('q')},          {start + 40000, hold(host::kLeftShiftHeld)},
                             {start + 50000, mouse(10)},         {start + 600000, stick(0)},
                             {start + 60000000, std::nullopt}};
        const std::vector<Seen> seen = watch(platform);
        EXPECT_EQ(seen, seenLive);
        EXPECT_EQ(test::readFile(played / "tones.log"), test::readFile(live / "tones.log"));
        // At play speed: each picture no earlier than its machine time.
        for (const auto& [machineUs, wallUs] : platform.shown) ASSERT_GE(wallUs - start, machineUs);
        EXPECT_GE(platform.shown.back().second - start, seenLive.back().timeUs);
        // The replay ended once, and then held its last picture: the
        // recording's own, until the watcher's close.
        ASSERT_FALSE(platform.replayStates.empty());
        EXPECT_TRUE(platform.replayStates.back().ended);
        EXPECT_EQ(platform.wallUs, start + 60000000);
        EXPECT_EQ(screenNow(played / "last.png"), test::readFile(live / (byClose ? "closed.png" : "quit.png")));
    }
}

TEST_F(WatchedReplay, PausesAndGoesOnWhereItStood) {
    std::vector<Seen> seenLive;
    const auto recording = record(false, seenLive);
    FakePlatform platform;
    ASSERT_TRUE(platform.startReplay(recording));
    const int64_t start = platform.wallUs;
    using Watch = FakePlatform::Watch;
    platform.watching = {{start + 300000, Watch::Pause}, {start + 5300000, Watch::Pause}};
    platform.arrivals = {{start + 60000000, std::nullopt}};
    EXPECT_EQ(watch(platform), seenLive);
    // Nothing was shown while paused, and the machine went on from where
    // it stood: five seconds later by the wall clock.
    int64_t before = 0;
    for (const auto& [machineUs, wallUs] : platform.shown) {
        EXPECT_FALSE(wallUs > start + 300000 + 20000 && wallUs < start + 5300000) << wallUs - start;
        if (wallUs <= start + 300000) before = machineUs;
        if (machineUs > before + 20000) {
            EXPECT_GE(wallUs - start, machineUs + 5000000 - 20000);
        }
    }
    ASSERT_GE(platform.replayStates.size(), 3u);
    EXPECT_TRUE(platform.replayStates[0].paused);
    EXPECT_FALSE(platform.replayStates[1].paused);
    EXPECT_TRUE(platform.stillChanges == (std::vector<bool>{true, false}));
}

TEST_F(WatchedReplay, RunsFourTimesAsFastWhileTheKeyIsHeld) {
    std::vector<Seen> seenLive;
    const auto recording = record(false, seenLive);
    const int64_t lengthUs = seenLive.back().timeUs;
    FakePlatform platform;
    ASSERT_TRUE(platform.startReplay(recording));
    const int64_t start = platform.wallUs;
    platform.workUs = {0};
    using Watch = FakePlatform::Watch;
    platform.watching = {{start, Watch::FastOn}};
    platform.arrivals = {{start + 60000000, std::nullopt}};
    EXPECT_EQ(watch(platform), seenLive);
    // The whole session in a quarter of its time (the steps keep their
    // machine times).
    const int64_t endWallUs = platform.shown.back().second - start;
    EXPECT_LE(endWallUs, lengthUs / host::kReplayFastSpeed + 10000);
    EXPECT_GE(endWallUs, lengthUs / host::kReplayFastSpeed - 10000);
    ASSERT_FALSE(platform.replayStates.empty());
    EXPECT_TRUE(platform.replayStates[0].fast);
    EXPECT_EQ(platform.replayStates[0].lengthUs, lengthUs);
    EXPECT_EQ(platform.tonesSounded, 0) << "fast, the tones are not sounded";

    // Let go halfway: the rest at play speed.
    FakePlatform again;
    ASSERT_TRUE(again.startReplay(recording));
    const int64_t from = again.wallUs;
    again.workUs = {0};
    again.watching = {{from, Watch::FastOn}, {from + lengthUs / 8, Watch::FastOff}};
    again.arrivals = {{from + 60000000, std::nullopt}};
    EXPECT_EQ(watch(again), seenLive);
    const int64_t againWallUs = again.shown.back().second - from;
    EXPECT_GE(againWallUs, lengthUs / 8 + lengthUs / 2 - 20000);
    EXPECT_LE(againWallUs, lengthUs / 8 + lengthUs / 2 + 20000);
    EXPECT_GT(again.tonesSounded, 0);
}

}  // namespace
