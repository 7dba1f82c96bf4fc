#include "play/sprites.h"

void drawBall() {}
