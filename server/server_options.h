// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of korvalinx-server.
#pragma once

#include "server/server_config.h"

#include <string>

namespace server {

enum class OptionsResult { Run, Help, Version, Error };

// Reads argv into config; Error with the message in error.
OptionsResult parseServerOptions(int argc, char** argv, ServerConfig& config, std::string& error);

void printServerHelp();

}  // namespace server
