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
        if (fullscreen || monotonicUs() - openedWallUs_ < kOpeningUs || size == player_.windowSize) break;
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
    setWindowTitle(video_->window(), settings_.windowTitle);
    titleNoticeEndUs_ = 0;
}

void SdlBackend::tellKeeper(PlayerChange which) {
    if (settings_.keeper != nullptr) settings_.keeper->playerChanged(which, player_);
}

void SdlBackend::keepSettledWindowSize(bool now) {
    if (!windowSizePending_) return;
    if (!now && monotonicUs() - windowSizeChangedUs_ < kSizeSettlesUs) return;
    windowSizePending_ = false;
    tellKeeper(PlayerChange::WindowSize);
}

}  // namespace host
