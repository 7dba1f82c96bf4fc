// The files a game reads (its tables, its title picture, a headless run's
// script), which no output of the run may ever be written to: a recording
// or a shot named after the table would wipe it before the game reads it.
#pragma once

#include <string>
#include <vector>

namespace host {

struct GameInputs {
    // Names in the current folder, in lower case; any spelling of them counts.
    const char* const* dataFiles = nullptr;  // ends with a null pointer
    std::vector<std::string> otherFiles;     // paths, e.g. the script
};

// Whether writing output would write one of the inputs: output names a data
// file of the current folder in any case of letters, or leads (through
// links) to the same file as an input that exists. input is then the input
// it names.
bool writesAnInput(const std::string& output, const GameInputs& inputs, std::string& input);

}  // namespace host
