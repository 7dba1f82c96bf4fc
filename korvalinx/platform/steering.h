// SPDX-License-Identifier: GPL-3.0-or-later
// Steering the ball with the SHIFT keys, a joystick or the mouse.
#pragma once

#include <cstdint>

inline constexpr int16_t kDeviceKeyboard = 1;
inline constexpr int16_t kDeviceJoystick = 2;
inline constexpr int16_t kDeviceMouse = 3;

extern int16_t controlDevice;

// Moves RunState::ballX by 2 at most, as the chosen device asks.
void steerBall();
