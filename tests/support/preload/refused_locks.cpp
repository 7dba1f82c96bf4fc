// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into a game (LD_PRELOAD) to stand for a file system that refuses
// locks, as some network and FUSE file systems do: flock always fails with
// ENOLCK, and with KL_REFUSE_LOCKS=all so do record locks. <fcntl.h> stays
// out: it may rename fcntl, which this file defines under both names.
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Linux's numbers of the record lock commands.
constexpr int kSetLock = 6;
constexpr int kSetLockWait = 7;
constexpr int kSetOpenFileLock = 37;
constexpr int kSetOpenFileLockWait = 38;

bool refusesRecords(int command) {
    const char* what = std::getenv("KL_REFUSE_LOCKS");
    return what != nullptr && std::strcmp(what, "all") == 0 &&
           (command == kSetLock || command == kSetLockWait || command == kSetOpenFileLock ||
            command == kSetOpenFileLockWait);
}

int passOn(const char* name, int fd, int command, void* argument) {
    using Fcntl = int (*)(int, int, ...);
    const auto real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
    return real(fd, command, argument);
}

int fcntlAs(const char* name, int fd, int command, va_list arguments) {
    void* argument = va_arg(arguments, void*);
    if (refusesRecords(command)) {
        errno = ENOLCK;
        return -1;
    }
    return passOn(name, fd, command, argument);
}

}  // namespace

extern "C" {

int flock(int, int) {
    errno = ENOLCK;
    return -1;
}

int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const int result = fcntlAs("fcntl", fd, command, arguments);
    va_end(arguments);
    return result;
}

int fcntl64(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    const int result = fcntlAs("fcntl64", fd, command, arguments);
    va_end(arguments);
    return result;
}
}
