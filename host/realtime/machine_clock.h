// The machine time of a real-time run. It follows the same rules as the
// virtual clock of a scripted run (a paced step adds its period, a tick wait
// runs to the tick change, a key wait to the key's arrival) and is tied to
// the wall clock only by an offset: the wall time at which machine time t is
// due is t + offset. A wait ends when the wall clock has reached it. Being
// late shortens the next waits until the run is back in step; it never
// changes the machine times the game sees.
#pragma once

#include <cstdint>

namespace host {

class MachineClock {
public:
    // Machine time 0 is due at wallStartUs.
    explicit MachineClock(int64_t wallStartUs) : offsetUs_(wallStartUs) {}

    int64_t nowUs() const { return nowUs_; }
    // When machine time timeUs is due on the wall clock.
    int64_t wallDueUs(int64_t timeUs) const { return timeUs + offsetUs_; }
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

private:
    int64_t nowUs_ = 0;
    int64_t offsetUs_;
    int64_t stillSinceUs_ = -1;
};

}  // namespace host
