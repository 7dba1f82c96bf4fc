// The tone queue on the sound device: a ToneSynth fed from the game thread
// and rendered in SDL's audio callback.
#pragma once

#include "host/tone_synth.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class SdlAudio {
public:
    // Null, with SDL's reason in why, when there is no sound device; the
    // game then plays silently.
    static std::unique_ptr<SdlAudio> open(std::string& why);
    ~SdlAudio();

    // Waits (briefly) while the queue is full.
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits);
    // What is played is multiplied by gain (0..1); the tones keep their time.
    void setGain(float gain);
    // A paused device plays nothing and the tone queue stands where it is.
    void setPaused(bool paused);

private:
    SdlAudio() = default;
    static void callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneSynth> synth_;
    float gain_ = 1.0f;  // read in the callback, under the device's lock
};

}  // namespace host
