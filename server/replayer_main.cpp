// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx-replayer: the zygote of korvalinx-server's replays
// (server/replay_pool.h). It links the games and nothing of the server's
// HTTP, TLS or database libraries, so that the fork for each replay copies
// a small process. Started by the server only, with its control socket as
// descriptor 3 and the replay limits as arguments.
#include "server/replay_job.h"
#include "server/replay_pool.h"

#include <sys/stat.h>

#include <cstdio>

int main(int argc, char** argv) {
    server::ReplayLimits limits;
    struct stat control {};
    if (!server::readReplayerArguments(argc, argv, limits) || fstat(server::kReplayControlFd, &control) != 0 ||
        !S_ISSOCK(control.st_mode)) {
        std::fprintf(stderr, "korvalinx-replayer: korvalinx-server starts this program for its replays; it is not "
                             "run by hand\n");
        return 2;
    }
    server::serveReplays(limits, server::runReplayJob, server::kReplayControlFd);
}
