// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/script_generator.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

namespace test {

namespace {

const std::array<const char*, 27> kNamedKeys = {
    "Enter", "Esc", "Tab",  "Space", "Backspace", "Up", "Down", "Left", "Right", "Home",
    "End",   "PgUp", "PgDn", "Ins",  "Del",       "F1", "F2",   "F3",   "F4",    "F5",
    "F6",    "F7",  "F8",   "F9",   "F10",       "F11", "F12"};

// Characters beyond ASCII that the games must take: the German letters, and
// the two ends of what a name may hold (253 is the last, 254 is refused).
const std::array<const char*, 10> kWideCharacters = {"ä", "ö", "ü", "Ä", "Ö", "Ü", "ß", "é", "²", "■"};

class Generator {
public:
    Generator(uint32_t seed, const ScriptPlan& plan) : random_(seed), plan_(plan) {}

    GeneratedScript run() {
        settings();
        while (!full()) episode();
        if (script_.eventsBefore.empty() || script_.eventsBefore.back() != script_.events) progressShot();
        script_.endMs = nowMs_;
        return std::move(script_);
    }

private:
    bool korvalinx() const { return plan_.game == Game::Korvalinx; }
    bool full() const { return script_.events >= plan_.events; }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
    bool chance(double p) { return unit() < p; }
    // Time moves on only here; a progress shot that fell due is written
    // first, so that it never splits keys meant for the same instant.
    void wait(int lowMs, int highMs) {
        if (shotDue_) progressShot();
        nowMs_ += uniform(lowMs, highMs);
    }

    void settings() {
        char start[32];
        std::snprintf(start, sizeof start, "start %02d:%02d:%02d.%03d\n", uniform(0, 23), uniform(0, 59),
                      uniform(0, 59), uniform(0, 999));
        script_.text += start;
        script_.text += chance(0.8) ? "mouse yes\n" : "mouse no\n";
        script_.text += chance(0.5) ? "joystick yes\n" : "joystick no\n";
        if (!plan_.toneLog.empty()) script_.text += "tones " + plan_.toneLog + "\n";
    }

    void line(const std::string& action) {
        char time[32];
        std::snprintf(time, sizeof time, "at %lld.%03lld ", static_cast<long long>(nowMs_ / 1000),
                      static_cast<long long>(nowMs_ % 1000));
        script_.text += time;
        script_.text += action;
        script_.text += '\n';
    }

    // One input event; the progress shots follow the count.
    void event(const std::string& action) {
        if (full()) return;
        line(action);
        ++script_.events;
        if (script_.events % plan_.eventsPerProgressShot == 0) shotDue_ = true;
    }

    void progressShot() {
        shotDue_ = false;
        script_.eventsBefore.push_back(script_.events);
        script_.quitKeysBefore.push_back(script_.quitKeys);
        line("shot " + progressShotName(static_cast<int>(script_.eventsBefore.size())));
    }

    // Keys that end the program from its resting screen (the menu, the intro).
    bool quitsProgram(const std::string& name) const {
        if (name == "Esc" || name == "F10") return true;
        return korvalinx() ? name == "X" || name == "Q" : name == "x" || name == "q";
    }

    bool keepQuitKey() { return plan_.quitKeyShare > 0 && chance(plan_.quitKeyShare); }

    // Every keystroke goes through here, so that the plan's rules for quit
    // keys and Enter hold for the whole script.
    void key(const std::string& name) {
        if (name == "Enter") {
            enter(false, 0);
            return;
        }
        if (quitsProgram(name)) {
            if (!keepQuitKey()) return;
            ++script_.quitKeys;
        }
        event("key " + name);
    }

    // Enter, optionally after Home and up to four Downs that choose a menu
    // entry. In korvalinx Enter on "Spiel beenden" ends the program; Home at
    // the same instant (which elsewhere does nothing harmful) rules that out,
    // so a bare Enter is a quit key there.
    void enter(bool home, int downs) {
        if (plan_.enter == EnterKeys::None) return;
        if (plan_.enter == EnterKeys::AfterBackspaces)
            for (int k = 0; k < 10; ++k) event("key Backspace");
        bool canQuit = korvalinx() && !home && keepQuitKey();
        if (korvalinx() && !home && !canQuit) home = true;
        if (home) {
            event("key Home");
            downs = std::min(downs, 4);
        }
        for (int k = 0; k < downs; ++k) event("key Down");
        if (full()) return;
        if (canQuit) ++script_.quitKeys;
        ++script_.enterKeys;
        event("key Enter");
    }

    std::string printable() {
        if (chance(0.12)) return kWideCharacters[uniform(0, kWideCharacters.size() - 1)];
        return std::string(1, static_cast<char>(uniform(33, 126)));
    }

    std::string anyKey() {
        if (chance(0.45)) return kNamedKeys[uniform(0, kNamedKeys.size() - 1)];
        return printable();
    }

    void mouse() {
        int roll = uniform(0, 9);
        if (roll < 6) mouseX_ += uniform(-40, 40);
        else if (roll < 9) mouseX_ = uniform(0, 639);
        else mouseX_ = chance(0.5) ? 0 : 639;
        mouseX_ = std::max(0, std::min(639, mouseX_));
        event("mouse " + std::to_string(mouseX_));
    }

    void shift() {
        int side = uniform(0, 1);
        bool hold = chance(0.2) ? held_[side] : !held_[side];  // sometimes a repeat
        held_[side] = hold;
        event(std::string(hold ? "hold " : "release ") + (side == 0 ? "lshift" : "rshift"));
    }

    void joystick() {
        static const int kOdd[] = {-32768, -1, 255, 1000, 32767};
        static const int kEdges[] = {31, 32, 64, 96, 97};
        int value = chance(0.05)   ? kOdd[uniform(0, 4)]
                    : chance(0.15) ? kEdges[uniform(0, 4)]
                                   : uniform(0, 128);
        event("joystick " + std::to_string(value));
    }

    void steer() {
        int roll = uniform(0, 9);
        if (roll < 5) mouse();
        else if (roll < 8) shift();
        else joystick();
    }

    void episode() {
        int roll = uniform(0, 99);
        if (roll < 22) noise();
        else if (roll < 50) playRun();
        else if (roll < 68) nameEntry();
        else if (roll < 88) tour();
        else quiet();
    }

    // Anything, fast.
    void noise() {
        for (int n = uniform(3, 30); n > 0 && !full(); --n) {
            wait(10, 500);
            if (chance(0.65)) key(anyKey());
            else steer();
        }
    }

    // Nothing but steering for a while.
    void quiet() {
        int64_t end = nowMs_ + uniform(1000, 10000);
        while (nowMs_ < end && !full()) {
            wait(20, 250);
            steer();
        }
    }

    // Start a run, steer through it, and use the keys of play now and then.
    void playRun() {
        wait(100, 1500);
        if (korvalinx()) enter(true, 0);
        else key(plan_.enter == EnterKeys::Free && chance(0.5) ? "Enter" : "Space");
        // Mostly short runs, some long enough for the late levels and the
        // classic game's time-out at 4:30.
        double u = unit();
        int64_t end = nowMs_ + 3000 + static_cast<int64_t>(280000 * u * u * u * u);
        while (nowMs_ < end && !full()) {
            wait(10, 120);
            if (chance(0.97)) steer();
            else playKey();
        }
    }

    void playKey() {
        int roll = uniform(0, 9);
        if (roll < 3) {  // pause, and any key to go on
            key(korvalinx() ? (chance(0.5) ? "P" : "Space") : (chance(0.5) ? "p" : "Space"));
            // Long pauses too: the classic clock counts them in at its next tick.
            if (chance(0.7)) wait(200, 4000);
            else wait(5000, 30000);
            key(anyKey());
        } else if (roll < 5 && korvalinx()) {  // device keys, either case
            static const char* kDevices[] = {"J", "j", "M", "m", "T", "t"};
            key(kDevices[uniform(0, 5)]);
        } else if (roll < 6 && korvalinx()) {  // arrows warn
            key(chance(0.5) ? "Left" : "Right");
        } else if (roll < 8) {  // the quit prompt (korvalinx), the end of a run (classic)
            static const char* kPrompt[] = {"Esc", "x", "q", "X", "Q", "F10"};
            key(kPrompt[uniform(0, 5)]);
            // The run's time goes on at the prompt: long waits make runs
            // that qualify for the table even with blind steering.
            if (chance(0.6)) wait(200, 3000);
            else wait(5000, 30000);
            if (chance(0.3)) key(chance(0.5) ? "j" : "Enter");
            else key(chance(0.5) ? "n" : (chance(0.5) ? "Esc" : anyKey()));
        } else {
            key(anyKey());
        }
    }

    // A name as a player types it (or a burst of one `type` line), then
    // Enter, or Esc; the classic list then waits for one more key.
    void nameEntry() {
        wait(300, 4000);
        int length = uniform(0, 12);
        if (chance(0.25) && length > 0) {
            std::string text;
            for (int k = 0; k < length; ++k) {
                std::string c = k > 0 && k + 1 < length && chance(0.1) ? " " : printable();
                if (quitsProgram(c)) {
                    if (keepQuitKey()) ++script_.quitKeys;
                    else c = "_";
                }
                text += c;
            }
            event("type " + text);
        } else {
            for (int k = 0; k < length && !full(); ++k) {
                wait(40, 400);
                if (chance(0.1)) key(chance(0.5) ? "Backspace" : "Left");
                else key(chance(0.1) ? "Space" : printable());
            }
        }
        wait(100, 1500);
        if (chance(0.8)) key("Enter");
        else key("Esc");
        if (!korvalinx()) {
            wait(300, 3000);
            key(printable());
        }
    }

    // The menu's screens (korvalinx) or the intro's waiting (classic).
    void tour() {
        wait(200, 2000);
        if (!korvalinx()) {
            for (int n = uniform(1, 6); n > 0 && !full(); --n) {
                wait(100, 2500);
                if (chance(0.5)) key(chance(0.5) ? "X" : "Q");  // upper case is ignored there
                else key(anyKey());
            }
            return;
        }
        int entry = uniform(0, 4);
        if (chance(0.15)) {  // wander, and take whatever entry that gives
            for (int n = uniform(1, 5); n > 0; --n) {
                static const char* kMoves[] = {"Up", "Down", "Tab", "Space", "End", "Home"};
                key(kMoves[uniform(0, 5)]);
            }
            enter(false, 0);
        } else {
            enter(true, entry);
        }
        int64_t end = nowMs_ + uniform(200, 6000);
        while (nowMs_ < end && !full()) {
            wait(50, 800);
            steer();
        }
        if (entry == 1) {  // the controls dialog: move the marker, then leave
            for (int n = uniform(0, 5); n > 0; --n) {
                wait(80, 700);
                key(chance(0.5) ? "Up" : "Down");
            }
            wait(100, 1000);
            key(chance(0.6) ? "Enter" : "Esc");
        } else {
            key(anyKey());
        }
    }

    std::mt19937 random_;
    const ScriptPlan& plan_;
    GeneratedScript script_;
    int64_t nowMs_ = 0;
    int mouseX_ = 320;
    bool held_[2] = {false, false};
    bool shotDue_ = false;
};

}  // namespace

std::string progressShotName(int k) { return "progress-" + std::to_string(k) + ".png"; }

GeneratedScript generateScript(uint32_t seed, const ScriptPlan& plan) { return Generator(seed, plan).run(); }

}  // namespace test
