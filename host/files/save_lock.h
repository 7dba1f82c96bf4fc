// SPDX-License-Identifier: GPL-3.0-or-later
// What the save locks of every platform share: how long a save waits for
// another program's lock, what the window does meanwhile, and the one word
// on standard error when a file system refuses locks.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace host {

// A save waits this long for a lock that another program holds (counted
// anew at each change the holders' saves make, where they are watched); a
// program stopped while saving must not stop every other game's save for
// ever.
inline constexpr std::chrono::milliseconds kSaveLockDeadline{5000};
// How long one wait lasts between two tries.
inline constexpr std::chrono::milliseconds kSaveLockRetry{10};

// The window's service while a save waits for a lock (it reads its events
// and repaints, so that it never stands frozen): called with the longest
// time it may take. None, the default, sleeps. A lock taken inside the
// service itself sleeps while it waits.
void setSaveLockWaitService(std::function<void(std::chrono::milliseconds)> service);

// One wait between two tries to take a lock.
void waitBeforeNextLockTry();

// When a program that waits for a lock gives up: once its patience has
// passed with nothing changed that Seen (a platform's look at the file and
// its folder, made from the file) tells apart. Each change counts the
// patience anew, so that a save behind a long line of other games' saves
// waits for its turn, while a holder that does nothing (a game stopped
// halfway through its save) fails every waiter in time.
template <typename Seen, typename File>
class LockPatienceOf {
public:
    explicit LockPatienceOf(const File& file, std::chrono::milliseconds patience = kSaveLockDeadline)
        : file_(file), patience_(patience), seen_(file), deadline_(std::chrono::steady_clock::now() + patience) {}

    bool exhausted() {
        const Seen now(file_);
        if (now == seen_) return std::chrono::steady_clock::now() >= deadline_;
        seen_ = now;
        deadline_ = std::chrono::steady_clock::now() + patience_;
        return false;
    }

private:
    const File& file_;
    std::chrono::milliseconds patience_;
    Seen seen_;
    std::chrono::steady_clock::time_point deadline_;
};

// Where the lock of a folder that cannot be listed is kept, beside the
// tables: made by the first save that needs it, never removed (a save that
// removed it could let the next two saves lock two different files).
inline constexpr char kSaveLockFileName[] = ".korvalinx.lock";

// The message of a save that gave up waiting.
std::string lockHeldTooLong(const std::string& shownFolder);

// The name messages begin with ("korvalinx").
void setSaveMessagesProgramName(const char* name);
// Tells once per program, on standard error, that the folder's file system
// refuses locks: the saves go on without one.
void tellLocksRefused(const std::string& shownFolder, const std::string& reason);

}  // namespace host
