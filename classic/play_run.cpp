#include "classic/classic.h"

namespace classic {

ClassicRun run;

ClassicScreen playRun() { return ClassicScreen::Intro; }

}  // namespace classic
