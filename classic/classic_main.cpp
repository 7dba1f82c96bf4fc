// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/classic.h"

namespace classic {

// Loops without end: each screen runs until it returns the one to follow, and the program ends
// from the intro's quit key.
void classicMain() {
    ClassicScreen next = ClassicScreen::Intro;
    for (;;) {
        switch (next) {
        case ClassicScreen::Intro: next = runIntro(); break;
        case ClassicScreen::Run: next = playRun(); break;
        case ClassicScreen::TopTen: next = runTopTen(); break;
        }
    }
}

}  // namespace classic
