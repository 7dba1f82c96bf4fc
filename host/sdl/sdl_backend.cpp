// The back end of a real window: SDL2 video, keyboard, mouse, joystick and
// audio under the machine clock of real-time runs.
#include "host/window_backend.h"

#include "host/machine.h"
#include "host/realtime/realtime_backend.h"
#include "host/sdl/input_map.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace host {

namespace {

// SDL's drivers that show nothing. Where no display answers, SDL falls back
// to one of them by itself, and the game would go on with no window at all.
bool showsNothing(const char* videoDriver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (videoDriver != nullptr && std::strcmp(videoDriver, name) == 0) return true;
    return false;
}

int64_t monotonicUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

class SdlBackend final : public RealtimeBackend {
public:
    explicit SdlBackend(const WindowSettings& settings) : settings_(settings) {}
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

    void handle(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void queueKey(BiosKey key);
    void queueShift(SDL_Scancode scancode, bool held);
    void releaseShiftKeys();
    void openFirstJoystick();
    void closeJoystick();
    void readJoystick();

    WindowSettings settings_;
    bool sdlStarted_ = false;
    bool joysticksStarted_ = false;
    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SdlAudio> audio_;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID joystickId_ = -1;
};

bool SdlBackend::open(std::string& error) {
    auto noWindow = [&](const std::string& why) {
        error = "cannot open a window here (" + why + "); use --headless SCRIPT to run without one";
        return false;
    };
    // Ctrl+C and a termination request come as a quit event, which ends the
    // program in order.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return noWindow(SDL_GetError());
    sdlStarted_ = true;
    // Unless one of them was asked for by name.
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) == nullptr && showsNothing(SDL_GetCurrentVideoDriver()))
        return noWindow("no display answers");
    std::string why;
    video_ = SdlVideo::open(settings_.windowTitle, settings_.fullscreen, settings_.picture, why);
    if (!video_) return noWindow(why);
    SDL_StartTextInput();
    joysticksStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (joysticksStarted_) openFirstJoystick();
    if (settings_.sound) audio_ = SdlAudio::open(settings_.soundLogPath);

    Machine& m = machine();
    m.mousePresent = true;
    m.mouseX = 320;
    m.joystickX = 64;
    m.shiftFlags = 0;
    SessionOptions session;
    session.programName = settings_.programName;
    session.frameLogPath = settings_.frameLogPath;
    session.recordPath = settings_.recordPath;
    session.toneLogPath = settings_.toneLogPath;
    if (!startSession(session, error)) return false;
    video_->present();
    return true;
}

SdlBackend::~SdlBackend() {
    audio_.reset();
    closeJoystick();
    if (joysticksStarted_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    video_.reset();
    if (sdlStarted_) SDL_Quit();
}

void SdlBackend::openFirstJoystick() {
    for (int index = 0; index < SDL_NumJoysticks() && controller_ == nullptr && joystick_ == nullptr; ++index) {
        if (SDL_IsGameController(index)) {
            controller_ = SDL_GameControllerOpen(index);
            if (controller_ != nullptr)
                joystickId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_));
        } else {
            joystick_ = SDL_JoystickOpen(index);
            if (joystick_ != nullptr) joystickId_ = SDL_JoystickInstanceID(joystick_);
        }
    }
}

void SdlBackend::closeJoystick() {
    if (controller_ != nullptr) SDL_GameControllerClose(controller_);
    if (joystick_ != nullptr) SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
    joystickId_ = -1;
}

void SdlBackend::readJoystick() {
    int16_t axis = 0;
    if (controller_ != nullptr) {
        axis = SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX);
    } else if (joystick_ != nullptr && SDL_JoystickNumAxes(joystick_) > 0) {
        axis = SDL_JoystickGetAxis(joystick_, 0);
    }
    queueInput(InputEvent{InputKind::Joystick, {}, 0, joystickReading(axis)});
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

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT) {
        queueShift(scancode, true);
        return;
    }
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (key.keysym.mod & KMOD_ALT) != 0) {
        // The window's own key: the game never sees it.
        if (key.repeat == 0) video_->toggleFullscreen();
        return;
    }
    if (auto stroke = keystrokeForKey(scancode, (key.keysym.mod & KMOD_NUM) != 0)) queueKey(*stroke);
}

void SdlBackend::handle(const SDL_Event& event) {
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
        queueInput(InputEvent{InputKind::Mouse, {}, 0, video_->pointerMoved(event.motion.x, event.motion.y)});
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases made elsewhere never reach us.
            releaseShiftKeys();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            video_->windowChanged();
            break;
        default:
            break;
        }
        break;
    case SDL_RENDER_TARGETS_RESET:
        video_->windowChanged();
        break;
    case SDL_RENDER_DEVICE_RESET:
        video_->texturesLost();
        break;
    case SDL_JOYDEVICEADDED:
        if (joystickId_ < 0) openFirstJoystick();
        break;
    case SDL_JOYDEVICEREMOVED:
        if (event.jdevice.which == joystickId_) {
            closeJoystick();
            openFirstJoystick();
        }
        break;
    default:
        break;
    }
}

void SdlBackend::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    readJoystick();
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
