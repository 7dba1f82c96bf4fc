// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files/game_inputs.h"

#include "host/files/folder_file.h"

#include <dirent.h>
#include <strings.h>

namespace host {

namespace {

// Tells whether writing an output path would hit one of a run's inputs. The constructor records
// the current folder, the place (folder and name) of each other input it can locate, and the
// identity of the inputs that already exist. writtenBy resolves the output the same way and
// compares places first, which also covers inputs not yet made, then device and inode, which catch
// a hard link under an unrelated name.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Ordinary files and fifos: a device such as /dev/null may be named by any
// number of outputs and inputs at once.
bool isOwnFile(const struct stat& status) { return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode); }

// The folder and the name that writing path would write, its links
// followed as an output follows them.
bool placeOf(const std::string& path, struct stat& folder, std::string& name) {
    FolderFile file;
    std::string error;
    // With linkToNew true, a link to a file not yet made still yields the place where that file
    // would appear.
    if (!file.locate(path, error, true) || !file.lookAtFolder(folder)) return false;
    name = file.name();
    return true;
}

}  // namespace

GameInputs::GameInputs(std::initializer_list<const char* const*> dataFiles,
                       const std::vector<std::string>& otherFiles) {
    for (const char* const* list : dataFiles)
        for (const char* const* data = list; data != nullptr && *data != nullptr; ++data) dataFiles_.push_back(*data);
    // Kept as device and inode, so an output that reaches this folder by another path still
    // matches.
    hereKnown_ = stat(".", &here_) == 0;
    std::vector<std::string> candidates;
    if (!dataFiles_.empty()) {
        // The data files in every spelling the folder holds.
        if (DIR* folder = opendir(".")) {
            while (const dirent* entry = readdir(folder)) {
                for (const std::string& data : dataFiles_)
                    if (strcasecmp(entry->d_name, data.c_str()) == 0) candidates.push_back(entry->d_name);
            }
            closedir(folder);
        }
    }
    for (const std::string& other : otherFiles) {
        if (other.empty()) continue;
        candidates.push_back(other);
        Place place{other, {}, {}};
        if (placeOf(other, place.folder, place.name)) places_.push_back(place);
    }
    for (const std::string& candidate : candidates) {
        struct stat read {};
        // stat follows links, so the identity kept is the target's; a missing input is left to the
        // place checks.
        if (stat(candidate.c_str(), &read) == 0 && isOwnFile(read)) existing_.emplace_back(candidate, read);
    }
}

bool GameInputs::writtenBy(const std::string& output, std::string& input) const {
    struct stat folder {};
    std::string name;
    if (placeOf(output, folder, name)) {
        if (hereKnown_ && sameFile(folder, here_)) {
            for (const std::string& data : dataFiles_) {
                if (strcasecmp(name.c_str(), data.c_str()) == 0) {
                    input = data;
                    return true;
                }
            }
        }
        for (const Place& place : places_) {
            // For an input cfg/set.ini, the output ./cfg/SET.INI matches: same folder, names
            // differing only in case.
            if (sameFile(folder, place.folder) && strcasecmp(name.c_str(), place.name.c_str()) == 0) {
                input = place.input;
                return true;
            }
        }
    }
    struct stat written {};
    // An output that does not exist yet cannot be another name of an existing input.
    if (existing_.empty() || stat(output.c_str(), &written) != 0) return false;
    for (const auto& [other, read] : existing_) {
        if (sameFile(read, written)) {
            input = other;
            return true;
        }
    }
    return false;
}

}  // namespace host
