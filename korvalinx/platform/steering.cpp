// SPDX-License-Identifier: GPL-3.0-or-later
// Steering the ball: one step of at most two columns per frame, as the
// chosen device asks.
#include "platform/steering.h"

#include "host/host.h"
#include "play/run_state.h"

int16_t controlDevice = kDeviceKeyboard;

namespace {

constexpr int16_t kBallLeftLimit = 90;
constexpr int16_t kBallRightLimit = 230;
constexpr int16_t kBallStep = 2;

struct SteeringWish {
    bool left = false;
    bool right = false;
};

SteeringWish readDevice(int16_t ballX) {
    SteeringWish wish;
    switch (controlDevice) {
        case kDeviceMouse: {
            // The ball follows h/4 + 80 and rests within one pixel of it; in
            // whole numbers h/4 + 81 < x is h + 324 < 4x.
            const int32_t h = host::mouseHorizontal();
            wish.left = h + 324 < 4 * ballX;
            wish.right = h + 316 > 4 * ballX;
            break;
        }
        case kDeviceJoystick: {
            const int16_t j = host::joystickHorizontal();
            wish.left = j < 32;
            wish.right = j > 96;
            break;
        }
        case kDeviceKeyboard: {
            const uint8_t shift = host::shiftFlags();
            wish.left = (shift & host::kLeftShiftHeld) != 0;
            wish.right = (shift & host::kRightShiftHeld) != 0;
            break;
        }
        default:
            break;
    }
    return wish;
}

}  // namespace

void steerBall() {
    const SteeringWish wish = readDevice(run.ballX);
    if (wish.left && run.ballX > kBallLeftLimit) {
        run.ballX = static_cast<int16_t>(run.ballX - kBallStep);
    } else if (wish.right && run.ballX < kBallRightLimit) {
        run.ballX = static_cast<int16_t>(run.ballX + kBallStep);
    }
}
