// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/session_inputs.h"

#include "server/digest.h"

namespace server {

namespace {

// The action of an event line ("at 1.5 key Enter": "key"), or empty for a
// line that is no event.
std::string_view eventAction(std::string_view line) {
    if (line.rfind("at ", 0) != 0) return {};
    // A missing part is handed on as npos through the next two steps, so a line cut short, such as
    // "at 1.5", ends as no event.
    const size_t time = line.find_first_not_of(' ', 3);
    const size_t gap = time == std::string_view::npos ? time : line.find(' ', time);
    const size_t action = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
    if (action == std::string_view::npos) return {};
    const size_t end = line.find_first_of(" \r", action);
    return line.substr(action, end == std::string_view::npos ? std::string_view::npos : end - action);
}

bool isInput(std::string_view action) {
    for (std::string_view input : {"key", "type", "hold", "release", "mouse", "joystick"})
        if (action == input) return true;
    return false;
}

}  // namespace

SessionInputs sessionInputsOf(std::string_view recording) {
    size_t firstEvent = std::string_view::npos;
    size_t inputsEnd = 0;
    for (size_t start = 0; start < recording.size();) {
        const size_t newline = recording.find('\n', start);
        // Takes the newline in, so the prefixes below end on whole lines; a last line without one
        // ends at the end of the recording.
        const size_t end = newline == std::string_view::npos ? recording.size() : newline + 1;
        const std::string_view action = eventAction(recording.substr(start, end - start));
        if (!action.empty() && firstEvent == std::string_view::npos) firstEvent = start;
        // Before the first event each line counts; after it only an input moves the end. With
        // settings to byte 40, a key to 60, another event to 75, a key to 95 and another event to
        // 110, inputsEnd is 95: the event between the keys stays, the last one falls away.
        if (firstEvent == std::string_view::npos || isInput(action)) inputsEnd = end;
        start = end;
    }
    // Without any event the whole recording is settings, and both digests are the same.
    const std::string_view settings = recording.substr(0, firstEvent == std::string_view::npos ? recording.size()
                                                                                                : firstEvent);
    const std::string_view inputs = recording.substr(0, inputsEnd);
    return SessionInputs{sha256Hex(settings), static_cast<int64_t>(inputs.size()), sha256Hex(inputs)};
}

}  // namespace server
