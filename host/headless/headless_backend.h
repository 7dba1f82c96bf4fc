// SPDX-License-Identifier: GPL-3.0-or-later
// The back end of scripted runs: a virtual clock, input from a script,
// screenshots and a tone log instead of a window and a speaker.
#pragma once

#include "host/backend.h"
#include "host/headless/script_feed.h"
#include "host/startup/run_logs.h"
#include "host/pc/video_marks.h"

#include <memory>
#include <string>

namespace host {

class HeadlessBackend final : public Backend {
public:
    // Takes a parsed script. Opens the tone log and frame log; on failure
    // returns null and sets error.
    static std::unique_ptr<HeadlessBackend> create(Script script, const std::string& frameLogPath,
                                                   std::string& error);

    void pollInput() override;
    void waitForKey() override;
    uint32_t tickCount() override;
    void waitTickChanges(uint32_t count) override;
    void pacedStep(uint32_t periodUs) override;
    void queueTone(uint16_t frequencyHz, uint32_t durationUnits) override;
    bool closeLogs(std::string& error) override;

    int64_t virtualTimeUs() const { return nowUs_; }

private:
    explicit HeadlessBackend(Script script);
    // Applies every event due by limitUs, in script order.
    void applyEventsUntil(int64_t limitUs);
    // A shot, cell dump or close.
    void applyOther(const ScriptEvent& event);
    // A wait begins: when every event has been applied, the script is over.
    void endIfScriptUsedUp();
    void advanceTo(int64_t timeUs);
    // A log that cannot be written ends the run, as a shot does.
    void endIfLogFailed(LineLog& log);

    ScriptFeed feed_;
    int64_t nowUs_ = 0;
    RunLogs logs_;
#ifdef KL_CHECK_VIDEO_MARKS
    VideoMarkCheck markCheck_;
#endif
};

}  // namespace host
