// SPDX-License-Identifier: GPL-3.0-or-later
// Steering the ball: the one-frame rule for each device, and the devices as a
// run sees them, with the keys J, M and T.
#include "host/pc/machine.h"
#include "korvalinx/play_helpers.h"
#include "platform/steering.h"
#include "play/run_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SteerCase {
    const char* what;
    int16_t device;
    uint8_t shift;
    int16_t mouse;
    int16_t joystick;
    int16_t from;
    int16_t to;
};

const SteerCase kSteerCases[] = {
    {"left SHIFT", kDeviceKeyboard, host::kLeftShiftHeld, 320, 64, 160, 158},
    {"right SHIFT", kDeviceKeyboard, host::kRightShiftHeld, 320, 64, 160, 162},
    {"no SHIFT", kDeviceKeyboard, 0, 0, 0, 160, 160},
    {"both SHIFTs at 92", kDeviceKeyboard, host::kLeftShiftHeld | host::kRightShiftHeld, 320, 64, 92, 90},
    {"both SHIFTs at 90", kDeviceKeyboard, host::kLeftShiftHeld | host::kRightShiftHeld, 320, 64, 90, 92},
    {"left SHIFT at 90", kDeviceKeyboard, host::kLeftShiftHeld, 320, 64, 90, 90},
    {"right SHIFT at 230", kDeviceKeyboard, host::kRightShiftHeld, 320, 64, 230, 230},
    {"mouse h 320 rests at 160", kDeviceMouse, 0, 320, 64, 160, 160},
    {"mouse h 322 rests at 160", kDeviceMouse, 0, 322, 64, 160, 160},
    {"mouse h 328 from 160", kDeviceMouse, 0, 328, 64, 160, 162},
    {"mouse h 328 rests at 162", kDeviceMouse, 0, 328, 64, 162, 162},
    {"mouse h 316 rests at 160", kDeviceMouse, 0, 316, 64, 160, 160},
    {"mouse h 312 from 160", kDeviceMouse, 0, 312, 64, 160, 158},
    {"mouse h 0 at 90", kDeviceMouse, 0, 0, 64, 90, 90},
    {"mouse h 639 at 228", kDeviceMouse, 0, 639, 64, 228, 230},
    {"mouse h 639 at 230", kDeviceMouse, 0, 639, 64, 230, 230},
    {"mouse ignores SHIFT", kDeviceMouse, host::kLeftShiftHeld, 320, 64, 160, 160},
    {"joystick 31", kDeviceJoystick, 0, 320, 31, 160, 158},
    {"joystick 32", kDeviceJoystick, 0, 320, 32, 160, 160},
    {"joystick 96", kDeviceJoystick, 0, 320, 96, 160, 160},
    {"joystick 97", kDeviceJoystick, 0, 320, 97, 160, 162},
    {"joystick at rest ignores SHIFT", kDeviceJoystick, host::kLeftShiftHeld, 320, 64, 160, 160},
    {"device 0", 0, host::kLeftShiftHeld, 0, 0, 160, 160},
    {"device 4", 4, host::kLeftShiftHeld, 0, 0, 160, 160},
};

TEST(SteerBallTest, MovesTwoColumnsAsTheDeviceAsks) {
    const int16_t savedDevice = controlDevice;
    for (const SteerCase& c : kSteerCases) {
        host::Machine& m = host::machine();
        m.shiftFlags = c.shift;
        m.mouseX = c.mouse;
        m.joystickX = c.joystick;
        controlDevice = c.device;
        run.ballX = c.from;
        steerBall();
        EXPECT_EQ(run.ballX, c.to) << c.what;
    }
    controlDevice = savedDevice;
    host::resetMachine();
}

// The ball's x in each shot of a run steered as the events say.
class SteeringRunTest : public ::testing::Test {
protected:
    test::ScratchDir dir;
    play::RunScript script;
    std::vector<int> shotFrames;

    void SetUp() override { script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter"); }
    // An event in the wait of frame n: input then steers frame n + 1 on.
    void atFrame(int frame, const std::string& action) { script.event(play::timeline().frameEndUs(frame), action); }
    void shotAt(int frame) {
        atFrame(frame, "shot b" + std::to_string(frame) + ".png");
        shotFrames.push_back(frame);
    }
    std::vector<int> ballPositions() {
        atFrame(shotFrames.back() + 1, "shot last.png");
        play::runScript(dir, script);
        std::vector<int> positions;
        for (int frame : shotFrames) {
            positions.push_back(play::ballXIn(test::readShot(dir / ("b" + std::to_string(frame) + ".png"))));
        }
        return positions;
    }
};

TEST_F(SteeringRunTest, ShiftKeysStopAtTheLimitsAndAlternateWhenBothAreHeld) {
    script.setting("mouse no");  // the keyboard is then the device from the start
    atFrame(1, "hold lshift");
    shotAt(40);  // 35 frames reach 90
    atFrame(40, "hold rshift");
    shotAt(41);
    shotAt(42);
    shotAt(43);
    atFrame(43, "release lshift");
    shotAt(112);  // 69 frames from 92 reach 230
    shotAt(120);
    EXPECT_EQ(ballPositions(), (std::vector<int>{90, 92, 90, 92, 230, 230}));
}

TEST_F(SteeringRunTest, MouseFollowsAQuarterOfItsPositionAndRestsWithinOnePixel) {
    atFrame(1, "mouse 322");
    shotAt(10);
    atFrame(10, "mouse 328");
    shotAt(11);
    shotAt(20);
    atFrame(20, "mouse 320");
    shotAt(30);
    atFrame(30, "mouse 0");
    shotAt(70);
    atFrame(70, "mouse 639");
    shotAt(150);
    EXPECT_EQ(ballPositions(), (std::vector<int>{160, 162, 162, 160, 90, 230}));
}

TEST_F(SteeringRunTest, DeviceKeysSwitchBetweenJoystickMouseAndKeyboard) {
    script.setting("joystick yes");
    atFrame(1, "key J");
    atFrame(1, "joystick 0");
    shotAt(6);  // five frames left
    atFrame(6, "joystick 96");
    shotAt(10);
    atFrame(10, "key t");
    atFrame(10, "joystick 128");
    shotAt(14);  // the keyboard with no SHIFT held: still
    atFrame(14, "key m");
    shotAt(30);  // the mouse at 320 brings it back to 160
    EXPECT_EQ(ballPositions(), (std::vector<int>{150, 150, 150, 160}));
}

TEST_F(SteeringRunTest, JoystickKeyWithoutAJoystickLeavesTheBallStill) {
    script.setting("joystick no");
    atFrame(1, "key j");
    atFrame(1, "joystick 0");
    atFrame(1, "hold lshift");
    shotAt(20);
    EXPECT_EQ(ballPositions(), (std::vector<int>{160}));
}

TEST_F(SteeringRunTest, MouseKeyWithoutAMouseDriverKeepsTheDevice) {
    script.setting("mouse no");
    atFrame(1, "hold lshift");
    atFrame(6, "release lshift");
    shotAt(10);  // the keyboard moved it to 150
    atFrame(10, "key M");
    atFrame(10, "mouse 0");
    atFrame(10, "hold rshift");
    shotAt(15);  // still the keyboard: right
    EXPECT_EQ(ballPositions(), (std::vector<int>{150, 160}));
}

}  // namespace

namespace {

// The device chosen in the controls dialog is the one that steers the next
// run: each device is made to want a different direction.
struct DialogChoice {
    const char* name;
    std::vector<const char*> dialogKeys;
    int ballX;  // after five frames
};

void PrintTo(const DialogChoice& c, std::ostream* out) { *out << c.name; }

class DialogChoiceSteersTheRun : public ::testing::TestWithParam<DialogChoice> {};

TEST_P(DialogChoiceSteersTheRun, WithTheChosenDevice) {
    play::RunScript script;
    script.setting("joystick yes");
    int64_t us = 100000;
    auto key = [&](const char* name) {
        script.event(us, std::string("key ") + name);
        us += 50000;
    };
    key("Down");   // "Steuerung"
    key("Enter");
    for (const char* name : GetParam().dialogKeys) key(name);
    key("Esc");
    key("Up");     // back to "Spiel starten"
    ASSERT_LT(us, static_cast<int64_t>(play::kStartKeySeconds * 1e6));
    script.event(static_cast<int64_t>(play::kStartKeySeconds * 1e6), "key Enter");
    const int64_t frame1 = play::timeline().frameEndUs(1);
    script.event(frame1, "hold rshift");   // the keyboard wants right
    script.event(frame1, "joystick 0");    // the joystick wants left
    script.event(frame1, "mouse 320");     // the mouse wants the ball at rest
    script.event(play::timeline().frameEndUs(6), "shot b.png");
    script.event(play::timeline().frameEndUs(7), "shot last.png");
    test::ScratchDir dir;
    play::runScript(dir, script);
    EXPECT_EQ(play::ballXIn(test::readShot(dir / "b.png")), GetParam().ballX);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DialogChoiceSteersTheRun,
    ::testing::Values(DialogChoice{"MouseKept", {}, 160}, DialogChoice{"Joystick", {"Up"}, 150},
                      DialogChoice{"KeyboardUpwards", {"Up", "Up"}, 170},
                      DialogChoice{"KeyboardDownwards", {"Down"}, 170}),
    [](const ::testing::TestParamInfo<DialogChoice>& param) { return std::string(param.param.name); });

}  // namespace
