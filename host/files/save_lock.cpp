// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files/save_lock.h"

#include <cstdio>
#include <thread>
#include <utility>

namespace host {

namespace {

// Holds the process-wide state for waiting on a save lock and for the messages about it. A waiter
// calls waitBeforeNextLockTry between two tries, which runs the installed service or, without one,
// sleeps.
std::function<void(std::chrono::milliseconds)> waitService;
bool inWaitService = false;
const char* programName = "korvalinx";
bool refusalTold = false;

}  // namespace

void setSaveLockWaitService(std::function<void(std::chrono::milliseconds)> service) {
    waitService = std::move(service);
}

void waitBeforeNextLockTry() {
    if (!waitService || inWaitService) {
        std::this_thread::sleep_for(kSaveLockRetry);
        return;
    }
    // Marks the service as running, so that a save made inside it sleeps while it waits instead of
    // entering the service again.
    inWaitService = true;
    try {
        waitService(kSaveLockRetry);
    } catch (...) {
        // Without this reset, every later wait would only sleep once the service had thrown.
        inWaitService = false;
        throw;
    }
    inWaitService = false;
}

std::string lockHeldTooLong(const std::string& shownFolder) {
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(kSaveLockDeadline).count());
    return "another program has been saving in the folder " + (shownFolder.empty() ? std::string(".") : shownFolder) +
           " for " + std::to_string(seconds) + " seconds and holds its lock";
}

// Only the pointer is kept, so the text must outlive every later message.
void setSaveMessagesProgramName(const char* name) { programName = name; }

void tellLocksRefused(const std::string& shownFolder, const std::string& reason) {
    if (refusalTold) return;
    refusalTold = true;
    std::fprintf(stderr, "%s: the folder %s cannot be locked (%s); saves go on without a lock\n", programName,
                 shownFolder.empty() ? "." : shownFolder.c_str(), reason.c_str());
}

}  // namespace host
