// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/sdl_audio.h"

#include "host/files/output_file.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {
constexpr int kFullQueueWaitLimitMs = 2000;
// Tones from silence measured at most: a minute of one every few frames.
constexpr size_t kMostLatencies = 1 << 16;

int64_t nowUs() {
    return static_cast<int64_t>(SDL_GetPerformanceCounter() * 1000000.0 / SDL_GetPerformanceFrequency());
}
}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::open(const std::string& logPath, std::string& why) {
    // SDL runs the callback at the highest priority the system grants a
    // thread of the ordinary scheduler, which keeps it on time under full
    // load. Not asked for a real-time thread
    // (SDL_THREAD_FORCE_REALTIME_TIME_CRITICAL): where the system refuses
    // one, SDL 2.26 then leaves the thread at normal priority.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio);
    audio->synth_ = std::make_unique<ToneSynth>(kSampleRate);
    audio->logPath_ = logPath;
    audio->periodUs_ = 1e6 * kCallbackFrames / kSampleRate;
    if (!logPath.empty()) audio->latenciesUs_.reserve(kMostLatencies);
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kCallbackFrames;
    wanted.callback = &SdlAudio::callback;
    wanted.userdata = audio.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // synth always runs at 48 kHz mono, 256 frames a callback.
    audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (audio->device_ == 0) {
        why = SDL_GetError();
        return nullptr;
    }
    SDL_PauseAudioDevice(audio->device_, 0);
    return audio;
}

SdlAudio::~SdlAudio() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (!logPath_.empty()) writeLog();
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    const bool measured = !audio->logPath_.empty();
    const int64_t now = measured ? nowUs() : 0;
    if (measured) {
        if (audio->previousCallbackUs_ >= 0) {
            const int64_t interval = now - audio->previousCallbackUs_;
            audio->longestIntervalUs_ = std::max(audio->longestIntervalUs_, interval);
            if (static_cast<double>(interval) > 2 * audio->periodUs_) ++audio->lateCallbacks_;
        }
        audio->previousCallbackUs_ = now;
        ++audio->callbacks_;
    }
    // What the synth has room for; the rest waits for the next callback.
    ToneSynth& synth = *audio->synth_;
    while (const ToneRequest* request = audio->requests_.front()) {
        // From silence, the tone's first sample is this buffer's first.
        const bool fromSilence = synth.idle();
        if (!synth.push(request->frequencyHz, request->durationUnits)) break;
        if (measured && fromSilence && audio->latenciesUs_.size() < kMostLatencies)
            audio->latenciesUs_.push_back(now - request->requestedUs);
        audio->requests_.pop();
    }
    float* samples = reinterpret_cast<float*>(stream);
    const int count = length / static_cast<int>(sizeof(float));
    synth.render(samples, count);
    const float gain = audio->gain_.load(std::memory_order_relaxed);
    if (gain != 1.0f)
        for (int i = 0; i < count; ++i) samples[i] *= gain;
}

void SdlAudio::setGain(float gain) { gain_.store(gain, std::memory_order_relaxed); }

void SdlAudio::setPaused(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void SdlAudio::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    const ToneRequest request{frequencyHz, durationUnits, logPath_.empty() ? 0 : nowUs()};
    for (int waitedMs = 0; !requests_.push(request); ++waitedMs) {
        // A device that has stopped taking samples must not hang the game.
        if (waitedMs >= kFullQueueWaitLimitMs) return;
        SDL_Delay(1);
    }
}

void SdlAudio::writeLog() const {
    std::vector<int64_t> sorted = latenciesUs_;
    std::sort(sorted.begin(), sorted.end());
    auto ms = [](int64_t us) { return static_cast<double>(us) / 1000.0; };
    char text[512];
    int length = std::snprintf(text, sizeof text,
                               "callback_period_ms %.3f\ncallbacks %lld\nlate_callbacks %lld\nlongest_interval_ms %.3f\n"
                               "tones_from_silence %zu\n",
                               periodUs_ / 1000.0, static_cast<long long>(callbacks_),
                               static_cast<long long>(lateCallbacks_), ms(longestIntervalUs_), sorted.size());
    std::string log(text, static_cast<size_t>(std::max(length, 0)));
    if (!sorted.empty()) {
        length = std::snprintf(text, sizeof text, "tone_latency_median_ms %.3f\ntone_latency_max_ms %.3f\n",
                               ms(sorted[sorted.size() / 2]), ms(sorted.back()));
        log.append(text, static_cast<size_t>(std::max(length, 0)));
    }
    std::string error;
    writeOutputFile(logPath_, log, error);
}

}  // namespace host
