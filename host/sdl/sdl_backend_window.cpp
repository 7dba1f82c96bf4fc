// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own side, which the game never sees: its keys (fullscreen,
// sound, the pointer), the focus rule, and the settings that a player's
// changes keep.
#include "host/sdl/sdl_backend.h"

#include <algorithm>
#include <clocale>

namespace host {

namespace {

// How long the title shows a new volume.
constexpr int64_t kTitleNoticeUs = 2000000;
// A new window size is kept once it has stood this long (a drag gives many).
constexpr int64_t kSizeSettlesUs = 500000;
// Sizes the window takes while it first appears are not the player's.
constexpr int64_t kOpeningUs = 1000000;
// Tries to bring the window, frame and all, onto the screen as it opens.
constexpr int kPlaceAttempts = 3;
// How long a window manager may take to move the window as asked.
constexpr int64_t kMoveAnswerUs = 300000;

// Sets the window's title. Xlib converts it through the character type of
// the locale, which is "C" (ASCII) in the games: a title with a character
// beyond ASCII (the dash of the volume notice) is set in a UTF-8 locale,
// just for that; plain titles stay as they were, in both title properties.
void setWindowTitle(SDL_Window* window, const std::string& title) {
    const bool ascii = std::all_of(title.begin(), title.end(), [](char c) { return (c & 0x80) == 0; });
    std::string previous = std::setlocale(LC_CTYPE, nullptr);
    if (!ascii) std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window, title.c_str());
    if (!ascii) std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace

// The keys of the window itself; true when the key was one of them.
bool SdlBackend::handleWindowKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode scancode = key.keysym.scancode;
    const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    const bool first = key.repeat == 0;
    if ((enter && (key.keysym.mod & KMOD_ALT) != 0) || scancode == SDL_SCANCODE_F11) {
        if (first) toggleFullscreen();
        return true;
    }
    switch (scancode) {
    case SDL_SCANCODE_F7:
        if (first) toggleMute();
        return true;
    case SDL_SCANCODE_F8:
        changeVolume(-kVolumeStep);
        return true;
    case SDL_SCANCODE_F9:
        changeVolume(kVolumeStep);
        return true;
    case SDL_SCANCODE_F12:
        pointerFreed_ = true;
        updatePointerCapture();
        return true;
    default:
        return false;
    }
}

bool SdlBackend::inBackground() const { return minimised_ || (hadFocus_ && !focused_); }

void SdlBackend::followFocusRule() { setStandingStill(player_.pauseInBackground && inBackground()); }

void SdlBackend::machineStandsStill(bool still) {
    if (audio_) audio_->setPaused(still);
}

void SdlBackend::handleWindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        hadFocus_ = true;
        focused_ = true;
        followFocusRule();
        updatePointerCapture();
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focused_ = false;
        // Key releases made elsewhere never reach us.
        releaseShiftKeys();
        fastByTab_ = fastByRight_ = false;
        setReplayFast(false);
        pointerFreed_ = true;
        followFocusRule();
        updatePointerCapture();
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        minimised_ = true;
        followFocusRule();
        updatePointerCapture();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        minimised_ = false;
        followFocusRule();
        video_->windowChanged();
        break;
    case SDL_WINDOWEVENT_ENTER:
        pointerKnown_ = false;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // The pointer that leaves is last seen on the window's edge, which
        // it never went to: that motion does not count.
        pendingDx_ = 0;
        pointerKnown_ = false;
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        video_->windowChanged();
        const bool fullscreen = (SDL_GetWindowFlags(video_->window()) & SDL_WINDOW_FULLSCREEN) != 0;
        const WindowSize size{window.data1, window.data2};
        // The size the window was given is no change of the player's (it
        // comes back, for one, as fullscreen ends).
        if (fullscreen || monotonicUs() - openedWallUs_ < kOpeningUs || size == player_.windowSize ||
            size == givenSize_)
            break;
        if (size.width < kMinWindowWidth || size.height < kMinWindowHeight) break;
        player_.windowSize = size;
        windowSizePending_ = true;
        windowSizeChangedUs_ = monotonicUs();
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
        video_->windowChanged();
        break;
    default:
        break;
    }
}

void SdlBackend::toggleFullscreen() {
    video_->toggleFullscreen();
    player_.fullscreen = (SDL_GetWindowFlags(video_->window()) & SDL_WINDOW_FULLSCREEN) != 0;
    tellKeeper(PlayerChange::Fullscreen);
}

void SdlBackend::changeVolume(int step) {
    player_.volume = std::clamp(player_.volume + step, 0, 100);
    // A volume key turns the sound on, as a player would expect of it.
    player_.mute = false;
    applyVolume();
    showVolumeInTitle();
    tellKeeper(PlayerChange::Volume);
}

void SdlBackend::toggleMute() {
    player_.mute = !player_.mute;
    applyVolume();
    showVolumeInTitle();
    tellKeeper(PlayerChange::Mute);
}

void SdlBackend::applyVolume() {
    if (!audio_) return;
    // Loudness follows the square of the amplitude more closely than the
    // amplitude itself.
    const float share = static_cast<float>(player_.volume) / 100.0f;
    audio_->setGain(player_.mute ? 0.0f : share * share);
}

void SdlBackend::showVolumeInTitle() {
    std::string title = settings_.windowTitle;
    title += player_.mute ? " \u2014 sound off" : " \u2014 volume " + std::to_string(player_.volume) + " %";
    if (!audio_) title += " (no sound device)";
    setWindowTitle(video_->window(), title);
    titleNoticeEndUs_ = monotonicUs() + kTitleNoticeUs;
}

void SdlBackend::endTitleNotice(int64_t nowUs) {
    if (titleNoticeEndUs_ == 0 || nowUs < titleNoticeEndUs_) return;
    setWindowTitle(video_->window(), baseTitle_);
    titleNoticeEndUs_ = 0;
}

void SdlBackend::replayStateChanged(const ReplayState& state) {
    baseTitle_ = std::string(settings_.windowTitle) +
                 (state.ended    ? " \u2014 replay ended (Esc closes it)"
                  : state.paused ? " \u2014 replay, paused (Space goes on)"
                  : state.fast   ? " \u2014 replay, 4 times as fast"
                                 : " \u2014 replay");
    // A volume notice stays its time; the title follows it.
    if (titleNoticeEndUs_ == 0) setWindowTitle(video_->window(), baseTitle_);
}

void SdlBackend::tellKeeper(PlayerChange which) {
    if (settings_.keeper != nullptr) settings_.keeper->playerChanged(which, player_);
}

ScreenArea SdlBackend::usableArea(int display) const {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0) return {};
    return {area.x, area.y, area.w, area.h};
}

void SdlBackend::placeInFrame() {
    // What the window manager made of the last request is seen only after a
    // while (SDL may take a move it asked for as done before it is).
    if (placingDone_ || (placeAttempts_ > 0 && monotonicUs() - openedWallUs_ < kMoveAnswerUs)) return;
    // A frame comes, if at all, as the window manager takes the window in.
    SDL_Window* window = video_->window();
    WindowFrame frame;
    const bool framed = SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
                        (frame.top != 0 || frame.left != 0 || frame.bottom != 0 || frame.right != 0);
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    const ScreenArea usable = usableArea(display);
    const bool fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (monotonicUs() - openedWallUs_ >= kOpeningUs || fullscreen || usable.width <= 0) placingDone_ = true;
    if (placingDone_ || !framed) return;
    WindowSize now;
    SDL_GetWindowSize(window, &now.width, &now.height);
    int x = 0;
    int y = 0;
    windowPositionNow(window, x, y);
    const bool fits = x - frame.left >= usable.x && y - frame.top >= usable.y &&
                      x + now.width + frame.right <= usable.x + usable.width &&
                      y + now.height + frame.bottom <= usable.y + usable.height;
    // Watched until the opening is over: a window manager may still move it.
    if (fits || placeAttempts_ == kPlaceAttempts) return;
    const WindowSize size = windowSizeWithin(player_.windowSize, usable, frame, displayScale(display));
    int targetX = 0;
    int targetY = 0;
    centredWindowPosition(size, usable, frame, targetX, targetY);
    // Window managers differ in what a position asked for means (the
    // frame's corner or the inside's): after a first try, the difference
    // between what was asked and what came is made up for.
    if (placeAttempts_ > 0) {
        targetX += askedX_ - x;
        targetY += askedY_ - y;
    }
    if (!(size == now)) SDL_SetWindowSize(window, size.width, size.height);
    givenSize_ = size;
    SDL_SetWindowPosition(window, targetX, targetY);
    askedX_ = targetX;
    askedY_ = targetY;
    ++placeAttempts_;
    // The sizes this brings are the window's, not the player's.
    openedWallUs_ = monotonicUs();
}

void SdlBackend::keepSettledWindowSize(bool now) {
    if (!windowSizePending_) return;
    if (!now && monotonicUs() - windowSizeChangedUs_ < kSizeSettlesUs) return;
    windowSizePending_ = false;
    tellKeeper(PlayerChange::WindowSize);
}

}  // namespace host
