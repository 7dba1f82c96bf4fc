// SPDX-License-Identifier: GPL-3.0-or-later
// The back end of a real window: SDL2 video, keyboard, mouse, pads and audio
// under the machine clock of real-time runs. Opening it, and the event loop.
#include "host/sdl/sdl_backend.h"

#include "host/sdl/held_stderr.h"
#include "host/sdl/window_icon.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

// SDL's drivers that show nothing. Where no display answers, SDL falls back
// to one of them by itself, and the game would go on with no window at all.
bool showsNothing(const char* videoDriver) {
    for (const char* name : {"offscreen", "dummy", "evdev"})
        if (videoDriver != nullptr && std::strcmp(videoDriver, name) == 0) return true;
    return false;
}

}  // namespace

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
    // The frame is not known before the window is shown: placeInFrame
    // corrects for it once it is.
    const ScreenArea usable = usableArea(0);
    const WindowSize size = windowSizeWithin(player_.windowSize, usable, WindowFrame{}, displayScale(0));
    givenSize_ = size;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (usable.width > 0) centredWindowPosition(size, usable, WindowFrame{}, x, y);
    video_ = SdlVideo::open(settings_.windowTitle, player_.fullscreen, x, y, size.width, size.height,
                            PictureOptions{player_.scaling, player_.aspect}, why);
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

    baseTitle_ = settings_.windowTitle;
    if (!startWindowSession(settings_, mouse_.position(), error)) return false;
    if (replaying()) replayStateChanged(replayState());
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
        if (replaying()) {
            handleReplayKey(event.key, false);
        } else if (event.key.keysym.scancode == SDL_SCANCODE_LSHIFT ||
                   event.key.keysym.scancode == SDL_SCANCODE_RSHIFT) {
            queueShift(event.key.keysym.scancode, false);
        }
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
    endTitleNotice(monotonicUs());
    keepSettledWindowSize(false);
    placeInFrame();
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

std::unique_ptr<Backend> createWindowBackend(const WindowSettings& settings, std::string& error) {
    auto backend = std::make_unique<SdlBackend>(settings);
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace host
