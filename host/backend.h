// SPDX-License-Identifier: GPL-3.0-or-later
// What a back end provides beneath host.h: time, waiting, input delivery,
// showing the picture and making sound. The machine state itself (video
// memory, palette, keyboard buffer, device readings) lives in machine.h and is
// shared by all back ends.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace host {

class Backend {
public:
    virtual ~Backend() = default;

    // Delivers the input that has arrived by now into the machine state.
    virtual void pollInput() = 0;
    // Sleeps until a keystroke is in the keyboard buffer.
    virtual void waitForKey() = 0;

    virtual uint32_t tickCount() = 0;
    virtual void waitTickChanges(uint32_t count) = 0;
    virtual void pacedStep(uint32_t periodUs) = 0;

    virtual void queueTone(uint16_t frequencyHz, uint32_t durationUnits) = 0;

    // The game has read the mouse driver's position; the held state of the
    // SHIFT keys or the stick.
    virtual void mouseRead() {}
    virtual void steeringRead() {}

    // The game has ended (by endProgram, or the window or script closing).
    virtual void programEnded() {}

    // Then: writes out and closes the logs the back end keeps. False when one
    // of them could not be written in full; error then holds what is still to
    // be told (empty when the back end has told it already).
    virtual bool closeLogs(std::string& error) {
        (void)error;
        return true;
    }
};

// The back end in use; set by runProgram for the length of a program run.
Backend& backend();
void installBackend(Backend* backend);

// Thrown by endProgram and caught by runProgram, so that every screen and
// loop is left at once and the back end can close down in order.
struct ProgramEnd {
    explicit ProgramEnd(int status, std::string why = {}) : exitStatus(status), message(std::move(why)) {}
    int exitStatus;
    std::string message;  // why it ended, for standard error after the program's name; may be empty
};

}  // namespace host
