// The clock rules of a real-time run: BIOS ticks from the time of day, and
// the schedule of paced steps.
#pragma once

#include <cstdint>

namespace host {

// The BIOS tick count at a time given in microseconds since midnight of the
// start day (past midnight it goes on counting).
uint32_t biosTickAt(int64_t sinceMidnightUs);

// The first microsecond after sinceMidnightUs at which the tick count has
// changed.
int64_t nextTickChangeAfter(int64_t sinceMidnightUs);

struct PacedStepPlan {
    int64_t waitUntilUs;  // sleep until then (not at all when it has passed)
    int64_t stepEndUs;    // where the schedule of the next step starts from
};

// A step returns periodUs after the end of the previous one. When the program
// is late the step ends at once and the schedule keeps its beat, so later
// steps catch up and no time is lost; but when it is more than a whole period
// late the schedule starts again from now rather than hurry through a burst
// of steps.
PacedStepPlan planPacedStep(int64_t previousEndUs, int64_t nowUs, uint32_t periodUs);

}  // namespace host
