// SPDX-License-Identifier: GPL-3.0-or-later
// What the real-time back ends (a desktop window, a browser page) share: the
// machine clock, and input that reaches the machine only where a scripted
// run's input would, at the end of a wait. The platform below supplies the
// wall clock, sleeping, its events and the picture; this class decides what
// time it is for the game and when the input arrives, so that a session can
// be recorded as a script and replayed headless exactly.
//
// A watched replay is a session whose input is a recording's instead of the
// player's: its events reach the machine as a headless run applies them,
// at the same machine times, while the waits keep to the wall clock (or
// stand still while paused, or run four times as fast while the player
// holds the key for it). At its end the last picture stays until the player
// ends the replay. The player's own input never reaches the game.
#pragma once

#include "host/backend.h"
#include "host/headless/screen_dump.h"
#include "host/headless/script_feed.h"
#include "host/pc/input_event.h"
#include "host/realtime/machine_clock.h"
#include "host/realtime/read_streak.h"
#include "host/realtime/session_recorder.h"
#include "host/startup/run_logs.h"
#include "host/startup/window_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct SessionOptions {
    const char* programName = "";
    std::string frameLogPath;  // empty: no frame log
    std::string recordPath;    // empty: no recording (unless in memory)
    // Keep the recording in memory (recording()); recordPath, if any, names
    // it, and its final picture is written beside it.
    bool recordInMemory = false;
    const char* recordedIn = "its window";  // for the recording's first line: "the page"
    std::string toneLogPath;   // empty: no tone log
    ProgramFiles files;        // what a recording carries
    // A recording to watch instead of the player's input (taken from here).
    std::shared_ptr<Script> replay;
};

// How a watched replay stands, for the platform to show.
struct ReplayState {
    bool paused = false;
    bool fast = false;   // four times as fast
    bool ended = false;  // the last picture stays until the player ends it
    int64_t atUs = 0;      // machine time
    int64_t lengthUs = 0;  // the time of the recording's last event
};

// How much faster a replay runs while its key is held.
inline constexpr int kReplayFastSpeed = 4;

class RealtimeBackend : public Backend {
public:
    ~RealtimeBackend() override;

    // Input reaches the machine only at the end of a wait, so polling has
    // nothing to deliver, but a replay's events due already.
    void pollInput() final;
    void waitForKey() final;
    uint32_t tickCount() final;
    void waitTickChanges(uint32_t count) final;
    void pacedStep(uint32_t periodUs) final;
    void programEnded() final;
    bool closeLogs(std::string& error) final;
    // Logs the request at the machine time of the request and hands it to
    // the platform's sound.
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits) final;
    void mouseRead() final {
        mouseStreak_.read();
        deviceStreak_.read();
    }
    void steeringRead() final { deviceStreak_.read(); }

    int64_t machineTimeUs() const { return clock_.nowUs(); }
    int64_t startOfDayUs() const { return startOfDayUs_; }
    bool replaying() const { return replay_ != nullptr; }
    // A recording kept in memory, as far as it has come (whole lines).
    const std::string& recording() const { return recorder_.recorded(); }
    // The same as a whole recording of the session closed now, in the wait
    // under way (call it only in a wait, from pumpEvents): its final shot,
    // the close and its end line follow, and the picture of that shot (the
    // screen now) is written to where the recording's name puts it. Once the
    // session has ended, the recording as it ended. Empty, with the reason
    // in error, when the picture cannot be written.
    std::string recordingClosedNow(std::string& error);
    ReplayState replayState() const;

protected:
    RealtimeBackend() = default;

    // Machine time 0 is now, at the time of day now without its fraction of
    // a second. Opens the frame log and the recording.
    bool startSession(const SessionOptions& options, std::string& error);
    // The same for a window's run: the machine has a mouse at the driver's
    // mouseX, a joystick at rest and no SHIFT held, and the logs and the
    // recording are those the settings ask for.
    bool startWindowSession(const WindowSettings& settings, int16_t mouseX, std::string& error);

    // ---- The platform ------------------------------------------------------
    virtual int64_t wallClockUs() = 0;  // monotonic microseconds
    // Reads the events that have arrived and hands them on through
    // queueInput, requestClose and setStandingStill.
    virtual void pumpEvents() = 0;
    // Sleeps until the wall clock reaches wallUs (as closely as it can).
    virtual void sleepUntilWallUs(int64_t wallUs) = 0;
    // Sleeps until an event may have arrived, or until wallUs at the latest.
    virtual void waitForEventsUntilWallUs(int64_t wallUs) = 0;
    // Shows the machine's screen as it is now; refreshPicture shows it only
    // when it or the window has changed since.
    virtual void showPicture() = 0;
    virtual void refreshPicture() = 0;
    // Sounds a tone the game asked for.
    virtual void soundTone(uint16_t frequencyHz, uint32_t durationUnits) = 0;
    // The machine stops or goes on (the platform pauses its sound).
    virtual void machineStandsStill(bool /*still*/) {}
    // The game steers by the mouse now, reading it step after step (true), or
    // has stopped reading it (false): the platform may capture the pointer
    // meanwhile.
    virtual void mouseSteeringChanged(bool /*steering*/) {}
    // The same for any steering device (the mouse, the SHIFT keys, the
    // stick): the game is steered step after step (true), or has stopped.
    virtual void steeringChanged(bool /*steering*/) {}

    // ---- What the platform reports -----------------------------------------
    // Input that has arrived; a mouse or stick reading equal to the one the
    // machine will have anyway is dropped.
    void queueInput(const InputEvent& input);
    // The window was closed: the program ends in the wait under way.
    void requestClose();
    // The whole machine stands still (clock, steps, sound) until false;
    // input that arrived before reaches it first, at the end of the wait
    // under way.
    void setStandingStill(bool still);
    // The SHIFT state once the queued input has reached the machine.
    uint8_t shiftFlagsToCome() const { return shiftToCome_; }
    // The mouse driver's position once the queued input has reached the machine.
    int16_t mouseToCome() const { return mouseToCome_; }
    bool mouseSteering() const { return mouseStreak_.on(); }
    // The machine time the wall clock stands for now (never before that of
    // the latest wait's end): how far a replay is while a wait lasts.
    int64_t machineTimeOnWallUs() { return clock_.machineTimeAt(wallClockUs()); }

    // ---- The keys of a watched replay --------------------------------------
    void toggleReplayPause();
    // The replay runs kReplayFastSpeed times as fast while true.
    void setReplayFast(bool fast);
    // The replay's state has changed (the platform may show it).
    virtual void replayStateChanged(const ReplayState& /*state*/) {}

private:
    void waitUntilMachineTime(int64_t targetUs);
    void pumpAndCheckClose(int64_t latestUs);
    void deliverQueuedInput();
    int64_t arrivalInThisWait(int64_t machineUs) const;
    void tellLogFailure(LineLog& log);
    void tellRecordingFailure();
    // The recording's final shot: the screen given, else the machine's now.
    void writeFinalShot(const ScreenState* screen);
    // keyWait: the wait is for a keystroke.
    void waitBegins(bool keyWait = false);
    void followSteering(bool keyWait);
    [[noreturn]] void endByClose(int64_t timeUs);
    void followStandingStill();
    // The replay's events due by limitUs; a close ends the replay.
    void applyReplayUntil(int64_t limitUs);
    // The replay is over: the picture given (else the machine's now) stays
    // until the player ends it.
    void holdLastPicture(const ScreenState* screen);
    [[noreturn]] void endReplayHere();

    MachineClock clock_{0};
    int64_t wallStartUs_ = 0;
    int64_t startOfDayUs_ = 0;
    std::vector<InputEvent> queued_;
    uint8_t shiftToCome_ = 0;
    int16_t mouseToCome_ = 320;
    int16_t joystickToCome_ = 64;
    bool closeRequested_ = false;
    int64_t closeWallUs_ = 0;
    bool ended_ = false;
    RunLogs logs_;
    SessionRecorder recorder_;
    // The screen as the latest wait found it: the final shot of a recorded
    // session that ends by itself.
    std::unique_ptr<ScreenState> lastWaitScreen_;
    bool waited_ = false;
    ReadStreak mouseStreak_;
    ReadStreak deviceStreak_;
    bool recordingFailureTold_ = false;
    bool outputFailed_ = false;  // the final shot could not be written
    const char* programName_ = "";
    std::unique_ptr<ScriptFeed> replay_;
    bool replayPaused_ = false;
    bool replayFast_ = false;
    bool replayEnded_ = false;
    bool platformStill_ = false;  // the platform's own reason (the focus rule)
    // The machine is to stand still once the input queued has reached it.
    bool stillAfterWait_ = false;
};

}  // namespace host
