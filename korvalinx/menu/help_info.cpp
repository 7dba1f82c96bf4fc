// SPDX-License-Identifier: GPL-3.0-or-later
// The help and info screens: a heading with a rule, the game's name, lines of
// text, and a wait for any key.
#include "menu/menu.h"
#include "platform/screen.h"

#include <cstddef>

namespace {

// Shows two fixed text screens, each from a table of lines that carry their own position and
// colour. Both clear the screen, draw the heading, write their table and wait for a key before
// they return to the menu. The selected font stays in force for the writes that follow, so the
// order of selectFont and writeText matters.
struct TextLine {
    int16_t row;
    int16_t column;
    int16_t colour;
    const char* text;
};

constexpr int16_t kHeadingColour = 76;
constexpr int16_t kSubtitleColour = 40;

// Umlauts are code page 437 bytes: \x81 is ü, \x94 is ö, \xE1 is ß. A digit or a letter from a to
// f directly after such an escape would be read as part of it.
const TextLine kHelpLines[] = {
    {8, 1, 27, "Steuere die gr\x81ne Kugel nach links und"},
    {9, 5, 27, "rechts, um den herabfallenden"},
    {10, 8, 27, "Quadraten auszuweichen!"},
    {11, 4, 27, "Die Kugel kann mit der Maus, dem"},
    {12, 2, 27, "Joystick oder der Tastatur gesteuert"},
    {13, 2, 27, "werden. Auf der Tastatur m\x81ssen die"},
    {14, 1, 27, "beiden Umschalttasten (Shift) benutzt"},
    {15, 16, 27, "werden!"},
    {17, 5, 31, "Versuche, so lange wie m\x94glich"},
    {18, 13, 31, "durchzuhalten!"},
    {20, 1, 29, "Jede halbe Minute werden die Quadrate"},
    {21, 10, 29, "deutlich schneller!"},
    {23, 15, 2, "Viel Spa\xE1!"},
};

// Each line is centred in the 40 columns.
const TextLine kInfoLines[] = {
    {9, 3, 2, "Freeware vom Korva Linx Team, 2026"},
    {13, 2, 28, "Programmiert vom Korva Linx Team auf"},
    {14, 11, 28, "einem Linux-PC mit"},
    {15, 4, 28, "der Programmiersprache C++ (GCC)"},
    {19, 13, 25, "Grafikroutinen"},
    {20, 5, 25, "eigene Routinen, ganz in C++20"},
};

// N is deduced from the array, so a line can be added to either table without a count to update.
template <std::size_t N>
void writeLines(const TextLine (&lines)[N]) {
    for (const TextLine& line : lines) writeText(line.row, line.column, line.colour, line.text);
}

}  // namespace

ScreenId showHelp() {
    clearScreen();
    selectFont(3);
    writeText(1, 18, kHeadingColour, "Hilfe");
    drawHeadingRule();
    selectFont(2);
    writeText(3, 15, kSubtitleColour, "Korva Linx");
    selectFont(1);
    writeLines(kHelpLines);
    waitAnyKey();
    return ScreenId::Menu;
}

ScreenId showInfo() {
    clearScreen();
    selectFont(3);
    writeText(1, 18, kHeadingColour, "Info");
    drawHeadingRule();
    // Written in font 3 like the heading, where the help screen changes to font 2.
    writeText(3, 15, kSubtitleColour, "Korva Linx");
    selectFont(1);
    writeLines(kInfoLines);
    waitAnyKey();
    return ScreenId::Menu;
}
