// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/pc/tone_synth.h"
#include "support/tick_rule.h"
#include "window/tone_analysis.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;

// Exact length of a number of units in samples, rounded down.
// One unit is 1/32 of a tick of 1/18.20648193359375 s = 65536/1193180 s.
int64_t exactSamples(int64_t units) { return units * kRate * 2048 / test::kTickRuleClockHz; }

std::vector<float> renderAll(host::ToneSynth& synth, int64_t frames) {
    std::vector<float> out(static_cast<size_t>(frames));
    // In chunks as the audio callback asks, so tone edges fall inside buffers.
    for (int64_t at = 0; at < frames; at += 511)
        synth.render(out.data() + at, static_cast<int>(std::min<int64_t>(511, frames - at)));
    return out;
}

TEST(SdlToneSynth, ToneLengthsAreExactAndDoNotDrift) {
    host::ToneSynth synth(kRate);
    // One unit is 82.39... samples: the fractions must add up over any
    // number of tones, played back to back or after a pause.
    struct Case {
        uint32_t units;
        int count;
    };
    const Case cases[] = {{1, 1}, {1, 999}, {3, 500}, {10, 77}, {6, 1}, {320, 3}};
    int64_t totalUnits = 0;
    int64_t played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " tones of " << c.units << " units");
        for (int i = 0; i < c.count; ++i) ASSERT_TRUE(synth.push(440, c.units));
        totalUnits += int64_t{c.units} * c.count;
        EXPECT_EQ(played + synth.queuedSamples(), exactSamples(totalUnits));
        int64_t length = synth.queuedSamples();
        renderAll(synth, length);
        played += length;
        EXPECT_TRUE(synth.idle());
    }
    EXPECT_EQ(synth.samplesFor(7), exactSamples(totalUnits + 7) - exactSamples(totalUnits));
}

TEST(SdlToneSynth, ARenderConsumesExactlyItsFrames) {
    host::ToneSynth synth(kRate);
    synth.push(1000, 320);  // ten ticks
    int64_t queued = synth.queuedSamples();
    EXPECT_EQ(queued, exactSamples(320));
    std::vector<float> out(1000);
    synth.render(out.data(), 1000);
    EXPECT_EQ(synth.queuedSamples(), queued - 1000);
}

TEST(SdlToneSynth, SilenceWhenNothingIsQueued) {
    host::ToneSynth synth(kRate);
    auto out = renderAll(synth, 4800);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    // After a tone the output settles back to silence.
    synth.push(500, 32);
    renderAll(synth, synth.queuedSamples());
    out = renderAll(synth, kRate);
    EXPECT_LT(std::abs(out.back()), 1e-4f);
}

// Once the last tone has died away the output is exactly 0, and a tone
// after that sounds sample for sample as the same tone from a new synth:
// nothing of the earlier sound is left over.
TEST(SdlToneSynth, SilenceIsExactAndLeavesNothingBehind) {
    host::ToneSynth used(kRate);
    used.push(3000, 10);
    used.push(37, 6);
    renderAll(used, used.queuedSamples());
    // The speaker's high-pass takes a while to settle; then all is 0.
    auto tail = renderAll(used, 2 * kRate);
    for (size_t i = tail.size() - 4800; i < tail.size(); ++i) ASSERT_EQ(tail[i], 0.0f) << "sample " << i;

    host::ToneSynth fresh(kRate);
    for (host::ToneSynth* synth : {&used, &fresh}) synth->push(440, 32);
    const auto again = renderAll(used, 6000);
    const auto first = renderAll(fresh, 6000);
    ASSERT_EQ(again, first);
}

// The speaker sounds what the PC's timer makes of the frequency asked:
// 1193182 Hz divided by floor(1193182 / f), a little higher than f, most for
// the highest tones. Measured from the edges of a second of tone, the pitch
// is right to within 0.05 %, where the frequency asked is 0.18 % off at 3000 Hz.
TEST(SdlToneSynth, PitchIsThePcTimersDivisionOfItsClock) {
    struct Case {
        uint16_t askedHz;
        double pitchHz;
    };
    for (const Case c : {Case{37, 37.0002}, Case{440, 440.126}, Case{1000, 1000.153}, Case{3000, 3005.496},
                         Case{7001, 7018.718}}) {
        SCOPED_TRACE(c.askedHz);
        EXPECT_NEAR(host::speakerPitchHz(c.askedHz), c.pitchHz, 0.001);
        host::ToneSynth synth(kRate);
        // 18.2 ticks of tone is a second of sound (and a little more).
        synth.push(c.askedHz, 20 * 32);
        const std::vector<double> x = tone_analysis::undoHighPass(renderAll(synth, synth.queuedSamples() + kRate));
        const std::vector<tone_analysis::Burst> bursts = tone_analysis::findBursts(x);
        ASSERT_EQ(bursts.size(), 1u);
        const auto report = tone_analysis::checkBurst(x, bursts[0], {{{c.askedHz, 20 * 32}}, false});
        EXPECT_TRUE(report.ok()) << tone_analysis::describe(report);
        ASSERT_EQ(report.segments.size(), 1u);
        EXPECT_NEAR(report.segments[0].measuredHz / c.pitchHz, 1.0, 0.0005) << report.segments[0].measuredHz << " Hz";
    }
    // The timer counts at most 65536 input cycles a period; 0 Hz is no sound.
    EXPECT_DOUBLE_EQ(host::speakerPitchHz(18), 1193182.0 / 65536.0);
    EXPECT_EQ(host::speakerPitchHz(0), 0.0);
}

TEST(SdlToneSynth, ModerateVolumeAndNoClicks) {
    host::ToneSynth synth(kRate);
    // Starts from silence, changes frequency twice, falls back to silence.
    synth.push(440, 16);
    synth.push(2000, 16);
    synth.push(37, 16);
    auto out = renderAll(synth, synth.queuedSamples() + 2000);
    float peak = 0.0f;
    for (float sample : out) peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);
    // Sound rises from silence and falls back to it without a step.
    const size_t end = static_cast<size_t>(exactSamples(48));
    for (size_t i = 0; i < 4; ++i) EXPECT_LT(std::abs(out[i]), 0.05f) << i;
    for (size_t i = end - 2; i < out.size(); ++i) ASSERT_LT(std::abs(out[i] - out[i - 1]), 0.02f) << i;
}

TEST(SdlToneSynth, FrequenciesAboveHalfTheRateAreSilentButKeepTheirTime) {
    host::ToneSynth synth(kRate);
    synth.push(30000, 32);
    int64_t length = synth.queuedSamples();
    auto out = renderAll(synth, length);
    for (float sample : out) ASSERT_EQ(sample, 0.0f);
    EXPECT_TRUE(synth.idle());
}

TEST(SdlToneSynth, FullQueueRefusesFurtherTones) {
    host::ToneSynth synth(kRate);
    for (int i = 0; i < host::ToneSynth::kCapacity; ++i) ASSERT_TRUE(synth.push(440, 1));
    EXPECT_FALSE(synth.push(440, 1));
    std::vector<float> out(200);
    synth.render(out.data(), 200);
    EXPECT_TRUE(synth.push(440, 1));
}

}  // namespace
