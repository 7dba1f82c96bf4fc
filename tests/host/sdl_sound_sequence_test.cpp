// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's samples for real tone sequences: the tones a headless run
// of korvalinx requests (level display, hits, the end-of-run crackle) fed
// to the synthesizer at their request times, and the samples checked
// against square waves of those tones: frequency within 1 %, every length
// within one sample of its 1/32-tick multiple, no gap and no click.
#include <gtest/gtest.h>

#include "host/sdl/sdl_audio.h"
#include "host/pc/tone_synth.h"
#include "support/game_runner.h"
#include "window/tone_analysis.h"

#include <cmath>
#include <vector>

namespace {

namespace ta = tone_analysis;

constexpr int kRate = 48000;
constexpr int kCallbackFrames = host::SdlAudio::kCallbackFrames;

// Renders the requests as the audio callback would, each tone pushed at
// its request time, then a second of silence.
std::vector<float> play(const std::vector<ta::RequestedTone>& requests) {
    host::ToneSynth synth(kRate);
    std::vector<float> out;
    auto renderTo = [&](int64_t sample) {
        while (static_cast<int64_t>(out.size()) < sample) {
            const auto frames = static_cast<int>(std::min<int64_t>(kCallbackFrames, sample - static_cast<int64_t>(out.size())));
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(frames));
            synth.render(out.data() + at, frames);
        }
    };
    for (const ta::RequestedTone& request : requests) {
        renderTo(request.timeMs * kRate / 1000);
        EXPECT_TRUE(synth.push(static_cast<uint16_t>(request.tone.frequencyHz), static_cast<uint32_t>(request.tone.units)));
    }
    renderTo(static_cast<int64_t>(out.size()) + synth.queuedSamples() + kRate);
    return out;
}

// Every burst of the recording matches its expected tones; the figures go
// to the test's output.
void expectSoundMatches(const std::vector<float>& samples, const std::vector<ta::ExpectedBurst>& expected) {
    const std::vector<double> x = ta::undoHighPass(samples);
    const std::vector<ta::Burst> bursts = ta::findBursts(x);
    ASSERT_EQ(bursts.size(), expected.size());
    for (size_t i = 0; i < bursts.size(); ++i) {
        const ta::BurstReport report = ta::checkBurst(x, bursts[i], expected[i]);
        EXPECT_TRUE(report.ok()) << ta::describe(report);
        if (i < 3) std::cout << ta::describe(report);
    }
}

std::vector<ta::RequestedTone> headlessRunTones() {
    test::ScratchDir dir;
    // A run: the square falls onto the resting ball and takes its energy;
    // Esc leaves name entry and then the menu.
    const std::string script =
        "tones tones.txt\n"
        "at 0.5 key Enter\n"
        "at 6 key Esc\n"
        "at 7 key Esc\n"
        "at 8 shot end.png\n";
    const test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), script);
    EXPECT_EQ(result.exitStatus, 0) << result.errorOutput;
    std::vector<ta::RequestedTone> requests;
    for (const test::ToneEntry& entry : test::readToneLog(dir / "tones.txt"))
        requests.push_back({entry.timeMs, {entry.frequencyHz, entry.units}});
    return requests;
}

TEST(SdlSoundSequence, ARunSoundsItsToneLog) {
    const std::vector<ta::RequestedTone> requests = headlessRunTones();
    ASSERT_GE(requests.size(), 12u);
    // The level display's pair, then the hits.
    EXPECT_EQ(requests[0].tone.frequencyHz, 37);
    EXPECT_EQ(requests[0].tone.units, 6);
    EXPECT_EQ(requests[1].tone.frequencyHz, 3000);
    EXPECT_EQ(requests[1].tone.units, 6);
    EXPECT_EQ(requests[2].tone.frequencyHz, 3000);
    EXPECT_EQ(requests[2].tone.units, 10);
    const std::vector<ta::ExpectedBurst> expected = ta::groupIntoBursts(requests);
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(expected[0].tones.size(), 2u);
    // The hits and the first crackle tones play back to back.
    EXPECT_GT(expected[1].tones.size(), 10u);
    expectSoundMatches(play(requests), expected);
}

// Sequences from silence whose every length, frequency and joint is checked;
// a 37 Hz tone needs a few periods before its frequency can be measured.
TEST(SdlSoundSequence, BackToBackTonesFromSilence) {
    const std::vector<std::vector<ta::Tone>> cases = {
        {{37, 6}, {3000, 6}},
        {{37, 64}, {3000, 10}, {37, 64}},
        {{3000, 10}, {3000, 10}, {3000, 10}, {271, 1}, {2812, 1}, {37, 1}, {3817, 1}},
        {{1000, 1}, {1001, 1}, {999, 3}, {440, 33}},
        // Falling pitch: an edge just before the change must stay band-limited.
        {{881, 1}, {368, 1}, {3817, 1}, {37, 1}, {2000, 1}, {1000, 1}, {3000, 1}, {500, 1}, {1500, 1}, {38, 1}},
    };
    for (const auto& tones : cases) {
        std::vector<ta::RequestedTone> requests;
        for (const ta::Tone& tone : tones) requests.push_back({100, tone});
        SCOPED_TRACE(testing::Message() << tones.size() << " tones starting with " << tones[0].frequencyHz << " Hz");
        expectSoundMatches(play(requests), {{tones, false}});
    }
}

// The analysis itself finds the faults it is meant to find.
TEST(SdlSoundSequence, AnalysisCatchesGapsClicksDriftAndWrongLengths) {
    const std::vector<ta::Tone> tones = {{37, 6}, {3000, 6}, {3000, 10}, {3000, 10}};
    const std::vector<ta::RequestedTone> requests = {{100, tones[0]}, {100, tones[1]}, {100, tones[2]}, {100, tones[3]}};
    const std::vector<float> good = play(requests);
    const auto onset = static_cast<size_t>(100 * kRate / 1000);
    const auto join = onset + static_cast<size_t>(std::floor(12 * ta::kSamplesPerUnit));

    auto faultsOf = [&](const std::vector<float>& samples) {
        const std::vector<double> x = ta::undoHighPass(samples);
        const std::vector<ta::Burst> bursts = ta::findBursts(x);
        if (bursts.size() != 1) return std::string("bursts: ") + std::to_string(bursts.size());
        const ta::BurstReport report = ta::checkBurst(x, bursts[0], {tones, false});
        return report.ok() ? std::string() : ta::describe(report);
    };
    ASSERT_EQ(faultsOf(good), "");

    struct Fault {
        const char* name;
        std::vector<float> samples;
    };
    std::vector<Fault> faults;
    {  // Sound drops for a few samples where the hits begin.
        std::vector<float> s = good;
        for (size_t i = join + 30; i < join + 34; ++i) s[i] *= 0.3f;
        faults.push_back({"gap", s});
    }
    {  // One edge of the hits is a hard step.
        std::vector<float> s = good;
        size_t n = join + 40;
        while (!(good[n - 1] > 0.05f && good[n] < 0.05f)) ++n;
        s[n - 1] = good[n - 3];
        s[n] = good[n + 2];
        faults.push_back({"click", s});
    }
    {  // 1.5 % off in frequency.
        faults.push_back({"frequency", play({{100, {37, 6}}, {100, {3045, 26}}})});
    }
    {  // The low tone three samples too long.
        std::vector<float> s = good;
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(onset + 200), 3, s[onset + 200]);
        faults.push_back({"length", s});
    }
    {  // Each hit one sample short: lengths that drift.
        std::vector<float> s = good;
        for (int hit = 2; hit >= 1; --hit) {
            size_t n = join + static_cast<size_t>((hit - 0.5) * 10 * ta::kSamplesPerUnit);
            while (!(good[n - 2] > 0.1f && good[n - 1] > 0.1f && good[n] > 0.1f && good[n + 1] > 0.1f)) ++n;
            s.erase(s.begin() + static_cast<std::ptrdiff_t>(n));
        }
        faults.push_back({"drift", s});
    }
    for (const Fault& fault : faults) EXPECT_NE(faultsOf(fault.samples), "") << fault.name;
}

}  // namespace
