// SPDX-License-Identifier: GPL-3.0-or-later
// The machine time of a real-time run. It follows the same rules as the
// virtual clock of a scripted run (a paced step adds its period, a tick wait
// runs to the tick change, a key wait to the key's arrival) and is tied to
// the wall clock only by an anchor: machine time t is due on the wall clock
// at anchorWall + (t - anchorMachine) / speed. A wait ends when the wall
// clock has reached it. Being late shortens the next waits until the run is
// back in step; it never changes the machine times the game sees. The speed
// is 1 but where a watched replay runs faster.
#pragma once

#include <cstdint>

namespace host {

class MachineClock {
public:
    // Machine time 0 is due at wallStartUs.
    explicit MachineClock(int64_t wallStartUs) : anchorWallUs_(wallStartUs) {}

    int64_t nowUs() const { return nowUs_; }
    // When machine time timeUs is due on the wall clock.
    int64_t wallDueUs(int64_t timeUs) const { return anchorWallUs_ + (timeUs - anchorMachineUs_) / speed_; }
    // The machine time the wall clock stands for now (never before nowUs).
    int64_t machineTimeAt(int64_t wallUs) const;

    // A wait to targetUs begins at wallUs. A run that is further behind than
    // the wait itself lasts does not hurry through a burst of waits: the
    // wall clock is taken as the new beat instead.
    void beginWait(int64_t targetUs, int64_t wallUs);
    // The wait has reached its end: machine time is targetUs now.
    void endWait(int64_t targetUs) { nowUs_ = targetUs; }

    // The machine stands still from wallUs on (nothing becomes due), until
    // goOn: the time between is no machine time.
    void standStill(int64_t wallUs);
    void goOn(int64_t wallUs);
    bool standingStill() const { return stillSinceUs_ >= 0; }

    // From wallUs on, machine time runs speed times as fast as the wall
    // clock; what is due before stays as it was.
    void setSpeed(int speed, int64_t wallUs);
    int speed() const { return static_cast<int>(speed_); }

private:
    int64_t nowUs_ = 0;
    int64_t anchorMachineUs_ = 0;
    int64_t anchorWallUs_;
    int64_t speed_ = 1;
    int64_t stillSinceUs_ = -1;
};

}  // namespace host
