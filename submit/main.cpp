// SPDX-License-Identifier: GPL-3.0-or-later
// korvalinx-submit: sends a recording made with --record to a world table
// (korvalinx-server) and tells what it answered. A command of its own, so
// that the games themselves neither talk to the network nor link TLS.
#include "submit/submit_run.h"

#include <cstdio>

int main(int argc, char** argv) {
    submit::Request request;
    std::string error;
    switch (submit::parseArguments(argc, argv, request, error)) {
    case submit::Parsed::Help:
        submit::printHelp();
        return 0;
    case submit::Parsed::Version:
        std::printf("korvalinx-submit %s\n", KL_VERSION);
        return 0;
    case submit::Parsed::Error:
        std::fprintf(stderr, "korvalinx-submit: %s\nTry 'korvalinx-submit --help'.\n", error.c_str());
        return submit::kUsageError;
    case submit::Parsed::Run:
        break;
    }
    const submit::Outcome outcome = submit::send(request);
    std::fputs(outcome.message.c_str(), outcome.status == 0 ? stdout : stderr);
    return outcome.status;
}
