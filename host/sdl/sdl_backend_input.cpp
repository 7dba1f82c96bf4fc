// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keys and pointer as the game's input: keystrokes for the
// buffer, the SHIFT keys as held state, and the pointer's motion as the
// mouse driver's, captured while the game steers by it.
#include "host/sdl/sdl_backend.h"

namespace host {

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
    if (replaying()) {
        if (!handleWindowKey(key)) handleReplayKey(key, true);
        return;
    }
    if (scancode == SDL_SCANCODE_LSHIFT || scancode == SDL_SCANCODE_RSHIFT) {
        queueShift(scancode, true);
        return;
    }
    if (handleWindowKey(key)) return;
    if (auto stroke = keystrokeForKey(scancode, (key.keysym.mod & KMOD_NUM) != 0)) queueKey(*stroke);
}

void SdlBackend::handleReplayKey(const SDL_KeyboardEvent& key, bool down) {
    switch (key.keysym.scancode) {
    case SDL_SCANCODE_SPACE:
        if (down && key.repeat == 0) toggleReplayPause();
        break;
    case SDL_SCANCODE_TAB:
        fastByTab_ = down;
        setReplayFast(fastByTab_ || fastByRight_);
        break;
    case SDL_SCANCODE_RIGHT:
        fastByRight_ = down;
        setReplayFast(fastByTab_ || fastByRight_);
        break;
    case SDL_SCANCODE_ESCAPE:
        if (down) requestClose();
        break;
    default:
        break;
    }
}

void SdlBackend::pointerMoved(const SDL_MouseMotionEvent& motion) {
    commitPointerMotion();
    // Motion over the window while another has the focus, or while it is
    // minimised, is not the game's; nor is the way back to where it left.
    if (inBackground()) {
        pointerKnown_ = false;
        return;
    }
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
    // SDL takes the first relative motion of a pointer it has not seen in
    // the window for where it came from, and drops it: the pointer is
    // brought in first, and SDL has seen it there before the capture.
    SDL_Window* window = video_->window();
    if (capture && SDL_GetMouseFocus() != window) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        SDL_WarpMouseInWindow(window, width / 2, height / 2);
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
    }
    // Where neither relative motion nor a grab is offered, the pointer
    // stays free and its motion steers all the same.
    if (SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE) != 0 && capture) return;
    pointerCaptured_ = capture;
    // Ending relative motion puts the pointer back where it was hidden.
    commitPointerMotion();
    pointerKnown_ = false;
}

}  // namespace host
