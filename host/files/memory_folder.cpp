// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files/memory_folder.h"

#include <strings.h>

namespace host {

namespace {

// Keeps files, saves and a run's outputs in memory, and one process-wide pointer to the folder
// that stands in for the disk. A save replaces the current file and is also appended to a history,
// while an output only replaces the earlier bytes of its path. The pointer owns nothing.
MemoryFolder* inUse = nullptr;

}  // namespace

void useMemoryFolder(MemoryFolder* folder) { inUse = folder; }

MemoryFolder* memoryFolderInUse() { return inUse; }

std::string MemoryFolder::find(const char* lowerCaseName) const {
    // The map holds the names in byte order.
    std::string found;
    for (const auto& [name, bytes] : files_) {
        if (strcasecmp(name.c_str(), lowerCaseName) != 0) continue;
        if (name == lowerCaseName) return name;
        // With A.DAT and a.dat held, A.DAT comes first; it is only remembered, because the exact
        // a.dat may still follow.
        if (found.empty()) found = name;
    }
    return found;
}

const std::string* MemoryFolder::file(const std::string& name) const {
    const auto at = files_.find(name);
    return at == files_.end() ? nullptr : &at->second;
}

void MemoryFolder::save(const std::string& name, const std::string& bytes) {
    files_[name] = bytes;
    saves_.push_back({name, bytes});
}

std::vector<NamedBytes> MemoryFolder::files() const {
    std::vector<NamedBytes> all;
    for (const auto& [name, bytes] : files_) all.push_back({name, bytes});
    return all;
}

void MemoryFolder::keepOutput(const std::string& path, const std::string& bytes) {
    for (NamedBytes& output : outputs_) {
        if (output.name != path) continue;
        output.bytes = bytes;
        return;
    }
    outputs_.push_back({path, bytes});
}

}  // namespace host
