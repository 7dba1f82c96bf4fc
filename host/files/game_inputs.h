// SPDX-License-Identifier: GPL-3.0-or-later
// The files a game reads (the tables and the title picture of both games,
// which share their folder, the settings file, a headless run's script),
// which no output of the run may ever be written to: a recording or a shot
// named after a table would wipe it before a game reads it.
#pragma once

#include <sys/stat.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace host {

class GameInputs {
public:
    // dataFiles: lists of names in the current folder, in lower case, each
    // ended by a null pointer (any spelling of them counts); otherFiles:
    // paths, such as the script and the settings file, which need not exist
    // yet. They are looked at once, here.
    GameInputs(std::initializer_list<const char* const*> dataFiles, const std::vector<std::string>& otherFiles);

    // Whether writing output would write one of the inputs: output, or the
    // file its links lead to, is a data file of the current folder in any
    // case of letters, or the place of another input in any case of letters,
    // or the same file as an input that exists (another name of it). input
    // is then the input it names.
    bool writtenBy(const std::string& output, std::string& input) const;

private:
    struct Place {
        std::string input;
        struct stat folder;
        std::string name;
    };
    std::vector<std::string> dataFiles_;
    bool hereKnown_ = false;
    struct stat here_ {};
    std::vector<Place> places_;
    std::vector<std::pair<std::string, struct stat>> existing_;
};

}  // namespace host
