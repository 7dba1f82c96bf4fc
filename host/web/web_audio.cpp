// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/web/web_audio.h"

#include "host/web/page_imports.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr int kChunkFrames = 1024;
// Sound starts this long after it is asked for, and is scheduled this far ahead.
constexpr double kLatencySeconds = 0.03;
constexpr double kAheadSeconds = 0.12;
// After the last tone the synth's high-pass filter and slope still fade out.
constexpr double kTailSeconds = 0.1;

}  // namespace

std::unique_ptr<WebAudio> WebAudio::open() {
    if (kl_audio_open() == 0) return nullptr;
    return std::unique_ptr<WebAudio>(new WebAudio());
}

WebAudio::WebAudio() : chunk_(kChunkFrames) {}

bool WebAudio::ready() {
    if (kl_audio_time() < 0) return false;
    if (!synth_) {
        sampleRate_ = static_cast<int>(std::lround(kl_audio_rate()));
        if (sampleRate_ <= 0) return false;
        synth_ = std::make_unique<ToneSynth>(sampleRate_);
    }
    return true;
}

void WebAudio::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    if (!ready()) return;
    if (!synth_->push(frequencyHz, durationUnits)) return;
    pump();
}

void WebAudio::pump() {
    if (!ready()) return;
    const double now = kl_audio_time();
    if (playing_ && startSeconds_ + static_cast<double>(nextFrame_) / sampleRate_ < now) {
        // The output ran past what was scheduled (the page was busy): the
        // next sound starts afresh.
        playing_ = false;
    }
    if (!playing_) {
        if (synth_->idle()) return;
        playing_ = true;
        startSeconds_ = now + kLatencySeconds;
        nextFrame_ = 0;
        tailFrames_ = static_cast<int64_t>(kTailSeconds * sampleRate_);
        return pump();
    }
    const int64_t aheadFrame = static_cast<int64_t>((now + kAheadSeconds - startSeconds_) * sampleRate_);
    while (nextFrame_ < aheadFrame) {
        if (synth_->idle()) {
            if (tailFrames_ <= 0) {
                playing_ = false;
                return;
            }
            tailFrames_ -= kChunkFrames;
        } else {
            tailFrames_ = static_cast<int64_t>(kTailSeconds * sampleRate_);
        }
        synth_->render(chunk_.data(), kChunkFrames);
        kl_audio_play(chunk_.data(), kChunkFrames, startSeconds_ + static_cast<double>(nextFrame_) / sampleRate_);
        nextFrame_ += kChunkFrames;
    }
}

void WebAudio::standStill(bool still) { kl_audio_stand_still(still ? 1 : 0); }

}  // namespace host
