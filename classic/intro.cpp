// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic.h"
#include "classic/text_screen.h"
#include "common/keystroke.h"
#include "common/sound_time.h"
#include "host/host.h"

namespace classic {

// Kept from one visit of the intro to the next, so the colours run on.
int16_t titleHue = 0;
// Unlike titleHue, set back to the first column by buildIntroScreen on each visit.
int16_t glintColumn = 12;

namespace {

constexpr int16_t kTitleRow = 3;
constexpr int16_t kTitleFirstColumn = 19;
constexpr int16_t kTitleLastColumn = 27;  // the product name's nine cells
constexpr int16_t kGlintRow = 17;
constexpr int16_t kGlintFirstColumn = 12;
constexpr int16_t kGlintLastColumn = 72;  // four past the row's text, to restore it
constexpr double kStepSeconds = 0.03;     // one clock tick

struct IntroLine {
    int16_t row;
    int16_t column;
    uint8_t colour;
    const char* text;
};

// The octal escapes are code page 437 bytes: \201 is the u umlaut, \341 the sharp s. An octal
// escape ends after three digits, while a hexadecimal one would take in a following letter such as
// e.
constexpr IntroLine kIntroLines[] = {
    {3, 19, 7, "KORVALINX  (C) 1993 Korva Linx Team"},
    {5, 12, 7, "Sie steuern den gelben Kreis mit der Maus nach links und"},
    {6, 11, 7, "rechts, um den herabfallenden gro\341en Kreisen auszuweichen."},
    {7, 27, 7, "Maus unbedingt erforderlich!"},
    {8, 11, 7, "Dr\201cken Sie Esc, um das Spiel zu beenden, ohne die Besten-"},
    {9, 10, 7, "liste zu speichern. Dr\201cken Sie die Leertaste, um eine Pause"},
    {10, 12, 7, "zu machen, dann eine beliebige Taste, um weiterzumachen."},
    {12, 20, 7, "Weitere Programme erhalten Sie beim Korva Linx Team"},
    {13, 43, 7, "Musterstra\341e 1"},
    {14, 43, 7, "12345 Musterstadt"},
    {17, 12, 8, "Enter dr\201cken, um anzufangen. Esc dr\201cken, um zu beenden."},
};

void buildIntroScreen() {
    setTextMode();
    setTextColour(7, 0);
    clearTextScreen();
    hideCursor();
    for (const IntroLine& introLine : kIntroLines) {
        setTextColour(introLine.colour, 0);
        writeTextAt(introLine.row, introLine.column, introLine.text);
    }
    // Keys typed before the intro was up would otherwise start or quit at once.
    discardKeystrokes();
    glintColumn = kGlintFirstColumn;
}

bool isQuitKey(const Keystroke& key) {
    return key.isChar(keycode::kEsc) || key.isChar('x') || key.isChar('q') || key.isExtended(scan::kF10);
}

bool isStartKey(const Keystroke& key) { return key.isChar(keycode::kEnter) || key.isChar(keycode::kBlank); }

// runIntro relies on this not returning: it has no exit of its own after a quit key.
[[noreturn]] void quitFromIntro() {
    setTextColour(7, 0);
    clearTextScreen();
    host::endProgram(0);
}

void stepTitleCycle() {
    for (int16_t column = kTitleFirstColumn; column <= kTitleLastColumn; ++column) {
        setCellAttribute(kTitleRow, column, static_cast<uint8_t>(titleHue));
        titleHue = titleHue <= 14 ? static_cast<int16_t>(titleHue + 1) : int16_t{1};
    }
    // The nine cells moved the hue on by nine, so taking off ten starts the next step one hue
    // lower and the colours travel one cell to the right. A start of 14 paints 14, 15, then 1 to
    // 7, leaves 8, and 8 - 10 + 15 gives 13.
    titleHue = static_cast<int16_t>(titleHue - 10);
    if (titleHue < 1) titleHue = static_cast<int16_t>(titleHue + 15);
}

// Three writes are enough for a five-cell trail, since cells keep their attribute between steps:
// the head and the cell behind it show 15, the next two 7, and the fifth is back at the row's own
// 8.
void stepGlint() {
    setCellAttribute(kGlintRow, static_cast<int16_t>(glintColumn - 4), 8);
    setCellAttribute(kGlintRow, static_cast<int16_t>(glintColumn - 2), 7);
    setCellAttribute(kGlintRow, glintColumn, 15);
    glintColumn = glintColumn >= kGlintLastColumn ? kGlintFirstColumn : static_cast<int16_t>(glintColumn + 1);
}

}  // namespace

ClassicScreen runIntro() {
    buildIntroScreen();
    for (;;) {
        // Takes one keystroke per step without waiting for it, so the colours keep moving; keys
        // that neither start nor quit are dropped.
        Keystroke key = pollKeystroke();
        if (isStartKey(key)) return ClassicScreen::Run;
        if (isQuitKey(key)) quitFromIntro();
        stepTitleCycle();
        stepGlint();
        waitSeconds(kStepSeconds);
    }
}

}  // namespace classic
