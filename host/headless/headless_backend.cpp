#include "host/headless/headless_backend.h"

#include "host/pc/bios_clock.h"
#include "host/headless/screen_dump.h"
#include "host/pc/input_event.h"
#include "host/pc/machine.h"
#include "host/startup/message_text.h"
#include "host/files/output_file.h"

#include <cstdio>

namespace host {

std::unique_ptr<HeadlessBackend> HeadlessBackend::create(Script script, const std::string& frameLogPath,
                                                         std::string& error) {
    std::string toneLogPath = script.toneLogPath;
    // Nobody watches a scripted run: its fifos' readers may take their time.
    letOutputsWaitForReaders(true);
    std::unique_ptr<HeadlessBackend> backend(new HeadlessBackend(std::move(script)));
    if (!backend->logs_.open(toneLogPath, frameLogPath, false, error)) return nullptr;
    return backend;
}

HeadlessBackend::HeadlessBackend(Script script) : script_(std::move(script)) {
    machine().mousePresent = script_.mousePresent;
    machine().mouseX = 320;
    machine().joystickX = 64;
}

void HeadlessBackend::apply(const ScriptEvent& event) {
    switch (event.kind) {
    case EventKind::Key:
        applyInput(InputEvent{InputKind::Key, event.key, 0, 0});
        break;
    case EventKind::Type:
        for (char code : script_.text(event))
            applyInput(InputEvent{InputKind::Key, BiosKey{static_cast<uint8_t>(code), 0}, 0, 0});
        break;
    case EventKind::Hold:
        applyInput(InputEvent{InputKind::Hold, {}, event.shiftBit, 0});
        break;
    case EventKind::Release:
        applyInput(InputEvent{InputKind::Release, {}, event.shiftBit, 0});
        break;
    case EventKind::Mouse:
        applyInput(InputEvent{InputKind::Mouse, {}, 0, static_cast<int16_t>(event.value)});
        break;
    case EventKind::Joystick:
        if (script_.joystickAttached) applyInput(InputEvent{InputKind::Joystick, {}, 0, static_cast<int16_t>(event.value)});
        break;
    case EventKind::Shot:
    case EventKind::Cells: {
        const std::string file(script_.text(event));
        std::string error;
        bool written = event.kind == EventKind::Shot ? writeScreenshot(file, error) : writeCellDump(file, error);
        if (!written) throw ProgramEnd{1, "cannot write " + printableValue(file, 200) + ": " + error};
        break;
    }
    case EventKind::Close:
        throw ProgramEnd{0};
    }
}

void HeadlessBackend::applyEventsUntil(int64_t limitUs) {
    while (nextEvent_ < script_.events.size() && script_.events[nextEvent_].timeUs <= limitUs) {
        apply(script_.events[nextEvent_++]);
    }
}

void HeadlessBackend::endIfScriptUsedUp() {
    if (nextEvent_ == script_.events.size()) throw ProgramEnd{0};
}

void HeadlessBackend::advanceTo(int64_t timeUs) {
#ifdef KL_CHECK_VIDEO_MARKS
    // Every wait: what a window would show here is what was marked.
    markCheck_.check();
#endif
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
        advanceTo(script_.events[nextEvent_].timeUs);
    }
}

uint32_t HeadlessBackend::tickCount() { return biosTickAt(script_.startOfDayUs + nowUs_); }

void HeadlessBackend::waitTickChanges(uint32_t count) {
    int64_t targetOfDayUs = script_.startOfDayUs + nowUs_;
    for (uint32_t i = 0; i < count; ++i) targetOfDayUs = nextTickChangeAfter(targetOfDayUs);
    advanceTo(targetOfDayUs - script_.startOfDayUs);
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
