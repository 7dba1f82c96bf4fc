// SPDX-License-Identifier: GPL-3.0-or-later
// The tone queue on the sound device: requests from the game thread, taken
// by SDL's audio callback into a ToneSynth and rendered there, 256 frames
// at a time (5.3 ms), so that a tone asked for sounds within one callback.
#pragma once

#include "host/sdl/tone_requests.h"
#include "host/pc/tone_synth.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

class SdlAudio {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kCallbackFrames = 256;

    // Null, with SDL's reason in why, when there is no sound device; the
    // game then plays silently. With a log path, the timing of the
    // callbacks and of the tones is measured and written there when the
    // device closes (see writeLog).
    static std::unique_ptr<SdlAudio> open(const std::string& logPath, std::string& why);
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
    // One "name value" line per figure: the callbacks, the late ones (begun
    // more than two periods after the one before: the buffer queued besides
    // the one playing has run out), the longest interval, and for the tones
    // asked for while nothing sounded the time from the request to the start
    // of the callback that renders their first sample.
    void writeLog() const;

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<ToneSynth> synth_;

    ToneRequests requests_;
    std::atomic<float> gain_{1.0f};  // set by the game, read in the callback
    // Measured only with a log, by the callback; the times in microseconds
    // of the performance counter.
    std::string logPath_;
    double periodUs_ = 0;
    int64_t callbacks_ = 0;
    int64_t lateCallbacks_ = 0;
    int64_t previousCallbackUs_ = -1;
    int64_t longestIntervalUs_ = 0;
    std::vector<int64_t> latenciesUs_;
};

}  // namespace host
