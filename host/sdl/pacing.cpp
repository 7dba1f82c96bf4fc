/*
 * Plans a step's end: after 1000 with period 100, now 1150 gives 1100, but 1201 gives 1201.
 */
#include "host/sdl/pacing.h"

namespace host {

PacedStepPlan planPacedStep(int64_t previousEndUs, int64_t nowUs, uint32_t periodUs) {
    int64_t due = previousEndUs + periodUs;
    if (nowUs - due > int64_t{periodUs}) return {nowUs, nowUs};
    return {due, due};
}

}  // namespace host
