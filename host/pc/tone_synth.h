// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker: a queue of square-wave tones rendered as samples, each at the
// pitch the PC's timer makes of the frequency asked for. Band-limited
// (PolyBLEP edges), with a gentle DC-blocking high-pass as a real speaker
// has, short slopes where sound starts from or falls to silence, and tone
// lengths exact to the sample without drift over any number of tones.
#pragma once

#include <array>
#include <cstdint>

namespace host {

// The pitch the speaker sounds for a tone of frequencyHz: the timer divides
// its input clock by floor(kPitClockHz / frequencyHz), a 16-bit count at
// most 65536; 0 Hz is no sound.
double speakerPitchHz(uint16_t frequencyHz);

class ToneSynth {
public:
    static constexpr int kCapacity = 1024;

    explicit ToneSynth(int sampleRate);

    // Queues a tone of durationUnits / 32 BIOS ticks; false when the queue is full.
    bool push(uint16_t frequencyHz, uint32_t durationUnits);
    // Fills frames mono samples (-1..1) and consumes that much of the queue.
    void render(float* out, int frames);

    bool idle() const { return count_ == 0; }
    // Samples still to play of every queued tone.
    int64_t queuedSamples() const;
    // Samples a tone of durationUnits takes when queued now (the carried
    // fraction of earlier tones included).
    int64_t samplesFor(uint32_t durationUnits) const;

private:
    struct Tone {
        double periodsPerSample;  // 0 for no sound
        int64_t samples;          // still to play
    };

    float nextSample();
    // Nothing queued and every trace of the last tone gone: the samples are
    // all 0 from here until the next push.
    bool silent() const;

    int sampleRate_;
    std::array<Tone, kCapacity> tones_{};
    int head_ = 0;
    int count_ = 0;
    // Fraction of a sample, in units of 1/kTickClockHz, that earlier tones
    // left over; it carries into the next tone's length.
    int64_t carry_ = 0;
    double phase_ = 0.0;   // 0..1 through one period; the first half is high
    double lastDt_ = 0.0;  // phase increment that led to the current sample; 0 after silence
    double gain_ = 0.0;    // slope limited: no step when sound starts or stops
    double lastInput_ = 0.0;
    double lastOutput_ = 0.0;
    double highPass_;
};

}  // namespace host
