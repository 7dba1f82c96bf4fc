// poll for the one use the host code makes of it: waiting, with a time
// limit, for a pipe to bring something (host/windows/posix_calls.cpp).
#pragma once

#define POLLIN 1

struct pollfd {
    int fd;
    short events;
    short revents;
};

int poll(pollfd* fds, unsigned count, int timeoutMs);
