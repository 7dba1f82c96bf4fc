// SPDX-License-Identifier: GPL-3.0-or-later
// poll for the uses the host code makes of it: waiting, with a time limit,
// for a pipe to bring something (writes on Windows wait by themselves) (host/windows/posix_calls.cpp).
#pragma once

#define POLLIN 1
#define POLLOUT 4

struct pollfd {
    int fd;
    short events;
    short revents;
};

int poll(pollfd* fds, unsigned count, int timeoutMs);
