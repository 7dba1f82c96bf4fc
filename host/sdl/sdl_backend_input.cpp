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

}  // namespace host
