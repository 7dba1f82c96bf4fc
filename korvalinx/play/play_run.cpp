#include "play/play_run.h"

ScreenId playRun() { return ScreenId::Menu; }
