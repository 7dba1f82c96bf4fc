#include "classic/classic.h"

namespace classic {

ClassicScreen runTopTen() { return ClassicScreen::Intro; }
void showTopTen() {}

}  // namespace classic
