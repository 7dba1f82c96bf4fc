// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/top_ten.h"

#include "classic/classic.h"
#include "classic/classic_clock.h"
#include "classic/ega_screen.h"
#include "classic/line_input.h"
#include "common/keystroke.h"

namespace classic {

// Shows the ten best runs and, after a run, enters the new one. runTopTen loads the list into the
// shared topTen, places the run's time, lets the player type a name over the drawn list, saves,
// and shows the result until a key is pressed.
TopTenTable topTen;

namespace {

constexpr int16_t kNameColumn = 16;
// Under the last place, inside the frame.
constexpr int16_t kSaveFailureRow = 19;
constexpr int16_t kSaveFailureColumn = 9;
constexpr int16_t kSaveFailureColour = 12;  // light red

// Place 1 stands on row 8, place 10 on row 17.
int16_t placeRow(int place) { return static_cast<int16_t>(7 + place); }

void frameNameField(int place) {
    int16_t top = static_cast<int16_t>(8 * place + 46);
    int16_t bottom = static_cast<int16_t>(8 * place + 56);
    box(118, top, 200, bottom, 15);
    box(117, static_cast<int16_t>(top - 1), 201, static_cast<int16_t>(bottom + 1), 0);
}

std::string enterName(int place) {
    frameNameField(place);
    setGraphicsCursor(placeRow(place), kNameColumn);
    return readLineWithEcho(placeRow(place), kNameColumn, kNameInputLength);
}

// The player started from the desktop sees no standard error: the final list
// says that it was not kept; it stays until a key is pressed.
void showSaveFailure() {
    setGraphicsTextColour(kSaveFailureColour);
    writeGraphicsText(kSaveFailureRow, kSaveFailureColumn, "Liste nicht gespeichert!");
    setGraphicsTextColour(3);
}

}  // namespace

void showTopTen() {
    circle(160, 100, 157, 8, 0.62);
    fill(0, 0, 15, 8);
    circle(160, 100, 158, 7, 0.62);
    setGraphicsTextColour(11);
    writeGraphicsText(6, 14, "Die besten Zehn");
    setGraphicsTextColour(3);
    for (int place = 1; place <= kTopTenPlaces; ++place) {
        const TopTenEntry& entry = topTen.place[place - 1];
        std::string text = signedNumberText(place) + "- " + entry.name;
        // The number 10 is one character longer, so its line starts a column earlier; each name
        // then begins at kNameColumn.
        writeGraphicsText(placeRow(place), place == 10 ? 10 : 11, text.c_str());
        writeGraphicsText(placeRow(place), 27, signedNumberText(entry.seconds).c_str());
    }
}

ClassicScreen runTopTen() {
    disableClock();
    clearEgaScreen();
    int16_t seconds = run.elapsedSeconds;
    int entryPlace = 0;
    bool saveFailed = false;
    if (loadTopTen(topTen)) {
        // The new entry has an empty name, which leaves its field blank for typing; 0 means no
        // place, and the list is only shown.
        entryPlace = insertRun(topTen, seconds);
    } else {
        // A new list: the run takes place 1 whatever its time.
        topTen.place[0].seconds = seconds;
        entryPlace = 1;
    }
    if (entryPlace > 0) {
        showTopTen();
        std::string name = enterName(entryPlace);
        // The input line accepts more characters than the list stores, so the rest is cut here.
        if (name.size() > kStoredNameLength) name.resize(kStoredNameLength);
        topTen.place[entryPlace - 1].name = name;
        // A copy, because saveTopTen takes the entry by reference and may overwrite the whole
        // table it came from.
        const TopTenEntry entered = topTen.place[entryPlace - 1];
        // With an empty name the run appears in the final list but is not written to the file.
        if (!name.empty()) saveFailed = !saveTopTen(entered, topTen);
    }
    clearEgaScreen();
    // Drawn again because saving may have replaced topTen with a list changed in the meantime.
    showTopTen();
    if (saveFailed) showSaveFailure();
    // Drops keys typed ahead, which would otherwise dismiss the list at once.
    discardKeystrokes();
    waitKeystroke();
    return ClassicScreen::Intro;
}

}  // namespace classic
