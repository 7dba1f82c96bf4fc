#include "host/sdl/sdl_audio.h"

namespace host {

namespace {
constexpr int kSampleRate = 48000;
constexpr Uint16 kBufferFrames = 512;  // about 11 ms
constexpr int kFullQueueWaitLimitMs = 2000;
}

std::unique_ptr<SdlAudio> SdlAudio::open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> audio(new SdlAudio);
    audio->synth_ = std::make_unique<ToneSynth>(kSampleRate);
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudio::callback;
    wanted.userdata = audio.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes, so the
    // synth always runs at 48 kHz mono.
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
}

void SdlAudio::callback(void* self, Uint8* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    float* samples = reinterpret_cast<float*>(stream);
    const int count = length / static_cast<int>(sizeof(float));
    audio->synth_->render(samples, count);
    if (audio->gain_ != 1.0f)
        for (int i = 0; i < count; ++i) samples[i] *= audio->gain_;
}

void SdlAudio::setGain(float gain) {
    SDL_LockAudioDevice(device_);
    gain_ = gain;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setPaused(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

void SdlAudio::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    for (int waitedMs = 0;; ++waitedMs) {
        SDL_LockAudioDevice(device_);
        bool queued = synth_->push(frequencyHz, durationUnits);
        SDL_UnlockAudioDevice(device_);
        // A device that has stopped taking samples must not hang the game.
        if (queued || waitedMs >= kFullQueueWaitLimitMs) return;
        SDL_Delay(1);
    }
}

}  // namespace host
