// SPDX-License-Identifier: GPL-3.0-or-later
// The tone queue through Web Audio: the speaker's ToneSynth renders the
// samples, which are scheduled back to back on the audio output's own clock,
// at whole sample positions counted from one start, so that tone lengths
// stay exact and nothing drifts however many tones follow. Sound plays only
// once the page may play it (after the first click or key press); tones
// before that are not kept.
#pragma once

#include "host/pc/tone_synth.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class WebAudio {
public:
    // Null when the browser has no audio output.
    static std::unique_ptr<WebAudio> open();

    void queueTone(uint16_t frequencyHz, uint32_t durationUnits);
    // Renders and schedules what is due soon; called often.
    void pump();
    void standStill(bool still);

private:
    WebAudio();
    // Sound may play (the output is open and running); the synth is made
    // for the output's rate once it is known.
    bool ready();

    int sampleRate_ = 0;
    std::unique_ptr<ToneSynth> synth_;
    std::vector<float> chunk_;
    bool playing_ = false;        // samples are scheduled up to nextFrame_
    double startSeconds_ = 0.0;   // output time of frame 0 of this stretch of sound
    int64_t nextFrame_ = 0;       // frames scheduled since startSeconds_
    int64_t tailFrames_ = 0;      // silence still to render after the queue ran dry
};

}  // namespace host
