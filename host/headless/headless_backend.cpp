// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/headless/headless_backend.h"

#include "host/pc/bios_clock.h"
#include "host/headless/screen_dump.h"
#include "host/pc/machine.h"
#include "host/startup/message_text.h"
#include "host/files/output_file.h"

#include <cstdio>

namespace host {

// Runs a game on a virtual clock that moves only when the game waits. Each wait goes through
// advanceTo, which applies the script's events up to the new time and then sets the clock. The
// feed handles input, while shots, cell dumps and closing are done here. The run ends by a thrown
// ProgramEnd, with 0 when the script closes or is used up and 1 when an output or a log fails.
std::unique_ptr<HeadlessBackend> HeadlessBackend::create(Script script, const std::string& frameLogPath,
                                                         std::string& error) {
    // Copied first, because the script is moved into the backend before the logs are opened.
    std::string toneLogPath = script.toneLogPath;
    // Nobody watches a scripted run: its fifos' readers may take their time.
    letOutputsWaitForReaders(true);
    std::unique_ptr<HeadlessBackend> backend(new HeadlessBackend(std::move(script)));
    if (!backend->logs_.open(toneLogPath, frameLogPath, false, error)) return nullptr;
    return backend;
}

HeadlessBackend::HeadlessBackend(Script script) : feed_(std::move(script)) {
    machine().mousePresent = feed_.script().mousePresent;
    machine().mouseX = 320;
    machine().joystickX = 64;
}

void HeadlessBackend::applyOther(const ScriptEvent& event) {
    if (event.kind == EventKind::Close) throw ProgramEnd{0};
    const std::string file(feed_.script().text(event));
    std::string error;
    bool written = event.kind == EventKind::Shot ? writeScreenshot(file, error) : writeCellDump(file, error);
    if (!written) throw ProgramEnd{1, "cannot write " + printableValue(file, 200) + ": " + error};
}

void HeadlessBackend::applyEventsUntil(int64_t limitUs) {
    while (const ScriptEvent* other = feed_.applyInputUntil(limitUs)) applyOther(*other);
}

void HeadlessBackend::endIfScriptUsedUp() {
    if (feed_.usedUp()) throw ProgramEnd{0};
}

void HeadlessBackend::advanceTo(int64_t timeUs) {
#ifdef KL_CHECK_VIDEO_MARKS
    // Every wait: what a window would show here is what was marked.
    markCheck_.check();
#endif
    // Tested before the events are applied: the wait that uses up the last event still completes,
    // and the next one ends the run.
    endIfScriptUsedUp();
    applyEventsUntil(timeUs);
    nowUs_ = timeUs;
}

void HeadlessBackend::pollInput() { applyEventsUntil(nowUs_); }

void HeadlessBackend::waitForKey() {
    for (;;) {
        applyEventsUntil(nowUs_);
        if (!machine().keys.empty()) return;
        endIfScriptUsedUp();
        // The next event may be no key, such as a mouse move; the loop then goes round and jumps
        // on to the one after.
        advanceTo(feed_.nextTimeUs());
    }
}

uint32_t HeadlessBackend::tickCount() { return biosTickAt(feed_.script().startOfDayUs + nowUs_); }

void HeadlessBackend::waitTickChanges(uint32_t count) {
    const int64_t startOfDayUs = feed_.script().startOfDayUs;
    int64_t targetOfDayUs = startOfDayUs + nowUs_;
    // Each round starts from the change found before it, so a count of 3 lands on the third change
    // from now. A count of 0 leaves the clock where it is, but still passes through advanceTo.
    for (uint32_t i = 0; i < count; ++i) targetOfDayUs = nextTickChangeAfter(targetOfDayUs);
    advanceTo(targetOfDayUs - startOfDayUs);
}

void HeadlessBackend::pacedStep(uint32_t periodUs) {
    advanceTo(nowUs_ + periodUs);
    logs_.stepEnded(nowUs_);
    endIfLogFailed(logs_.frames);
}

void HeadlessBackend::queueTone(uint16_t frequencyHz, uint32_t durationUnits) {
    logs_.toneRequested(nowUs_, frequencyHz, durationUnits);
    endIfLogFailed(logs_.tones);
}

void HeadlessBackend::endIfLogFailed(LineLog& log) {
    std::string failure;
    if (log.failureToTell(failure)) throw ProgramEnd{1, failure};
}

bool HeadlessBackend::closeLogs(std::string& error) { return logs_.close(error); }

}  // namespace host
