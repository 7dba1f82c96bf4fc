// SPDX-License-Identifier: GPL-3.0-or-later
// The random scripts keep the rules the endurance checks build on: a script
// the games reject, a quit key where none may be, or an Enter that could
// confirm a name in a session meant to confirm none would make those checks
// pass or fail for the wrong reason.
#include "host/headless/script.h"
#include "support/script_generator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::EventKind;
using test::EnterKeys;
using test::Game;

// The scan code defaults to 0 and must match too, so isKey(event, kEnter) is false for an Enter
// event that carries a scan code. Keys without a character are asked for as ascii 0 plus their
// scan code.
bool isKey(const host::ScriptEvent& event, uint8_t ascii, uint8_t scan = 0) {
    return event.kind == EventKind::Key && event.key.ascii == ascii && event.key.scan == scan;
}

// The events one by one as the keyboard gets them: a `type` line's event
// becomes one Key event per character.
std::vector<host::ScriptEvent> oneByOne(const host::Script& script) {
    std::vector<host::ScriptEvent> events;
    for (const host::ScriptEvent& event : script.events) {
        if (event.kind != EventKind::Type) {
            events.push_back(event);
            continue;
        }
        for (char code : script.text(event)) {
            // Copying the whole event keeps its timeUs, so all characters of one type line share
            // an instant. The search for Backspaces before an Enter depends on that.
            host::ScriptEvent key = event;
            key.kind = EventKind::Key;
            // The cast keeps codes above 127 positive where char is signed. Scan 0 lets a typed
            // character match isKey just as a single key event does.
            key.key = host::BiosKey{static_cast<uint8_t>(code), 0};
            events.push_back(key);
        }
    }
    return events;
}

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr uint8_t kHomeScan = 71, kDownScan = 80, kF10Scan = 68;

struct RulesCase {
    const char* label;
    Game game;
    double quitKeyShare;
    EnterKeys enter;
};

void PrintTo(const RulesCase& c, std::ostream* out) { *out << c.label; }

// The fixture has the same name as the generator's result type, which is why the test body spells
// that one test::GeneratedScript.
class GeneratedScript : public testing::TestWithParam<RulesCase> {};

TEST_P(GeneratedScript, ParsesAndKeepsItsPlan) {
    const RulesCase& c = GetParam();
    test::ScriptPlan plan;
    plan.game = c.game;
    plan.events = 20000;
    plan.quitKeyShare = c.quitKeyShare;
    plan.enter = c.enter;
    const test::GeneratedScript script = test::generateScript(77, plan);
    EXPECT_EQ(script.text, test::generateScript(77, plan).text) << "the same seed must give the same script";
    EXPECT_NE(script.text, test::generateScript(78, plan).text);

    host::Script parsed;
    std::string error;
    ASSERT_TRUE(host::parseScript(script.text, parsed, error)) << error;
    ASSERT_FALSE(parsed.events.empty());
    EXPECT_EQ(parsed.events.back().kind, EventKind::Shot) << "a progress shot ends every script";
    // eventsBefore holds one entry per progress shot, so its size is also the number in the last
    // shot's name.
    EXPECT_EQ(parsed.text(parsed.events.back()), test::progressShotName(static_cast<int>(script.eventsBefore.size())));
    EXPECT_EQ(script.eventsBefore.back(), plan.events);

    // Only one case of each letter counts as a quit key: capitals for Korvalinx, small letters for
    // Classic. The other case may appear even in a script without quit keys.
    const uint8_t quitLetters[2] = {static_cast<uint8_t>(c.game == Game::Korvalinx ? 'X' : 'x'),
                                    static_cast<uint8_t>(c.game == Game::Korvalinx ? 'Q' : 'q')};
    int quitKeys = 0;
    int enters = 0;
    int shots = 0;
    const std::vector<host::ScriptEvent> events = oneByOne(parsed);
    for (size_t k = 0; k < events.size(); ++k) {
        const host::ScriptEvent& event = events[k];
        if (event.kind == EventKind::Shot) {
            // Counting up before the comparison demands the names of shots 1, 2, 3 and so on
            // without a gap, which progressShots needs to find how far a run got.
            EXPECT_EQ(parsed.text(event), test::progressShotName(++shots));
            continue;
        }
        const bool quit = isKey(event, kEsc) || isKey(event, 0, kF10Scan) || isKey(event, quitLetters[0]) ||
                          isKey(event, quitLetters[1]);
        quitKeys += quit;
        if (!isKey(event, kEnter)) continue;
        ++enters;
        ASSERT_NE(c.enter, EnterKeys::None) << "an Enter at event " << k;
        // What stands before Enter at the same instant: Backspaces, then Home and Downs.
        size_t first = k;
        // Walks back over Home and Down only while the time stays the same. With ten Backspaces at
        // 0 to 9, Home at 10, Downs at 11 and 12 and Enter at 13, first ends at 10. For a bare
        // Enter it stays at k, and home is false.
        while (first > 0 && events[first - 1].timeUs == event.timeUs && events[first - 1].kind == EventKind::Key &&
               (isKey(events[first - 1], 0, kDownScan) || isKey(events[first - 1], 0, kHomeScan)))
            --first;
        const bool home = first < k && isKey(events[first], 0, kHomeScan);
        if (c.game == Game::Korvalinx && c.quitKeyShare == 0) {
            EXPECT_TRUE(home) << "a bare Enter at event " << k;
        }
        if (home) {
            // Counts the keys between Home and Enter: four Downs give 4 and pass, a fifth fails.
            EXPECT_LE(k - first - 1, 4u) << "past the last entry but one at event " << k;
        }
        if (c.enter == EnterKeys::AfterBackspaces) {
            int backspaces = 0;
            // Starts below Home and the Downs, or right below a bare Enter. Backspaces from an
            // earlier instant do not count towards the ten.
            for (size_t j = first; j > 0 && isKey(events[j - 1], kBackspace); --j) {
                if (events[j - 1].timeUs != event.timeUs) break;
                ++backspaces;
            }
            EXPECT_GE(backspaces, 10) << "an Enter without ten Backspaces at event " << k;
        }
    }
    EXPECT_EQ(shots, static_cast<int>(script.eventsBefore.size()));
    // The endurance test takes enterKeys as the upper limit for new table places, so a wrong count
    // there would loosen or break that check.
    EXPECT_EQ(enters, script.enterKeys);
    if (c.quitKeyShare == 0) {
        EXPECT_EQ(quitKeys, 0);
    } else {
        EXPECT_GT(quitKeys, 0);
    }
    if (c.enter != EnterKeys::None) {
        // Without this lower limit a script with hardly an Enter would pass, as the checks in the
        // loop run only when one is met.
        EXPECT_GT(enters, 20) << "runs and menu entries are started by Enter";
    }
}

const RulesCase kRules[] = {
    {"korvalinx_without_quit_keys", Game::Korvalinx, 0.0, EnterKeys::Free},
    {"classic_without_quit_keys", Game::Classic, 0.0, EnterKeys::Free},
    {"korvalinx_sessions", Game::Korvalinx, 0.1, EnterKeys::Free},
    {"korvalinx_without_names", Game::Korvalinx, 0.1, EnterKeys::AfterBackspaces},
    {"classic_without_enter", Game::Classic, 0.1, EnterKeys::None},
};

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Plans, GeneratedScript, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RulesCase>& param) { return std::string(param.param.label); });

}  // namespace
