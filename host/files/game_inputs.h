// The files a game reads (its tables, its title picture, a headless run's
// script), which no output of the run may ever be written to: a recording
// or a shot named after the table would wipe it before the game reads it.
#pragma once

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace host {

class GameInputs {
public:
    // dataFiles: names in the current folder, in lower case, ended by a null
    // pointer (any spelling of them counts); otherFiles: paths, such as the
    // script. Those that exist are looked at once, here.
    GameInputs(const char* const* dataFiles, const std::vector<std::string>& otherFiles);

    // Whether writing output would write one of the inputs: output names a
    // data file of the current folder in any case of letters, or leads
    // (through links) to the same file as an input that exists. input is
    // then the input it names.
    bool writtenBy(const std::string& output, std::string& input) const;

private:
    const char* const* dataFiles_;
    std::vector<std::pair<std::string, struct stat>> existing_;
};

}  // namespace host
