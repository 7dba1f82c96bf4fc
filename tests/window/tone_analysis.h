// SPDX-License-Identifier: GPL-3.0-or-later
// Analysis of recorded speaker sound (mono float samples at 48 kHz) against
// the tones that were requested: the sound is cut into bursts (stretches of
// sound between silences), and each burst is checked against a square wave
// that runs through the requested frequencies, one after another, with
// continuous phase and tone boundaries at the exact 1/32-tick multiples
// rounded to whole samples. Each tone sounds at the pitch the PC's timer
// makes of its frequency: 1193182 / floor(1193182 / f) Hz.
//
// The speaker's DC-blocking high-pass is undone first (its pole is measured
// from the recording: wherever the input holds still the output decays by
// that factor per sample), so levels and silences are those of the square
// wave itself.
#pragma once

#include "support/tick_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace tone_analysis {

inline constexpr double kSampleRate = 48000.0;
// One unit of 1/32 tick: 65536 / 1193180 / 32 s.
inline constexpr double kSamplesPerUnit = kSampleRate * 2048.0 / static_cast<double>(test::kTickRuleClockHz);
inline constexpr int64_t kPitClockHz = 1193182;
inline double pcPitchHz(int frequencyHz) {
    return static_cast<double>(kPitClockHz) / static_cast<double>(kPitClockHz / frequencyHz);
}
// Below this a recovered sample counts as silence; a tone's quietest
// sample (the first step of its onset slope) is several times louder.
inline constexpr double kSilence = 2e-3;
// Onset and release slopes may take up to this many samples (1 ms).
inline constexpr int kMaxSlopeSamples = 48;
// A band-limited (PolyBLEP) edge between levels -A and +A moves at most
// 1.5 A from one sample to the next; a hard step moves 2 A.
inline constexpr double kMaxEdgeStep = 1.5;

struct Tone {
    int frequencyHz;
    int units;
};

// A request from a tone log: when, in whole milliseconds.
struct RequestedTone {
    int64_t timeMs;
    Tone tone;
};

// Tones that are meant to sound back to back, from silence to silence.
// An open burst may go on with sound that was not predicted.
struct ExpectedBurst {
    std::vector<Tone> tones;
    bool open = false;
};

// Groups requests into bursts: a request made after everything queued
// before it has played starts a new burst.
inline std::vector<ExpectedBurst> groupIntoBursts(const std::vector<RequestedTone>& requests) {
    std::vector<ExpectedBurst> bursts;
    double queueEndMs = -1.0;
    for (const RequestedTone& request : requests) {
        const double lengthMs = request.tone.units * kSamplesPerUnit / kSampleRate * 1000.0;
        if (bursts.empty() || static_cast<double>(request.timeMs) > queueEndMs) {
            bursts.push_back({});
            queueEndMs = static_cast<double>(request.timeMs);
        }
        bursts.back().tones.push_back(request.tone);
        queueEndMs += lengthMs;
    }
    return bursts;
}

struct Burst {
    int64_t first;  // first sample above silence
    int64_t end;    // one past the last sample above silence
};

// The DC-blocking high-pass y[n] = x[n] - x[n-1] + a y[n-1], undone. The
// pole a is the median ratio of successive samples where the output decays
// smoothly (a square wave's plateaus and the tails after sound).
inline std::vector<double> undoHighPass(const std::vector<float>& y, double* poleOut = nullptr) {
    std::vector<double> ratios;
    for (size_t n = 1; n < y.size(); ++n) {
        const double previous = y[n - 1];
        if (std::abs(previous) < 1e-3) continue;
        const double ratio = y[n] / previous;
        if (ratio > 0.99 && ratio <= 1.0) ratios.push_back(ratio);
    }
    double pole = 1.0;
    if (!ratios.empty()) {
        std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
        pole = ratios[ratios.size() / 2];
    }
    if (poleOut) *poleOut = pole;
    std::vector<double> x(y.size());
    double lastX = 0.0;
    double lastY = 0.0;
    for (size_t n = 0; n < y.size(); ++n) {
        lastX = lastX + y[n] - pole * lastY;
        lastY = y[n];
        x[n] = lastX;
    }
    return x;
}

// Stretches of sound: a run of two or more silent samples separates them
// (a band-limited edge crossing zero is silent for at most one sample).
inline std::vector<Burst> findBursts(const std::vector<double>& x) {
    std::vector<Burst> bursts;
    int64_t n = 0;
    const auto size = static_cast<int64_t>(x.size());
    while (n < size) {
        while (n < size && std::abs(x[n]) < kSilence) ++n;
        if (n == size) break;
        Burst burst{n, n + 1};
        for (; n < size; ++n) {
            if (std::abs(x[n]) >= kSilence) {
                burst.end = n + 1;
            } else if (n + 1 < size && std::abs(x[n + 1]) < kSilence) {
                break;
            }
        }
        bursts.push_back(burst);
    }
    return bursts;
}

struct SegmentReport {
    Tone tone;
    int64_t startSample;   // in the recording
    int64_t lengthSamples;
    double exactLength;    // units * samples per unit
    int edges;             // sign changes inside the segment
    double measuredHz;     // from the edge positions; NaN with fewer than 3 edges
};

struct BurstReport {
    std::vector<std::string> faults;
    int64_t startSample = 0;
    double startPhase = 0.0;       // of the fitted square wave, in periods
    double lengthError = 0.0;      // measured length - exact length, samples
    double amplitude = 0.0;        // plateau level of the square wave
    double maxStep = 0.0;          // largest sample-to-sample move / amplitude
    double minLevel = 0.0;         // quietest plateau sample / amplitude
    int mismatches = 0;            // samples off the fitted square wave
    bool open = false;             // goes on with sound not predicted
    std::vector<SegmentReport> segments;
    bool ok() const { return faults.empty(); }
};

namespace detail {

// Where a rising or falling edge lies, in samples, by linear interpolation.
inline double crossing(const std::vector<double>& x, int64_t n) {
    return static_cast<double>(n - 1) + x[n - 1] / (x[n - 1] - x[n]);
}

inline bool signChange(const std::vector<double>& x, int64_t n) { return (x[n - 1] < 0.0) != (x[n] < 0.0); }

struct Fit {
    int64_t start = 0;
    std::vector<int64_t> boundaries;  // tone starts relative to start, then the end
    double phase = 0.0;
    int mismatches = std::numeric_limits<int>::max();
};

// Counts samples of [start, start + boundaries.back()) that do not sit on
// the side of the square wave the model puts them: above silence, with the
// right sign. Samples within one sample of a model edge may be anything
// between the two levels. Stops counting beyond `limit`.
inline int countMismatches(const std::vector<double>& x, const std::vector<Tone>& tones, int64_t start,
                           const std::vector<int64_t>& boundaries, double phase0, int limit) {
    int mismatches = 0;
    double phase = phase0;
    for (size_t k = 0; k < tones.size(); ++k) {
        const double dt = pcPitchHz(tones[k].frequencyHz) / kSampleRate;
        const double previousDt = k > 0 ? pcPitchHz(tones[k - 1].frequencyHz) / kSampleRate : dt;
        for (int64_t i = boundaries[k]; i < boundaries[k + 1]; ++i) {
            const int64_t n = start + i;
            const double margin = i == boundaries[k] ? std::max(dt, previousDt) : dt;
            const double p = phase - std::floor(phase);
            const double toEdge = std::min({p, std::abs(p - 0.5), 1.0 - p});
            if (toEdge > margin * 1.0001 && n >= 0 && n < static_cast<int64_t>(x.size())) {
                const bool high = p < 0.5;
                if (std::abs(x[n]) < kSilence || (x[n] > 0.0) != high) {
                    if (++mismatches > limit) return mismatches;
                }
            }
            phase += dt;
        }
    }
    return mismatches;
}

// Tone boundaries at the exact multiples plus a carried fraction c, rounded
// down: floor(cumulative exact length + c). Each c between two of the
// points where one of them steps gives one candidate set.
inline std::vector<std::vector<int64_t>> boundaryCandidates(const std::vector<Tone>& tones) {
    std::vector<double> exact{0.0};
    int64_t units = 0;
    for (const Tone& tone : tones) {
        units += tone.units;
        exact.push_back(static_cast<double>(units) * kSamplesPerUnit);
    }
    std::vector<double> steps{0.0, 1.0};
    for (double e : exact) steps.push_back(std::ceil(e) - e);
    std::sort(steps.begin(), steps.end());
    std::vector<std::vector<int64_t>> candidates;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        if (steps[i + 1] - steps[i] < 1e-9) continue;
        const double carry = (steps[i] + steps[i + 1]) / 2.0;
        std::vector<int64_t> b;
        for (double e : exact) b.push_back(static_cast<int64_t>(std::floor(e + carry)));
        b[0] = 0;
        if (candidates.empty() || candidates.back() != b) candidates.push_back(b);
    }
    return candidates;
}

inline Fit fitSquareWave(const std::vector<double>& x, const std::vector<Tone>& tones, int64_t firstSound) {
    Fit best;
    const auto candidates = boundaryCandidates(tones);
    constexpr int kPhaseSteps = 256;
    // The first sample of a tone that starts on an edge is silent.
    for (int64_t start : {firstSound, firstSound - 1}) {
        for (const auto& boundaries : candidates) {
            for (int step = 0; step < kPhaseSteps; ++step) {
                const double phase = static_cast<double>(step) / kPhaseSteps;
                const int limit = best.mismatches == std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() - 1
                                                                                    : best.mismatches - 1;
                if (limit < 0) return best;
                const int m = countMismatches(x, tones, start, boundaries, phase, limit);
                if (m < best.mismatches) best = Fit{start, boundaries, phase, m};
            }
        }
    }
    return best;
}

}  // namespace detail

// Checks one recorded burst against the tones meant for it.
inline BurstReport checkBurst(const std::vector<double>& x, const Burst& burst, const ExpectedBurst& expected) {
    BurstReport report;
    report.open = expected.open;
    auto fault = [&report](const std::string& text) { report.faults.push_back(text); };
    const std::vector<Tone>& tones = expected.tones;
    if (tones.empty()) {
        fault("no tones expected");
        return report;
    }

    // Plateau level: the median of samples whose neighbours share their sign.
    std::vector<double> plateau;
    for (int64_t n = burst.first + 1; n + 1 < burst.end; ++n)
        if ((x[n - 1] < 0) == (x[n] < 0) && (x[n] < 0) == (x[n + 1] < 0)) plateau.push_back(std::abs(x[n]));
    if (plateau.empty()) {
        fault("burst too short to measure");
        return report;
    }
    std::nth_element(plateau.begin(), plateau.begin() + static_cast<std::ptrdiff_t>(plateau.size() / 2), plateau.end());
    report.amplitude = plateau[plateau.size() / 2];

    int64_t predictedUnits = 0;
    for (const Tone& tone : tones) predictedUnits += tone.units;
    // Where an open burst goes on, later requests met the queue as real
    // time had it: one may come just as the sound falls away, and it
    // rises again. Only the joint to what follows is a sure thing.
    const int64_t levelEnd =
        expected.open ? std::min(burst.end - kMaxSlopeSamples,
                                 burst.first + static_cast<int64_t>((static_cast<double>(predictedUnits) + 1.0) * kSamplesPerUnit))
                      : burst.end - kMaxSlopeSamples;

    // No click: no move beyond a band-limited edge; no gap: every plateau
    // sample between the onset and release slopes at the full level.
    report.minLevel = std::numeric_limits<double>::infinity();
    int64_t quietest = 0;
    int64_t steepest = 0;
    for (int64_t n = burst.first; n <= burst.end; ++n) {
        const double previous = n > 0 ? x[n - 1] : 0.0;
        const double current = n < static_cast<int64_t>(x.size()) ? x[n] : 0.0;
        const double step = std::abs(current - previous) / report.amplitude;
        if (step > report.maxStep) {
            report.maxStep = step;
            steepest = n;
        }
        const bool inside = n >= burst.first + kMaxSlopeSamples && n < levelEnd;
        if (inside && (x[n - 1] < 0) == (x[n] < 0) && (x[n] < 0) == (x[n + 1] < 0) &&
            std::abs(x[n]) / report.amplitude < report.minLevel) {
            report.minLevel = std::abs(x[n]) / report.amplitude;
            quietest = n;
        }
    }
    if (report.maxStep > kMaxEdgeStep * 1.02) {
        std::ostringstream text;
        text << "click: a step of " << report.maxStep << " times the level at sample " << steepest;
        fault(text.str());
    }
    if (report.minLevel < 0.9) {
        std::ostringstream text;
        text << "gap: the level falls to " << report.minLevel << " of the plateau at sample " << quietest;
        fault(text.str());
    }

    const detail::Fit fit = detail::fitSquareWave(x, tones, burst.first);
    report.startSample = fit.start;
    report.startPhase = fit.phase;
    report.mismatches = fit.mismatches;
    if (fit.mismatches > 0) {
        std::ostringstream text;
        text << fit.mismatches << " samples off the square wave of the requested tones";
        fault(text.str());
    }

    int64_t units = 0;
    for (const Tone& tone : tones) units += tone.units;
    const double exactLength = static_cast<double>(units) * kSamplesPerUnit;
    const int64_t expectedEnd = fit.start + fit.boundaries.back();
    if (expected.open) {
        // The burst must go on past the predicted tones.
        report.lengthError = 0.0;
        if (burst.end < expectedEnd + static_cast<int64_t>(kSamplesPerUnit))
            fault("the sound stops where it should go on");
        // What follows is another tone: the last one does not go on for
        // two more units.
        std::vector<Tone> longer = tones;
        longer.back().units += 2;
        std::vector<int64_t> boundaries = fit.boundaries;
        boundaries.back() += static_cast<int64_t>(std::floor(2 * kSamplesPerUnit));
        if (detail::countMismatches(x, longer, fit.start, boundaries, fit.phase, 0) == 0)
            fault("the last tone lasts two units longer than requested");
    } else {
        // The last sample may lie on an edge and be silent.
        report.lengthError = static_cast<double>(burst.end - fit.start) - exactLength;
        if (report.lengthError <= -2.0 || report.lengthError >= 1.0) {
            std::ostringstream text;
            text << "length " << burst.end - fit.start << " samples, exact " << exactLength;
            fault(text.str());
        }
    }

    // Each tone's frequency, measured from its own edges.
    int64_t cumulativeUnits = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
        SegmentReport segment{tones[k], fit.start + fit.boundaries[k], fit.boundaries[k + 1] - fit.boundaries[k],
                              tones[k].units * kSamplesPerUnit, 0, std::nan("")};
        cumulativeUnits += tones[k].units;
        std::vector<double> edges;
        for (int64_t n = segment.startSample + 2; n < segment.startSample + segment.lengthSamples - 1; ++n)
            if (detail::signChange(x, n)) edges.push_back(detail::crossing(x, n));
        segment.edges = static_cast<int>(edges.size());
        if (edges.size() >= 3) {
            // Least-squares slope of edge position over edge number: half a period.
            const double count = static_cast<double>(edges.size());
            double sumI = 0, sumT = 0, sumII = 0, sumIT = 0;
            for (size_t i = 0; i < edges.size(); ++i) {
                sumI += static_cast<double>(i);
                sumT += edges[i];
                sumII += static_cast<double>(i * i);
                sumIT += static_cast<double>(i) * edges[i];
            }
            const double halfPeriod = (count * sumIT - sumI * sumT) / (count * sumII - sumI * sumI);
            segment.measuredHz = kSampleRate / (2.0 * halfPeriod);
            const double pitchHz = pcPitchHz(tones[k].frequencyHz);
            if (std::abs(segment.measuredHz / pitchHz - 1.0) > 0.01) {
                std::ostringstream text;
                text << "tone " << k << ": " << segment.measuredHz << " Hz instead of " << pitchHz;
                fault(text.str());
            }
        }
        report.segments.push_back(segment);
    }
    return report;
}

inline std::string describe(const BurstReport& report) {
    std::ostringstream text;
    text << "burst at sample " << report.startSample << ": " << report.segments.size() << " tones, start phase "
         << report.startPhase;
    if (report.open) {
        text << ", goes on past them";
    } else {
        text << ", length error " << report.lengthError << " samples";
    }
    text << ", level " << report.amplitude
         << ", largest step " << report.maxStep << " (band limit " << kMaxEdgeStep << "), quietest plateau "
         << report.minLevel << ", " << report.mismatches << " samples off the square wave\n";
    // Runs of equal tones are summed up in one line.
    for (size_t k = 0; k < report.segments.size();) {
        size_t j = k;
        int units = 0;
        int64_t samples = 0;
        int edges = 0;
        double hzSum = 0;
        int hzCount = 0;
        while (j < report.segments.size() && report.segments[j].tone.frequencyHz == report.segments[k].tone.frequencyHz &&
               report.segments[j].tone.units == report.segments[k].tone.units) {
            units += report.segments[j].tone.units;
            samples += report.segments[j].lengthSamples;
            edges += report.segments[j].edges;
            if (!std::isnan(report.segments[j].measuredHz)) {
                hzSum += report.segments[j].measuredHz;
                ++hzCount;
            }
            ++j;
        }
        text << "  " << (j - k) << " x " << report.segments[k].tone.frequencyHz << " Hz " << report.segments[k].tone.units
             << " units: " << samples << " samples (exact " << units * kSamplesPerUnit << "), " << edges << " edges";
        if (hzCount > 0) text << ", measured " << hzSum / hzCount << " Hz";
        text << "\n";
        k = j;
    }
    for (const std::string& fault : report.faults) text << "  FAULT: " << fault << "\n";
    return text.str();
}

}  // namespace tone_analysis
