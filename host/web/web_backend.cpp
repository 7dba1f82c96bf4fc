// SPDX-License-Identifier: GPL-3.0-or-later
// The back end of a browser page: the canvas, the page's key and pointer
// events, the Gamepad API and Web Audio under the machine clock of real-time
// runs. The program's waits sleep through Asyncify, so that the page runs
// (and its events arrive) while the game waits, as on the desktop.
//
// Every session is recorded in memory, as --record records a window's, and
// the page takes the recording whenever the player asks (whole, as of the
// wait under way) and once the session has ended: it goes to a file of the
// page's memory, /recording/GAME-DATE-TIME.txt, its final picture beside
// it. A watched replay (--replay, ?replay= in the page) takes the watcher's
// keys and the page's buttons instead of the game's.
#include "host/startup/window_backend.h"

#include "host/pc/device_input.h"
#include "host/realtime/realtime_backend.h"
#include "host/web/browser_keys.h"
#include "host/web/page_imports.h"
#include "host/web/web_audio.h"
#include "host/web/web_video.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "host/files/output_file.h"
#include "host/headless/screen_dump.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace host {

namespace {

class WebBackend;
WebBackend* current = nullptr;

class WebBackend final : public RealtimeBackend {
public:
    explicit WebBackend(const WindowSettings& settings) : settings_(settings) {}
    ~WebBackend() override;

    bool open(std::string& error);

    // ---- What the page's events report (while the program sleeps) ----------
    bool keyDown(const EmscriptenKeyboardEvent& event);
    bool keyUp(const EmscriptenKeyboardEvent& event);
    void mouseMoved(int dx, int pictureWidth) {
        arrived(InputEvent{InputKind::Mouse, {}, 0, mouse_.moved(dx, pictureWidth)});
    }
    void mouseRange(int16_t least, int16_t most) {
        const int16_t before = mouse_.position();
        if (mouse_.setRange(least, most) != before) arrived(InputEvent{InputKind::Mouse, {}, 0, mouse_.position()});
    }
    // A key of the page's own (the touch controls, the phone's keyboard),
    // named as the browser names keys.
    void pageKey(std::string_view name) {
        for (BiosKey stroke : keystrokesForBrowserKey(BrowserKey{name, {}, 0, false, false, false}))
            arrived(InputEvent{InputKind::Key, stroke, 0, 0});
    }
    void shift(uint8_t bit, bool held);
    void focusLost();
    void padConnected(bool connected) { padsConnected_ = std::max(0, padsConnected_ + (connected ? 1 : -1)); }
    void hidden(bool hidden) {
        hidden_ = hidden;
        kl_wake();
    }
    void stageChanged() {
        video_.stageChanged();
        kl_wake();
    }
    // The page asks for the recording as it is now.
    void recordingAsked() {
        recordingAsked_ = true;
        kl_wake();
    }
    // The keys of a watched replay, from the keyboard or the page's
    // buttons; the replay follows them at the next look at the events.
    void pausePressed() {
        ++pausePresses_;
        kl_wake();
    }
    // Fast-forward while any of its keys or buttons is held.
    static constexpr uint8_t kFastByTab = 1, kFastByRight = 2, kFastByPage = 4;
    void fastHeld(uint8_t bits, bool held) {
        fastHeld_ = static_cast<uint8_t>(held ? fastHeld_ | bits : fastHeld_ & ~bits);
        kl_wake();
    }
    void endPressed() {
        endPressed_ = true;
        kl_wake();
    }

private:
    int64_t wallClockUs() override { return static_cast<int64_t>(emscripten_get_now() * 1000.0); }
    void pumpEvents() override;
    void sleepUntilWallUs(int64_t wallUs) override;
    void waitForEventsUntilWallUs(int64_t wallUs) override;
    void showPicture() override { video_.present(); }
    void refreshPicture() override { video_.presentIfStale(); }
    void soundTone(uint16_t frequencyHz, uint32_t durationUnits) override {
        if (audio_) audio_->queueTone(frequencyHz, durationUnits);
        kl_tone_heard(frequencyHz, static_cast<int>(durationUnits));
    }
    void machineStandsStill(bool still) override {
        if (audio_) audio_->standStill(still);
    }
    // The page locks the pointer to the picture meanwhile.
    void mouseSteeringChanged(bool steering) override { kl_mouse_steering(steering ? 1 : 0); }
    void steeringChanged(bool steering) override { kl_steering(steering ? 1 : 0); }

    void arrived(const InputEvent& input) {
        arrivals_.push_back(input);
        kl_wake();
    }
    void readGamepad();
    bool watchKey(const BrowserKey& key, bool down, bool repeat);
    void applyWatchKeys();
    // Writes the recording (whole: as it ended) to its file of the page's
    // memory and tells the page.
    void keepRecording(bool whole);
    void replayStateChanged(const ReplayState& state) override;
    void tellReplay(const ReplayState& state);

    WindowSettings settings_;
    WebVideo video_;
    std::unique_ptr<WebAudio> audio_;
    std::vector<InputEvent> arrivals_;
    MouseDriver mouse_;
    uint8_t shiftHeld_ = 0;  // as the events have told it so far
    bool hidden_ = false;
    int16_t lastStick_ = 64;
    // Pads the page has announced: a browser shows a pad to the page only
    // once it has been used, and reading none would still cost a call to
    // navigator.getGamepads() at every wake.
    int padsConnected_ = 0;
    bool recordingAsked_ = false;
    int pausePresses_ = 0;
    uint8_t fastHeld_ = 0;
    bool endPressed_ = false;
    bool endTold_ = false;
};

BrowserKey browserKey(const EmscriptenKeyboardEvent& event) {
    return BrowserKey{event.key, event.code, static_cast<int>(event.location), event.ctrlKey != 0,
                      event.altKey != 0, event.metaKey != 0};
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    return current != nullptr && current->keyDown(*event);
}

EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* event, void*) {
    return current != nullptr && current->keyUp(*event);
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    if (current != nullptr) current->focusLost();
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (current != nullptr) current->hidden(event->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    if (current != nullptr) current->stageChanged();
    return EM_FALSE;
}

EM_BOOL onFullscreen(int, const EmscriptenFullscreenChangeEvent*, void*) {
    if (current != nullptr) current->stageChanged();
    return EM_FALSE;
}

EM_BOOL onGamepad(int eventType, const EmscriptenGamepadEvent*, void*) {
    if (current != nullptr) current->padConnected(eventType == EMSCRIPTEN_EVENT_GAMEPADCONNECTED);
    return EM_FALSE;
}

constexpr const char* kStage = "#stage";
constexpr const char* kRecordingFolder = "/recording";
// The last picture of a watched replay, for the page to offer.
constexpr const char* kReplayPicture = "/tmp/replay-last.png";
// Keys reach the game wherever the focus is on the page; the page keeps the
// keys of its own fields and buttons from it (page.js).
const char* const kKeyTarget = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;

// Where the page keeps the session's recording: named by the game and the
// local time the session began at, as a file the player saves.
std::string recordingPath(const char* programName) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    mkdir(kRecordingFolder, 0755);
    return std::string(kRecordingFolder) + "/" + programName + "-" + stamp + ".txt";
}

bool WebBackend::open(std::string& error) {
    if (!settings_.replay) {
        settings_.recordInMemory = true;
        settings_.recordedIn = "the page";
        settings_.recordPath = recordingPath(settings_.programName);
    }
    if (!startWindowSession(settings_, mouse_.position(), error)) return false;
    if (settings_.sound) audio_ = WebAudio::open();
    current = this;
    emscripten_set_keydown_callback(kKeyTarget, nullptr, EM_TRUE, onKeyDown);
    emscripten_set_keyup_callback(kKeyTarget, nullptr, EM_TRUE, onKeyUp);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onBlur);
    emscripten_set_blur_callback(kStage, nullptr, EM_FALSE, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, onFullscreen);
    emscripten_set_gamepadconnected_callback(nullptr, EM_FALSE, onGamepad);
    emscripten_set_gamepaddisconnected_callback(nullptr, EM_FALSE, onGamepad);
    video_.present();
    return true;
}

WebBackend::~WebBackend() {
    // The screen as the program left it (a program that ends clears it), as
    // a window would show it before it closes.
    video_.presentNow();
    // The session has ended (its last picture is written): the recording, whole.
    if (!replaying()) keepRecording(true);
    if (current == this) current = nullptr;
    emscripten_html5_remove_all_event_listeners();
}

void WebBackend::shift(uint8_t bit, bool held) {
    if (((shiftHeld_ & bit) != 0) == held) return;
    shiftHeld_ = static_cast<uint8_t>(held ? shiftHeld_ | bit : shiftHeld_ & ~bit);
    arrived(InputEvent{held ? InputKind::Hold : InputKind::Release, {}, bit, 0});
}

bool WebBackend::keyDown(const EmscriptenKeyboardEvent& event) {
    const BrowserKey key = browserKey(event);
    if (replaying() && !isFullscreenKey(key)) return watchKey(key, true, event.repeat != 0);
    if (uint8_t bit = shiftBitOf(key)) {
        shift(bit, true);
        return true;
    }
    // Alt+Enter is the page's (it switches fullscreen within the event).
    if (isFullscreenKey(key)) return false;
    std::vector<BiosKey> strokes = keystrokesForBrowserKey(key);
    for (BiosKey stroke : strokes) arrived(InputEvent{InputKind::Key, stroke, 0, 0});
    // What the game takes, the browser does not act on (Space scrolling,
    // Backspace going back, Tab moving the focus, F10 opening a menu).
    return !strokes.empty();
}

bool WebBackend::keyUp(const EmscriptenKeyboardEvent& event) {
    if (replaying()) return watchKey(browserKey(event), false, false);
    if (uint8_t bit = shiftBitOf(browserKey(event))) {
        shift(bit, false);
        return true;
    }
    return false;
}

void WebBackend::focusLost() {
    // Key releases made elsewhere never reach the page.
    shift(kLeftShiftHeld, false);
    shift(kRightShiftHeld, false);
    if (replaying()) fastHeld(kFastByTab | kFastByRight, false);
}

// The keys of a watched replay are the window's, by where they are on the
// keyboard: Space pauses and goes on, Tab or Right held runs four times as
// fast, Esc ends. No key reaches the game.
bool WebBackend::watchKey(const BrowserKey& key, bool down, bool repeat) {
    if (key.code == "Space") {
        if (down && !repeat) pausePressed();
    } else if (key.code == "Tab" || key.code == "ArrowRight") {
        fastHeld(key.code == "Tab" ? kFastByTab : kFastByRight, down);
    } else if (key.code == "Escape") {
        if (down) endPressed();
    } else {
        return false;
    }
    return true;
}

void WebBackend::applyWatchKeys() {
    for (; pausePresses_ > 0; --pausePresses_) toggleReplayPause();
    setReplayFast(fastHeld_ != 0);
    if (endPressed_) requestClose();
}

void WebBackend::replayStateChanged(const ReplayState& state) {
    // The last picture, as the page may offer it: the recording's own.
    if (state.ended && !endTold_) {
        endTold_ = true;
        std::string error;
        if (!writeScreenshot(kReplayPicture, error))
            std::fprintf(stderr, "%s: cannot keep the last picture: %s\n", settings_.programName, error.c_str());
    }
    tellReplay(state);
}

void WebBackend::tellReplay(const ReplayState& state) {
    kl_replay_state(state.paused ? 1 : 0, state.fast ? 1 : 0, state.ended ? 1 : 0,
                    static_cast<double>(state.atUs) / 1000.0, static_cast<double>(state.lengthUs) / 1000.0);
}

void WebBackend::keepRecording(bool whole) {
    std::string error;
    const std::string text = whole ? recording() : recordingClosedNow(error);
    if (!text.empty() && writeOutputFile(settings_.recordPath, text, error)) {
        kl_recording_kept(settings_.recordPath.c_str(), whole ? 1 : 0);
        return;
    }
    std::fprintf(stderr, "%s: cannot keep the recording: %s\n", settings_.programName, error.c_str());
    kl_recording_kept("", whole ? 1 : 0);
}

void WebBackend::readGamepad() {
    int16_t reading = 64;
    if (padsConnected_ > 0 && emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS) {
        const int pads = emscripten_get_num_gamepads();
        for (int index = 0; index < pads; ++index) {
            EmscriptenGamepadEvent pad{};
            if (emscripten_get_gamepad_status(index, &pad) != EMSCRIPTEN_RESULT_SUCCESS || !pad.connected ||
                pad.numAxes < 1)
                continue;
            const double axis = std::fmax(-1.0, std::fmin(1.0, pad.axis[0]));
            reading = joystickReading(static_cast<int16_t>(std::lround(axis * 32767.0)));
            break;
        }
    }
    if (reading != lastStick_) {
        lastStick_ = reading;
        queueInput(InputEvent{InputKind::Joystick, {}, 0, reading});
    }
}

void WebBackend::pumpEvents() {
    std::vector<InputEvent> arrived;
    arrived.swap(arrivals_);
    for (const InputEvent& input : arrived) queueInput(input);
    readGamepad();
    setStandingStill(hidden_);
    if (audio_) audio_->pump();
    if (replaying()) {
        applyWatchKeys();
        ReplayState state = replayState();
        state.atUs = std::min(machineTimeOnWallUs(), state.lengthUs);
        tellReplay(state);
    } else if (recordingAsked_) {
        // (Only here, in a wait: the picture is the one the game left.)
        recordingAsked_ = false;
        keepRecording(false);
    }
}

// The page wakes the program once, when the time has come (the wall clock
// is the page's performance.now()).
void WebBackend::sleepUntilWallUs(int64_t wallUs) { kl_sleep_until_us(static_cast<double>(wallUs)); }

void WebBackend::waitForEventsUntilWallUs(int64_t wallUs) {
    if (!arrivals_.empty()) return;
    kl_wait_events_until_us(static_cast<double>(wallUs));
}

}  // namespace

std::unique_ptr<Backend> createWindowBackend(const WindowSettings& settings, std::string& error) {
    auto backend = std::make_unique<WebBackend>(settings);
    if (!backend->open(error)) return nullptr;
    return backend;
}

}  // namespace host

// The mouse moved by dx CSS pixels over the picture, which is pictureWidth
// CSS pixels wide (called by the page). As on the desktop, the driver's
// position follows the mouse's motion, not where the pointer is.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_mouse_moved(int dx, int pictureWidth) {
    if (host::current != nullptr) host::current->mouseMoved(dx, pictureWidth);
}

// The page holds the mouse driver's position within least..most (0..639:
// the whole range), as the driver's own call for its horizontal range would.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_mouse_range(int least, int most) {
    if (host::current != nullptr)
        host::current->mouseRange(static_cast<int16_t>(std::clamp(least, 0, 639)),
                                  static_cast<int16_t>(std::clamp(most, 0, 639)));
}

// The page's own keys: the key's name as the browser gives it ("Enter",
// "ArrowUp", "Backspace", or one character as typed, "ä") is written into
// this buffer, UTF-8, then kl_page_key is called.
namespace {
char pageKeyName[64];
}

extern "C" EMSCRIPTEN_KEEPALIVE char* kl_page_key_buffer() { return pageKeyName; }

extern "C" EMSCRIPTEN_KEEPALIVE void kl_page_key() {
    if (host::current != nullptr)
        host::current->pageKey(std::string_view(pageKeyName, strnlen(pageKeyName, sizeof pageKeyName)));
}

// The stage has another size (the lines under it have changed, say): the
// picture is laid out again.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_stage_changed() {
    if (host::current != nullptr) host::current->stageChanged();
}

// The page asks for the session's recording as it is now: it comes, whole,
// to kl_recording_kept in the wait under way.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_recording_ask() {
    if (host::current != nullptr) host::current->recordingAsked();
}

// The page's buttons for a watched replay: pause or go on; fast-forward
// held (1) or let go (0); end.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_replay_pause() {
    if (host::current != nullptr) host::current->pausePressed();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kl_replay_fast(int held) {
    if (host::current != nullptr) host::current->fastHeld(host::WebBackend::kFastByPage, held != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void kl_replay_end() {
    if (host::current != nullptr) host::current->endPressed();
}

// A hold zone of the page's: the left (1) or right (2) SHIFT key is held or released.
extern "C" EMSCRIPTEN_KEEPALIVE void kl_page_shift(int bit, int held) {
    if (host::current != nullptr && (bit == host::kLeftShiftHeld || bit == host::kRightShiftHeld))
        host::current->shift(static_cast<uint8_t>(bit), held != 0);
}
