// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/tone_synth.h"

#include "host/host.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr double kVolume = 0.22;
constexpr double kSlopeSeconds = 0.0005;
constexpr double kHighPassHz = 10.0;

// A tick is kClockCyclesPerTick cycles of kTickClockHz, so one unit of 1/32
// tick lasts kUnitSampleFactor / kTickClockHz seconds and its length in
// samples is sampleRate * kUnitSampleFactor / kTickClockHz.
constexpr int64_t kUnitSampleFactor = kClockCyclesPerTick / kToneUnitsPerTick;
constexpr int64_t kLongestTimerCount = 65536;

// The correction that rounds off a unit step at phase t (in periods): the
// PolyBLEP residual. The sample after the step is corrected by the phase
// increment that led to it (dtIn), the sample before by the one that leads
// away (dtOut); at a change of tone these differ, and using the new tone's
// increment for both would leave a hard step.
double polyBlep(double t, double dtIn, double dtOut) {
    if (t < dtIn) {
        t /= dtIn;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dtOut) {
        t = (t - 1.0) / dtOut;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

double speakerPitchHz(uint16_t frequencyHz) {
    if (frequencyHz == 0) return 0.0;
    const int64_t count = std::min(kLongestTimerCount, kPitClockHz / frequencyHz);
    return static_cast<double>(kPitClockHz) / static_cast<double>(count);
}

ToneSynth::ToneSynth(int sampleRate)
    : sampleRate_(sampleRate), highPass_(1.0 - 2.0 * 3.14159265358979 * kHighPassHz / sampleRate) {}

int64_t ToneSynth::samplesFor(uint32_t durationUnits) const {
    return (int64_t{durationUnits} * sampleRate_ * kUnitSampleFactor + carry_) / kTickClockHz;
}

bool ToneSynth::push(uint16_t frequencyHz, uint32_t durationUnits) {
    if (count_ == kCapacity) return false;
    int64_t exact = int64_t{durationUnits} * sampleRate_ * kUnitSampleFactor + carry_;
    tones_[(head_ + count_) % kCapacity] = Tone{speakerPitchHz(frequencyHz) / sampleRate_, exact / kTickClockHz};
    carry_ = exact % kTickClockHz;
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
        const double dt = tone.periodsPerSample;
        if (dt < 0.5) {
            // Sound that starts from silence starts on a rising edge.
            const double dtIn = lastDt_ > 0.0 && lastDt_ < 0.5 ? lastDt_ : dt;
            double square = phase_ < 0.5 ? 1.0 : -1.0;
            square += polyBlep(phase_, dtIn, dt);
            square -= polyBlep(std::fmod(phase_ + 0.5, 1.0), dtIn, dt);
            input = square * gain_ * kVolume;
        }
        phase_ += dt;
        lastDt_ = dt;
        phase_ -= std::floor(phase_);
        if (--tone.samples == 0) {
            head_ = (head_ + 1) % kCapacity;
            --count_;
        }
    } else {
        gain_ = 0.0;
        phase_ = 0.0;
        lastDt_ = 0.0;
    }
    double output = input - lastInput_ + highPass_ * lastOutput_;
    lastInput_ = input;
    lastOutput_ = std::abs(output) < 1e-12 ? 0.0 : output;
    return static_cast<float>(lastOutput_);
}

bool ToneSynth::silent() const {
    return count_ == 0 && gain_ == 0.0 && phase_ == 0.0 && lastDt_ == 0.0 && lastInput_ == 0.0 &&
           lastOutput_ == 0.0;
}

void ToneSynth::render(float* out, int frames) {
    int i = 0;
    for (; i < frames && !silent(); ++i) out[i] = nextSample();
    // Silence goes on as zeros until a tone is queued: nothing to compute.
    std::fill(out + i, out + frames, 0.0f);
}

}  // namespace host
