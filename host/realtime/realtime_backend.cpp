// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/realtime/realtime_backend.h"

#include "host/pc/bios_clock.h"
#include "host/pc/machine.h"
#include "host/startup/message_text.h"
#include "host/files/output_file.h"
#include "host/files/save_lock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace host {

namespace {

// How long a wait sleeps at most before it looks at the window again.
constexpr int64_t kLivelinessUs = 10000;
constexpr int64_t kMicrosPerSecond = 1000000;

int64_t wholeSecondsOfDayNowUs() {
    time_t now = std::time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return ((int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec) * kMicrosPerSecond;
}

}  // namespace

RealtimeBackend::~RealtimeBackend() { setSaveLockWaitService(nullptr); }

bool RealtimeBackend::startSession(const SessionOptions& options, std::string& error) {
    programName_ = options.programName;
    startOfDayUs_ = wholeSecondsOfDayNowUs();
    // The window must never stand still for a fifo's reader.
    letOutputsWaitForReaders(false);
    if (!logs_.open(options.toneLogPath, options.frameLogPath, true, error)) return false;
    if (!options.recordPath.empty() || options.recordInMemory) {
        std::vector<std::string> notes;
        const SessionRecorder::Start start{programName_, options.recordedIn, startOfDayUs_, options.files};
        if (options.recordInMemory) {
            recorder_.openInMemory(start, options.recordPath, notes);
        } else if (!recorder_.open(options.recordPath, start, notes, error)) {
            return false;
        }
        for (const std::string& note : notes) std::fprintf(stderr, "%s: %s\n", programName_, note.c_str());
        lastWaitScreen_ = std::make_unique<ScreenState>();
    }
    if (options.replay) {
        // The machine as a headless run of the recording starts it.
        replay_ = std::make_unique<ScriptFeed>(std::move(*options.replay));
        startOfDayUs_ = replay_->script().startOfDayUs;
        Machine& m = machine();
        m.mousePresent = replay_->script().mousePresent;
        m.mouseX = 320;
        m.joystickX = 64;
        m.shiftFlags = 0;
        lastWaitScreen_ = std::make_unique<ScreenState>();
    }
    const Machine& m = machine();
    shiftToCome_ = m.shiftFlags;
    mouseToCome_ = m.mouseX;
    joystickToCome_ = m.joystickX;
    wallStartUs_ = wallClockUs();
    clock_ = MachineClock(wallStartUs_);
    // While a save waits for another game's lock, the window still answers
    // and repaints; its input reaches the game at the next wait.
    setSaveLockWaitService([this](std::chrono::milliseconds longest) {
        waitForEventsUntilWallUs(wallClockUs() + std::chrono::duration_cast<std::chrono::microseconds>(longest).count());
        pumpEvents();
        refreshPicture();
    });
    return true;
}

bool RealtimeBackend::startWindowSession(const WindowSettings& settings, int16_t mouseX, std::string& error) {
    Machine& m = machine();
    m.mousePresent = true;
    m.mouseX = mouseX;
    m.joystickX = 64;
    m.shiftFlags = 0;
    SessionOptions session;
    session.programName = settings.programName;
    session.frameLogPath = settings.frameLogPath;
    session.recordPath = settings.recordPath;
    session.recordInMemory = settings.recordInMemory;
    session.recordedIn = settings.recordedIn;
    session.toneLogPath = settings.toneLogPath;
    session.files = settings.files;
    session.replay = settings.replay;
    return startSession(session, error);
}

void RealtimeBackend::queueInput(const InputEvent& input) {
    // A replay's input is the recording's alone.
    if (replay_) return;
    // A reading that a later one overtakes before the wait ends never
    // reaches the machine: the newest takes its place in the queue.
    auto newestReading = [&](int16_t& toCome) {
        if (input.value == toCome) return true;
        toCome = input.value;
        for (InputEvent& queued : queued_) {
            if (queued.kind != input.kind) continue;
            queued.value = input.value;
            return true;
        }
        return false;
    };
    switch (input.kind) {
    case InputKind::Mouse:
        if (newestReading(mouseToCome_)) return;
        break;
    case InputKind::Joystick:
        if (newestReading(joystickToCome_)) return;
        break;
    case InputKind::Hold:
        shiftToCome_ = static_cast<uint8_t>(shiftToCome_ | input.shiftBit);
        break;
    case InputKind::Release:
        shiftToCome_ = static_cast<uint8_t>(shiftToCome_ & ~input.shiftBit);
        break;
    case InputKind::Key:
        break;
    }
    queued_.push_back(input);
}

void RealtimeBackend::requestClose() {
    if (closeRequested_) return;
    closeRequested_ = true;
    closeWallUs_ = wallClockUs();
}

void RealtimeBackend::setStandingStill(bool still) {
    platformStill_ = still;
    followStandingStill();
}

void RealtimeBackend::followStandingStill() {
    const bool still = platformStill_ || replayPaused_;
    // Input that came before reaches the machine first, so that a key
    // pressed just before the window was left acts now, not once the player
    // is back: the machine stands still from the end of the wait under way.
    stillAfterWait_ = still && !clock_.standingStill() && !queued_.empty();
    if (stillAfterWait_ || still == clock_.standingStill()) return;
    if (still) {
        clock_.standStill(wallClockUs());
    } else {
        clock_.goOn(wallClockUs());
    }
    machineStandsStill(still);
}

void RealtimeBackend::pollInput() {
    if (replay_) applyReplayUntil(clock_.nowUs());
}

void RealtimeBackend::applyReplayUntil(int64_t limitUs) {
    // Shots and cell dumps are the recording's business, not the watcher's.
    while (const ScriptEvent* other = replay_->applyInputUntil(limitUs))
        if (other->kind == EventKind::Close) endReplayHere();
}

void RealtimeBackend::endReplayHere() {
    holdLastPicture(nullptr);
    throw ProgramEnd{0};
}

void RealtimeBackend::holdLastPicture(const ScreenState* screen) {
    ended_ = true;
    if (screen != nullptr) restoreScreen(*screen);
    replayEnded_ = true;
    replayStateChanged(replayState());
    showPicture();
    for (;;) {
        pumpEvents();
        if (closeRequested_) return;
        refreshPicture();
        waitForEventsUntilWallUs(wallClockUs() + kLivelinessUs);
    }
}

ReplayState RealtimeBackend::replayState() const {
    ReplayState state;
    state.paused = replayPaused_;
    state.fast = replayFast_;
    state.ended = replayEnded_;
    state.atUs = clock_.nowUs();
    state.lengthUs = replay_ ? replay_->lastTimeUs() : 0;
    return state;
}

void RealtimeBackend::toggleReplayPause() {
    if (!replay_ || replayEnded_) return;
    replayPaused_ = !replayPaused_;
    followStandingStill();
    replayStateChanged(replayState());
}

void RealtimeBackend::setReplayFast(bool fast) {
    if (!replay_ || replayEnded_ || fast == replayFast_) return;
    replayFast_ = fast;
    clock_.setSpeed(fast ? kReplayFastSpeed : 1, wallClockUs());
    replayStateChanged(replayState());
}

void RealtimeBackend::deliverQueuedInput() {
    if (replay_) {
        applyReplayUntil(clock_.nowUs());
        return;
    }
    const int64_t now = clock_.nowUs();
    for (const InputEvent& input : queued_) {
        applyInput(input);
        recorder_.record(now, input);
    }
    queued_.clear();
    tellRecordingFailure();
    if (stillAfterWait_) followStandingStill();
}

std::string RealtimeBackend::recordingClosedNow(std::string& error) {
    if (!recorder_.active()) return recorder_.recorded();
    // A microsecond into the wait under way, as a close in it would be: a
    // replay takes the shot of the screen as the game left it before this
    // wait, which is the screen now.
    const std::string text = recorder_.closedAt(clock_.nowUs() + 1);
    if (!recorder_.shotPath().empty() && !writeScreenshot(recorder_.shotPath(), error)) return std::string();
    return text;
}

void RealtimeBackend::tellRecordingFailure() {
    if (recorder_.failure().empty() || recordingFailureTold_) return;
    std::fprintf(stderr, "%s: %s; the recording ends here\n", programName_, recorder_.failure().c_str());
    recordingFailureTold_ = true;
}

void RealtimeBackend::writeFinalShot(const ScreenState* screen) {
    // A recording kept in memory without a name has no picture beside it.
    if (recorder_.shotPath().empty()) return;
    std::string error;
    const bool written = screen != nullptr ? writeScreenshot(*screen, recorder_.shotPath(), error)
                                           : writeScreenshot(recorder_.shotPath(), error);
    if (written) return;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", programName_, printableValue(recorder_.shotPath(), 200).c_str(),
                 error.c_str());
    outputFailed_ = true;
}

void RealtimeBackend::waitBegins(bool keyWait) {
    waited_ = true;
    if (lastWaitScreen_) captureScreen(*lastWaitScreen_);
    if (!replay_) {
        followSteering(keyWait);
        return;
    }
    // As a headless run ends at the first wait after its last event (a key
    // wait with a key waiting still returns it).
    if (!keyWait && replay_->usedUp()) endReplayHere();
}

void RealtimeBackend::followSteering(bool keyWait) {
    const int64_t now = clock_.nowUs();
    if (mouseStreak_.waitBegins(now, keyWait)) mouseSteeringChanged(mouseStreak_.on());
    if (deviceStreak_.waitBegins(now, keyWait)) steeringChanged(deviceStreak_.on());
}

int64_t RealtimeBackend::arrivalInThisWait(int64_t machineUs) const {
    // At least a microsecond into the wait: a replay applies an event at the
    // wait's start time in the wait before, ahead of what the game did since.
    return std::max(clock_.nowUs() + 1, machineUs);
}

void RealtimeBackend::endByClose(int64_t timeUs) {
    if (replay_) {
        // The watcher ends the replay.
        ended_ = true;
        throw ProgramEnd{0};
    }
    clock_.endWait(arrivalInThisWait(timeUs));
    deliverQueuedInput();
    if (recorder_.active()) {
        // The screen is still as the game left it before this wait.
        recorder_.recordShot(clock_.nowUs(), recorder_.shotName());
        recorder_.recordClose(clock_.nowUs());
        recorder_.recordEnd();
        tellRecordingFailure();
        writeFinalShot(nullptr);
    }
    ended_ = true;
    throw ProgramEnd{0};
}

void RealtimeBackend::pumpAndCheckClose(int64_t latestUs) {
    pumpEvents();
    if (closeRequested_) endByClose(std::min(latestUs, clock_.machineTimeAt(closeWallUs_)));
}

void RealtimeBackend::waitUntilMachineTime(int64_t targetUs) {
    clock_.beginWait(targetUs, wallClockUs());
    for (;;) {
        const int64_t wallUs = wallClockUs();
        if (clock_.standingStill()) {
            waitForEventsUntilWallUs(wallUs + kLivelinessUs);
            pumpAndCheckClose(targetUs);
            refreshPicture();
            continue;
        }
        const int64_t dueUs = clock_.wallDueUs(targetUs);
        if (wallUs >= dueUs) {
            // What arrived during the wait reaches the machine at its end.
            pumpAndCheckClose(targetUs);
            if (!clock_.standingStill()) break;
            continue;
        }
        const int64_t wakeUs = std::min(dueUs, wallUs + kLivelinessUs);
        sleepUntilWallUs(wakeUs);
        if (wakeUs < dueUs) {
            pumpAndCheckClose(targetUs);
            refreshPicture();
        }
    }
    clock_.endWait(targetUs);
    deliverQueuedInput();
}

void RealtimeBackend::pacedStep(uint32_t periodUs) {
    waitBegins();
    showPicture();
    waitUntilMachineTime(clock_.nowUs() + periodUs);
    if (logs_.frames.active()) {
        logs_.stepEnded(wallClockUs() - wallStartUs_);
        tellLogFailure(logs_.frames);
    }
}

uint32_t RealtimeBackend::tickCount() { return biosTickAt(startOfDayUs_ + clock_.nowUs()); }

void RealtimeBackend::waitTickChanges(uint32_t count) {
    waitBegins();
    refreshPicture();
    int64_t targetOfDayUs = startOfDayUs_ + clock_.nowUs();
    for (uint32_t i = 0; i < count; ++i) targetOfDayUs = nextTickChangeAfter(targetOfDayUs);
    waitUntilMachineTime(targetOfDayUs - startOfDayUs_);
}

void RealtimeBackend::waitForKey() {
    waitBegins(true);
    while (replay_) {
        // As a headless run waits: to the next event, until a key comes.
        applyReplayUntil(clock_.nowUs());
        if (!machine().keys.empty()) return;
        if (replay_->usedUp()) endReplayHere();
        refreshPicture();
        waitUntilMachineTime(replay_->nextTimeUs());
    }
    for (;;) {
        pumpAndCheckClose(std::numeric_limits<int64_t>::max());
        const int64_t wallUs = wallClockUs();
        if (!queued_.empty() && !clock_.standingStill()) {
            // A key wait lasts until the input arrives.
            clock_.endWait(arrivalInThisWait(clock_.machineTimeAt(wallUs)));
            deliverQueuedInput();
            if (!machine().keys.empty()) return;
        }
        refreshPicture();
        waitForEventsUntilWallUs(wallUs + kLivelinessUs);
    }
}

void RealtimeBackend::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    logs_.toneRequested(clock_.nowUs(), frequencyHz, durationUnits);
    tellLogFailure(logs_.tones);
    // Played fast, the tones would pile up behind the picture.
    if (!replayFast_) soundTone(frequencyHz, durationUnits);
}

void RealtimeBackend::tellLogFailure(LineLog& log) {
    // The session goes on, with its sound, without the rest of the log.
    std::string failure;
    if (log.failureToTell(failure)) std::fprintf(stderr, "%s: %s; the log ends here\n", programName_, failure.c_str());
}

bool RealtimeBackend::closeLogs(std::string& error) {
    // Both logs are written line by line: a failure was told as it happened.
    // Whatever output failed fails the run, as in a headless run.
    const bool logsClosed = logs_.close(error);
    return logsClosed && recorder_.failure().empty() && !outputFailed_;
}

void RealtimeBackend::programEnded() {
    // The window's platform goes before this class does.
    setSaveLockWaitService(nullptr);
    if (ended_) return;
    if (replay_) {
        // The game ended by itself (and may have cleared its screen since):
        // the last picture is the one its last wait found.
        holdLastPicture(waited_ ? lastWaitScreen_.get() : nullptr);
        return;
    }
    ended_ = true;
    // A session that ends by itself: its last picture is the one the last
    // wait found, and a replay takes its shot in that wait.
    if (recorder_.active() && waited_) {
        recorder_.recordShot(clock_.nowUs(), recorder_.shotName());
        writeFinalShot(lastWaitScreen_.get());
    }
    recorder_.recordEnd();
    tellRecordingFailure();
}

}  // namespace host
