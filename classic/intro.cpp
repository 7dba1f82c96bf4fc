#include "classic/classic.h"
#include "host/host.h"

namespace classic {

int16_t titleHue = 0;
int16_t glintColumn = 12;

ClassicScreen runIntro() { host::endProgram(0); }

}  // namespace classic
