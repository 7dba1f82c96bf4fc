#include "platform/steering.h"

int16_t controlDevice = kDeviceKeyboard;

void steerBall() {}
