// The back end of a real window: SDL2 video, keyboard, mouse, joystick and
// audio on a monotonic clock.
#include "host/sdl/sdl_backend.h"

#include "host/bios_clock.h"
#include "host/frame_log.h"
#include "host/machine.h"
#include "host/sdl/input_map.h"
#include "host/sdl/pacing.h"
#include "host/sdl/sdl_audio.h"
#include "host/sdl/sdl_video.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace host {

namespace {

// How long a wait sleeps at most before it looks at the window again.
constexpr int64_t kLivelinessUs = 10000;
constexpr int kKeyWaitSliceMs = 10;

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

void sleepUntilMonotonicUs(int64_t targetUs) {
    timespec target{};
    target.tv_sec = static_cast<time_t>(targetUs / 1000000);
    target.tv_nsec = static_cast<long>(targetUs % 1000000) * 1000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
    }
}

int64_t timeOfDayNowUs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    int64_t secondsSinceMidnight = (int64_t{local.tm_hour} * 60 + local.tm_min) * 60 + local.tm_sec;
    return secondsSinceMidnight * 1000000 + now.tv_nsec / 1000;
}

class SdlBackend final : public Backend {
public:
    explicit SdlBackend(const SdlSettings& settings)
        : startUs_(monotonicUs()), startOfDayUs_(timeOfDayNowUs()), settings_(settings) {}
    ~SdlBackend() override;

    bool open(std::string& error);

    void pollInput() override;
    void waitForKey() override;
    uint32_t tickCount() override;
    void waitTickChanges(uint32_t count) override;
    void pacedStep(uint32_t periodUs) override;
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits) override;

private:
    int64_t nowUs() const { return monotonicUs() - startUs_; }
    void handle(const SDL_Event& event);
    void handleKeyDown(const SDL_KeyboardEvent& key);
    void setShift(SDL_Scancode scancode, bool held);
    void openFirstJoystick();
    void closeJoystick();
    void readJoystick();
    // Sleeps until targetUs (program time), keeping the window live.
    void waitUntil(int64_t targetUs);

    int64_t startUs_;          // monotonic time at program start
    int64_t startOfDayUs_;     // time of day then, since midnight
    SdlSettings settings_;
    bool sdlStarted_ = false;
    bool joysticksStarted_ = false;
    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SdlAudio> audio_;
    SDL_GameController* controller_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID joystickId_ = -1;
    int64_t previousStepEndUs_ = 0;
    FrameLog frameLog_;
};

bool SdlBackend::open(std::string& error) {
    if (!frameLog_.open(settings_.frameLogPath, error)) return false;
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
    video_ = SdlVideo::open(settings_.windowTitle, settings_.fullscreen, why);
    if (!video_) return noWindow(why);
    SDL_StartTextInput();
    joysticksStarted_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
    if (joysticksStarted_) openFirstJoystick();
    if (settings_.sound) audio_ = SdlAudio::open();

    Machine& m = machine();
    m.mousePresent = true;
    m.mouseX = 320;
    m.joystickX = 64;
    m.shiftFlags = 0;
    previousStepEndUs_ = nowUs();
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
    machine().joystickX = joystickReading(axis);
}

void SdlBackend::setShift(SDL_Scancode scancode, bool held) {
    uint8_t bit = scancode == SDL_SCANCODE_LSHIFT ? kLeftShiftHeld : kRightShiftHeld;
    uint8_t& flags = machine().shiftFlags;
    flags = static_cast<uint8_t>(held ? flags | bit : flags & ~bit);
}

void SdlBackend::handleKeyDown(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT) {
        setShift(scancode, true);
        return;
    }
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (enter && (key.keysym.mod & KMOD_ALT) != 0) {
        // The window's own key: the game never sees it.
        if (key.repeat == 0) video_->toggleFullscreen();
        return;
    }
    if (auto stroke = keystrokeForKey(scancode, (key.keysym.mod & KMOD_NUM) != 0)) machine().keys.push(*stroke);
}

void SdlBackend::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnd{0};
    case SDL_KEYDOWN:
        handleKeyDown(event.key);
        break;
    case SDL_KEYUP:
        if (event.key.keysym.scancode == SDL_SCANCODE_LSHIFT || event.key.keysym.scancode == SDL_SCANCODE_RSHIFT)
            setShift(event.key.keysym.scancode, false);
        break;
    case SDL_TEXTINPUT:
        for (BiosKey stroke : keystrokesForText(event.text.text)) machine().keys.push(stroke);
        break;
    case SDL_MOUSEMOTION:
        machine().mouseX = video_->pointerMoved(event.motion.x, event.motion.y);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Key releases made elsewhere never reach us.
            machine().shiftFlags = 0;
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

void SdlBackend::pollInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    readJoystick();
}

void SdlBackend::waitForKey() {
    for (;;) {
        pollInput();
        if (!machine().keys.empty()) return;
        video_->presentIfStale();
        SDL_WaitEventTimeout(nullptr, kKeyWaitSliceMs);
    }
}

uint32_t SdlBackend::tickCount() { return biosTickAt(startOfDayUs_ + nowUs()); }

void SdlBackend::waitUntil(int64_t targetUs) {
    for (;;) {
        pollInput();
        video_->presentIfStale();
        int64_t now = nowUs();
        if (now >= targetUs) return;
        sleepUntilMonotonicUs(startUs_ + std::min(targetUs, now + kLivelinessUs));
    }
}

void SdlBackend::waitTickChanges(uint32_t count) {
    int64_t targetOfDayUs = startOfDayUs_ + nowUs();
    for (uint32_t i = 0; i < count; ++i) targetOfDayUs = nextTickChangeAfter(targetOfDayUs);
    waitUntil(targetOfDayUs - startOfDayUs_);
}

void SdlBackend::pacedStep(uint32_t periodUs) {
    pollInput();
    video_->present();
    PacedStepPlan plan = planPacedStep(previousStepEndUs_, nowUs(), periodUs);
    if (plan.waitUntilUs > nowUs()) sleepUntilMonotonicUs(startUs_ + plan.waitUntilUs);
    previousStepEndUs_ = plan.stepEndUs;
    frameLog_.stepEnded(nowUs());
}

void SdlBackend::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    if (audio_) audio_->queueTone(frequencyHz, durationUnits);
}

}  // namespace

std::unique_ptr<Backend> createSdlBackend(const SdlSettings& settings, std::string& error) {
    auto backend = std::make_unique<SdlBackend>(settings);
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace host
