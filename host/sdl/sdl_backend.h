// SPDX-License-Identifier: GPL-3.0-or-later
// The back end of a real window, shared by the files that make it up:
// sdl_backend.cpp opens it and runs its events, sdl_backend_input.cpp turns
// keys and pointer motion into the game's input, and sdl_backend_window.cpp
// keeps the window's own keys, focus rule and settings.
#pragma once

#include "host/realtime/realtime_backend.h"
#include "host/sdl/input_map.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_pads.h"
#include "host/sdl/sdl_video.h"
#include "host/sdl/window_placement.h"
#include "host/startup/window_backend.h"

#include <SDL.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace host {

inline int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

class SdlBackend final : public RealtimeBackend {
public:
    explicit SdlBackend(const WindowSettings& settings) : settings_(settings), player_(settings.player) {}
    ~SdlBackend() override;

    bool open(std::string& error);

private:
    int64_t wallClockUs() override { return monotonicUs(); }
    void pumpEvents() override;
    void sleepUntilWallUs(int64_t wallUs) override;
    void waitForEventsUntilWallUs(int64_t wallUs) override;
    void showPicture() override { video_->present(); }
    void refreshPicture() override { video_->presentIfStale(); }
    void soundTone(uint16_t frequencyHz, uint32_t durationUnits) override;
    void machineStandsStill(bool still) override;
    void mouseSteeringChanged(bool steering) override;
    void replayStateChanged(const ReplayState& state) override;

    void openSound();
    void handle(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleWindowEvent(const SDL_WindowEvent& window);
    bool handleWindowKey(const SDL_KeyboardEvent& key);
    // The keys of a watched replay (all other keys are dropped).
    void handleReplayKey(const SDL_KeyboardEvent& key, bool down);
    void queueKey(BiosKey key);
    void queueShift(SDL_Scancode scancode, bool held);
    void releaseShiftKeys();
    void pointerMoved(const SDL_MouseMotionEvent& motion);
    void commitPointerMotion();
    void updatePointerCapture();
    bool inBackground() const;
    void followFocusRule();
    void toggleFullscreen();
    void changeVolume(int step);
    void toggleMute();
    void applyVolume();
    void showVolumeInTitle();
    void tellKeeper(PlayerChange which);
    void keepSettledWindowSize(bool now);
    void endTitleNotice(int64_t nowUs);
    ScreenArea usableArea(int display) const;
    void placeInFrame();

    WindowSettings settings_;
    PlayerSettings player_;  // as the window has them now
    bool sdlStarted_ = false;
    bool joysticksStarted_ = false;
    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SdlAudio> audio_;
    std::unique_ptr<SdlPads> pads_;
    int64_t openedWallUs_ = 0;

    // The mouse driver, and the pointer's last place while it is free (to
    // take its motion from; unknown after it left or was let go).
    MouseDriver mouse_;
    bool pointerKnown_ = false;
    int pointerX_ = 0;
    // The latest motion, held back until it is clear that it was no leave.
    int pendingDx_ = 0;
    bool pointerCaptured_ = false;
    // The player freed the pointer (F12, or the window lost focus): it stays
    // free until a click in the window or the next time the game takes up
    // the mouse.
    bool pointerFreed_ = false;

    // The focus rule: only a window that had focus and lost it, or is
    // minimised, stands still.
    bool hadFocus_ = false;
    bool focused_ = false;
    bool minimised_ = false;

    int64_t titleNoticeEndUs_ = 0;
    std::string baseTitle_;  // the title when no notice shows
    // The keys held that make a replay run fast (Tab, Right).
    bool fastByTab_ = false;
    bool fastByRight_ = false;
    // Once the window manager's frame is known the window is held to the
    // screen with it (only as it opens; the player may move it anywhere).
    WindowSize givenSize_;  // as the window was opened and held to the screen
    bool placingDone_ = false;
    int placeAttempts_ = 0;
    int askedX_ = 0;
    int askedY_ = 0;
    bool windowSizePending_ = false;
    int64_t windowSizeChangedUs_ = 0;
};

}  // namespace host
