// The back end of a real window: SDL2 video, keyboard, mouse, pads and audio
// under the machine clock of real-time runs, and the keys of the window
// itself (fullscreen, sound, the pointer), which the game never sees.
#include "host/window_backend.h"

#include "host/machine.h"
#include "host/realtime/realtime_backend.h"
#include "host/sdl/held_stderr.h"
#include "host/sdl/input_map.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_pads.h"
#include "host/sdl/sdl_video.h"
#include "host/sdl/window_icon.h"

#include <SDL.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace host {

namespace {

// How long the title shows a new volume.
constexpr int64_t kTitleNoticeUs = 2000000;
// A new window size is kept once it has stood this long (a drag gives many).
constexpr int64_t kSizeSettlesUs = 500000;
// Sizes the window takes while it first appears are not the player's.
constexpr int64_t kOpeningUs = 1000000;

// SDL's drivers that show nothing. Where no display answers, SDL falls back
// to one of them by itself, and the game would go on with no window at all.
bool showsNothing(const char* videoDriver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (videoDriver != nullptr && std::strcmp(videoDriver, name) == 0) return true;
    return false;
}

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

int64_t monotonicUs() {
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

    void openSound();
    void handle(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void handleWindowEvent(const SDL_WindowEvent& window);
    bool handleWindowKey(const SDL_KeyboardEvent& key);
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
    bool windowSizePending_ = false;
    int64_t windowSizeChangedUs_ = 0;
};

bool SdlBackend::open(std::string& error) {
    auto noWindow = [&](const std::string& why) {
        error = "cannot open a window here (" + why + "); use --headless SCRIPT to run without one";
        return false;
    };
    {
        // The libraries below SDL say why each display they try is missing;
        // the one line of noWindow says it for all of them.
        HeldStderr held;
        // Ctrl+C and a termination request come as a quit event, which ends
        // the program in order.
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            held.drop();
            return noWindow(SDL_GetError());
        }
        sdlStarted_ = true;
        // Unless one of them was asked for by name.
        if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && showsNothing(SDL_GetCurrentVideoDriver())) {
            held.drop();
            return noWindow("no display answers");
        }
    }
    std::string why;
    video_ = SdlVideo::open(settings_.windowTitle, player_.fullscreen, player_.windowSize.width,
                            player_.windowSize.height, PictureOptions{player_.scaling, player_.aspect}, why);
    if (!video_) return noWindow(why);
    setWindowIcon(video_->window(), settings_.iconRgba, settings_.iconSide);
    SDL_StartTextInput();
    // SDL would read no pad while no window of the program has the keyboard
    // focus, which is always so where no window manager gives it; the focus
    // rule below decides what a window in the background takes in.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    joysticksStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    // The pads plugged in now come as events like those plugged in later.
    if (joysticksStarted_) pads_ = std::make_unique<SdlPads>();
    if (settings_.sound) openSound();

    Machine& m = machine();
    m.mousePresent = true;
    m.mouseX = mouse_.position();
    m.joystickX = 64;
    m.shiftFlags = 0;
    SessionOptions session;
    session.programName = settings_.programName;
    session.frameLogPath = settings_.frameLogPath;
    session.recordPath = settings_.recordPath;
    session.toneLogPath = settings_.toneLogPath;
    if (!startSession(session, error)) return false;
    openedWallUs_ = monotonicUs();
    video_->present();
    return true;
}

void SdlBackend::openSound() {
    std::string why;
    HeldStderr held;
    audio_ = SdlAudio::open(settings_.soundLogPath, why);
    if (audio_) {
        held.passOn();
        applyVolume();
        return;
    }
    held.drop();
    std::fprintf(stderr, "%s: no sound device (%s); playing without sound\n", settings_.programName, why.c_str());
}

SdlBackend::~SdlBackend() {
    keepSettledWindowSize(true);
    if (pointerCaptured_) SDL_SetRelativeMouseMode(SDL_FALSE);
    audio_.reset();
    pads_.reset();
    if (joysticksStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    video_.reset();
    if (sdlStarted_) SDL_Quit();
}

void SdlBackend::queueKey(BiosKey key) { queueInput(InputEvent{InputKind::Key, key, 0, 0}); }

void SdlBackend::queueShift(SDL_Scancode scancode, bool held) {
    uint8_t bit = scancode == SDL_SCANCODE_LSHIFT ? kLeftShiftHeld : kRightShiftHeld;
    if (((shiftFlagsToCome() & bit) != 0) == held) return;
    queueInput(InputEvent{held ? InputKind::Hold : InputKind::Release, {}, bit, 0});
}

void SdlBackend::releaseShiftKeys() {
    queueShift(SDL_SCANCODE_LSHIFT, false);
    queueShift(SDL_SCANCODE_RSHIFT, false);
}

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

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT) {
        queueShift(scancode, true);
        return;
    }
    if (handleWindowKey(key)) return;
    if (auto stroke = keystrokeForKey(scancode, (key.keysym.mod & KMOD_NUM) != 0)) queueKey(*stroke);
}

void SdlBackend::pointerMoved(const SDL_MouseMotionEvent& motion) {
    commitPointerMotion();
    if (pointerCaptured_) {
        pendingDx_ = motion.xrel;
        return;
    }
    // Where the pointer is says nothing; how far it went does.
    if (pointerKnown_) pendingDx_ = motion.x - pointerX_;
    pointerX_ = motion.x;
    pointerKnown_ = true;
}

void SdlBackend::commitPointerMotion() {
    if (pendingDx_ != 0)
        queueInput(InputEvent{InputKind::Mouse, {}, 0, mouse_.moved(pendingDx_, video_->pictureWidthInPoints())});
    pendingDx_ = 0;
}

void SdlBackend::mouseSteeringChanged(bool steering) {
    // The game takes up the mouse again (a new run, the end of a pause).
    if (steering) pointerFreed_ = false;
    updatePointerCapture();
}

void SdlBackend::updatePointerCapture() {
    const bool capture = mouseSteering() && !pointerFreed_ && !inBackground();
    if (capture == pointerCaptured_) return;
    // Where neither relative motion nor a grab is offered, the pointer
    // stays free and its motion steers all the same.
    if (SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE) != 0 && capture) return;
    pointerCaptured_ = capture;
    // Ending relative motion puts the pointer back where it was hidden.
    commitPointerMotion();
    pointerKnown_ = false;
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

void SdlBackend::handle(const SDL_Event& event) {
    if (pads_) {
        // A button pressed for another program is not the game's.
        if (auto stroke = pads_->handle(event); stroke && !inBackground()) queueKey(*stroke);
    }
    switch (event.type) {
    case SDL_QUIT:
        requestClose();
        break;
    case SDL_KEYDOWN:
        handleKeyDown(event.key);
        break;
    case SDL_KEYUP:
        if (event.key.keysym.scancode == SDL_SCANCODE_LSHIFT || event.key.keysym.scancode == SDL_SCANCODE_RSHIFT)
            queueShift(event.key.keysym.scancode, false);
        break;
    case SDL_TEXTINPUT:
        for (BiosKey stroke : keystrokesForText(event.text.text)) queueKey(stroke);
        break;
    case SDL_MOUSEMOTION:
        pointerMoved(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // A click takes the pointer back into a run that steers by it.
        if (pointerFreed_) {
            pointerFreed_ = false;
            updatePointerCapture();
        }
        break;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    case SDL_RENDER_TARGETS_RESET:
        video_->windowChanged();
        break;
    case SDL_RENDER_DEVICE_RESET:
        video_->texturesLost();
        break;
    default:
        break;
    }
}

void SdlBackend::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    commitPointerMotion();
    if (pads_) queueInput(InputEvent{InputKind::Joystick, {}, 0, pads_->reading()});
    const int64_t now = monotonicUs();
    if (titleNoticeEndUs_ != 0 && now >= titleNoticeEndUs_) {
        setWindowTitle(video_->window(), settings_.windowTitle);
        titleNoticeEndUs_ = 0;
    }
    keepSettledWindowSize(false);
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

void SdlBackend::tellKeeper(PlayerChange which) {
    if (settings_.keeper != nullptr) settings_.keeper->playerChanged(which, player_);
}

void SdlBackend::keepSettledWindowSize(bool now) {
    if (!windowSizePending_) return;
    if (!now && monotonicUs() - windowSizeChangedUs_ < kSizeSettlesUs) return;
    windowSizePending_ = false;
    tellKeeper(PlayerChange::WindowSize);
}

void SdlBackend::sleepUntilWallUs(int64_t wallUs) {
    timespec target{};
    target.tv_sec = static_cast<time_t>(wallUs / 1000000);
    target.tv_nsec = static_cast<long>(wallUs % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

void SdlBackend::waitForEventsUntilWallUs(int64_t wallUs) {
    int64_t remainingUs = wallUs - monotonicUs();
    if (remainingUs <= 0) return;
    SDL_WaitEventTimeout(nullptr, static_cast<int>((remainingUs + 999) / 1000));
}

void SdlBackend::soundTone(uint16_t frequencyHz, uint32_t durationUnits) {
    if (audio_) audio_->queueTone(frequencyHz, durationUnits);
}

}  // namespace

std::unique_ptr<Backend> createWindowBackend(const WindowSettings& settings, std::string& error) {
    auto backend = std::make_unique<SdlBackend>(settings);
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace host
