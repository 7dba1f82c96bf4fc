// The schedule of paced steps in a real-time run.
#pragma once

#include <cstdint>

namespace host {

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
