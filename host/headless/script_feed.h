// SPDX-License-Identifier: GPL-3.0-or-later
// A script's events as virtual time reaches them, in script order: the
// input goes into the machine here; shots, cell dumps and the close are
// left to whoever plays the script (a headless run writes them, a watched
// replay shows the run and takes none).
#pragma once

#include "host/headless/script.h"

#include <cstddef>
#include <cstdint>

namespace host {

class ScriptFeed {
public:
    explicit ScriptFeed(Script script) : script_(std::move(script)) {}

    const Script& script() const { return script_; }
    bool usedUp() const { return next_ == script_.events.size(); }
    // The time of the next event (not usedUp).
    int64_t nextTimeUs() const { return script_.events[next_].timeUs; }
    // The time of the last event (0 without any): how long the script lasts.
    int64_t lastTimeUs() const { return script_.events.empty() ? 0 : script_.events.back().timeUs; }

    // Applies the input events due by limitUs, in script order, up to the
    // first other event (shot, cells, close): that one is taken and
    // returned. Null once every event due is applied.
    const ScriptEvent* applyInputUntil(int64_t limitUs);

private:
    void apply(const ScriptEvent& event) const;

    Script script_;
    size_t next_ = 0;
};

}  // namespace host
