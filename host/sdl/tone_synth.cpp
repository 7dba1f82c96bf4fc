#include "host/sdl/tone_synth.h"

#include "host/host.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double kVolume = 0.22;
constexpr double kSlopeSeconds = 0.0005;
constexpr double kHighPassHz = 10.0;

// 18.20648193359375 ticks a second is exactly kTickRateTimes65536 / 65536, so
// one unit of 1/32 tick lasts kUnitSampleFactor / kTickRateTimes65536 seconds
// and its length in samples is sampleRate * kUnitSampleFactor / kTickRateTimes65536.
constexpr int64_t kTickRateTimes65536 = 1193180;
static_assert(kTickRateTimes65536 / 65536.0 == kTicksPerSecond);
constexpr int64_t kUnitSampleFactor = 65536 / kToneUnitsPerTick;

// The correction that rounds off a unit step at phase t (in periods) for a
// phase increment dt: the PolyBLEP residual.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

ToneSynth::ToneSynth(int sampleRate)
    : sampleRate_(sampleRate), highPass_(1.0 - 2.0 * 3.14159265358979 * kHighPassHz / sampleRate) {}

int64_t ToneSynth::samplesFor(uint32_t durationUnits) const {
    return (int64_t{durationUnits} * sampleRate_ * kUnitSampleFactor + carry_) / kTickRateTimes65536;
}

bool ToneSynth::push(uint16_t frequencyHz, uint32_t durationUnits) {
    if (count_ == kCapacity) return false;
    int64_t exact = int64_t{durationUnits} * sampleRate_ * kUnitSampleFactor + carry_;
    tones_[(head_ + count_) % kCapacity] = Tone{frequencyHz, exact / kTickRateTimes65536};
    carry_ = exact % kTickRateTimes65536;
    ++count_;
    return true;
}

int64_t ToneSynth::queuedSamples() const {
    int64_t total = 0;
    for (int i = 0; i < count_; ++i) total += tones_[(head_ + i) % kCapacity].samples;
    return total;
}

float ToneSynth::nextSample() {
    // Tones of no length (a tiny unit at a low sample rate) are skipped.
    while (count_ > 0 && tones_[head_].samples == 0) {
        head_ = (head_ + 1) % kCapacity;
        --count_;
    }
    double input = 0.0;
    if (count_ > 0) {
        Tone& tone = tones_[head_];
        const double slope = 1.0 / (kSlopeSeconds * sampleRate_);
        // Falls to silence over the last samples unless another tone follows.
        double target = count_ > 1 ? 1.0 : std::min(1.0, tone.samples * slope);
        gain_ = std::min(target, gain_ + slope);
        const double dt = static_cast<double>(tone.frequencyHz) / sampleRate_;
        if (dt < 0.5) {
            double square = phase_ < 0.5 ? 1.0 : -1.0;
            square += polyBlep(phase_, dt);
            square -= polyBlep(std::fmod(phase_ + 0.5, 1.0), dt);
            input = square * gain_ * kVolume;
        }
        phase_ += dt;
        phase_ -= std::floor(phase_);
        if (--tone.samples == 0) {
            head_ = (head_ + 1) % kCapacity;
            --count_;
        }
    } else {
        gain_ = 0.0;
        phase_ = 0.0;
    }
    double output = input - lastInput_ + highPass_ * lastOutput_;
    lastInput_ = input;
    lastOutput_ = std::abs(output) < 1e-12 ? 0.0 : output;
    return static_cast<float>(lastOutput_);
}

void ToneSynth::render(float* out, int frames) {
    for (int i = 0; i < frames; ++i) out[i] = nextSample();
}

}  // namespace host
