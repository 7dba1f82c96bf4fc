// The tone queue on the sound device: a ToneSynth fed from the game thread
// and rendered in SDL's audio callback.
#pragma once

#include "host/sdl/tone_synth.h"

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace host {

class SdlAudio {
public:
    // Null when there is no sound device; the game then plays silently.
    static std::unique_ptr<SdlAudio> open();
    ~SdlAudio();

    // Waits (briefly) while the queue is full.
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits);

private:
    SdlAudio() = default;
    static void callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneSynth> synth_;
};

}  // namespace host
