#include "host/files/game_inputs.h"

#include <dirent.h>
#include <strings.h>

namespace host {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Ordinary files and fifos: a device such as /dev/null may be named by any
// number of outputs and inputs at once.
bool isOwnFile(const struct stat& status) { return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode); }

// Whether path's folder is the current folder.
bool inCurrentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat here {};
    struct stat there {};
    return stat(".", &here) == 0 && stat(folder.c_str(), &there) == 0 && sameFile(here, there);
}

std::string namePart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

GameInputs::GameInputs(const char* const* dataFiles, const std::vector<std::string>& otherFiles)
    : dataFiles_(dataFiles) {
    std::vector<std::string> candidates = otherFiles;
    if (dataFiles_ != nullptr) {
        // The data files in every spelling the folder holds.
        if (DIR* folder = opendir(".")) {
            while (const dirent* entry = readdir(folder)) {
                for (const char* const* data = dataFiles_; *data != nullptr; ++data)
                    if (strcasecmp(entry->d_name, *data) == 0) candidates.push_back(entry->d_name);
            }
            closedir(folder);
        }
    }
    for (const std::string& candidate : candidates) {
        struct stat read {};
        if (stat(candidate.c_str(), &read) == 0 && isOwnFile(read)) existing_.emplace_back(candidate, read);
    }
}

bool GameInputs::writtenBy(const std::string& output, std::string& input) const {
    if (dataFiles_ != nullptr && inCurrentFolder(output)) {
        const std::string name = namePart(output);
        for (const char* const* data = dataFiles_; *data != nullptr; ++data) {
            if (strcasecmp(name.c_str(), *data) == 0) {
                input = *data;
                return true;
            }
        }
    }
    struct stat written {};
    if (existing_.empty() || stat(output.c_str(), &written) != 0) return false;
    for (const auto& [name, read] : existing_) {
        if (sameFile(read, written)) {
            input = name;
            return true;
        }
    }
    return false;
}

}  // namespace host
