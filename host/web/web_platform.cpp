// SPDX-License-Identifier: GPL-3.0-or-later
// The browser around a program run: a scripted run gives the page a moment
// every few dozen milliseconds (a long script would otherwise freeze it, and
// the browser would offer to end the page), the page learns when the
// program has ended, and the files go into the page's storage.
#include "host/host.h"
#include "host/startup/platform.h"
#include "host/web/page_imports.h"

#include <emscripten.h>

namespace host {

namespace {

// How long a scripted run computes before the page runs again.
constexpr double kSliceMs = 40.0;

class YieldingRun final : public Backend {
public:
    explicit YieldingRun(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}

    void pollInput() override { inner_->pollInput(); }
    void waitForKey() override {
        breathe();
        inner_->waitForKey();
    }
    uint32_t tickCount() override { return inner_->tickCount(); }
    void waitTickChanges(uint32_t count) override {
        breathe();
        inner_->waitTickChanges(count);
    }
    void pacedStep(uint32_t periodUs) override {
        breathe();
        inner_->pacedStep(periodUs);
    }
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits) override {
        inner_->queueTone(frequencyHz, durationUnits);
    }
    void programEnded() override { inner_->programEnded(); }
    // The logs take their files' places only as they are closed.
    bool closeLogs(std::string& error) override { return inner_->closeLogs(error); }

private:
    void breathe() {
        // Only every so many waits is the clock looked at: it costs more than a star step.
        if (++waits_ % 64 != 0) return;
        const double now = emscripten_get_now();
        if (now - sliceStartMs_ < kSliceMs) return;
        kl_yield();
        sliceStartMs_ = emscripten_get_now();
    }

    std::unique_ptr<Backend> inner_;
    unsigned waits_ = 0;
    double sliceStartMs_ = emscripten_get_now();
};

}  // namespace

std::unique_ptr<Backend> platformScriptedRun(std::unique_ptr<Backend> headless) {
    return std::make_unique<YieldingRun>(std::move(headless));
}

void programFinished(int exitStatus) { kl_program_finished(exitStatus); }

bool commitFiles(std::string& error) {
    char reason[256] = {};
    if (kl_commit_files(reason, sizeof reason) != 0) return true;
    error = reason;
    return false;
}

bool lockStoredFiles(std::string& error) {
    char reason[256] = {};
    if (kl_lock_files(reason, sizeof reason) != 0) return true;
    error = reason;
    return false;
}

void unlockStoredFiles() { kl_unlock_files(); }

}  // namespace host
