// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a recording of the sound device (raw 32-bit float mono samples at
// 48 kHz, as SDL's disk driver writes them) against a tone log:
//   tone_analysis RECORDING TONES [--open-end]
// The tones are grouped into bursts by their request times; the first
// bursts of the recording must match them one by one. With --open-end the
// last expected burst may go on with sound the log does not predict, and
// later bursts are not looked at. Prints the measured figures; exit status
// 0 when everything matches, 1 when not, 2 on bad arguments or files.
#include "window/tone_analysis.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool readRecording(const char* path, std::vector<float>& samples) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    samples.resize(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * sizeof(float)),
              reinterpret_cast<char*>(samples.data()));
    return true;
}

bool readTones(const char* path, std::vector<tone_analysis::RequestedTone>& tones) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        tone_analysis::RequestedTone request{};
        if (!(fields >> request.timeMs >> request.tone.frequencyHz >> request.tone.units)) return false;
        tones.push_back(request);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool openEnd = argc == 4 && std::string(argv[3]) == "--open-end";
    if (argc != 3 && !openEnd) {
        std::cerr << "usage: tone_analysis RECORDING TONES [--open-end]\n";
        return 2;
    }
    std::vector<float> samples;
    std::vector<tone_analysis::RequestedTone> requests;
    if (!readRecording(argv[1], samples)) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 2;
    }
    if (!readTones(argv[2], requests) || requests.empty()) {
        std::cerr << "cannot read tones from " << argv[2] << "\n";
        return 2;
    }
    std::vector<tone_analysis::ExpectedBurst> expected = tone_analysis::groupIntoBursts(requests);
    if (openEnd) expected.back().open = true;

    double pole = 0.0;
    const std::vector<double> x = tone_analysis::undoHighPass(samples, &pole);
    const std::vector<tone_analysis::Burst> bursts = tone_analysis::findBursts(x);
    std::cout << samples.size() << " samples, high-pass pole " << pole << ", " << bursts.size() << " bursts of sound, "
              << expected.size() << " expected\n";
    bool ok = true;
    if (bursts.size() < expected.size() || (!openEnd && bursts.size() != expected.size())) {
        std::cout << "FAULT: " << bursts.size() << " bursts of sound where " << expected.size() << " were requested\n";
        ok = false;
    }
    for (size_t i = 0; i < expected.size() && i < bursts.size(); ++i) {
        const tone_analysis::BurstReport report = tone_analysis::checkBurst(x, bursts[i], expected[i]);
        std::cout << tone_analysis::describe(report);
        ok = ok && report.ok();
    }
    std::cout << (ok ? "sound matches the tones\n" : "sound does not match the tones\n");
    return ok ? 0 : 1;
}
