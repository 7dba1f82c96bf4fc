// SPDX-License-Identifier: GPL-3.0-or-later
// A folder that lives in memory, in place of the current folder: while one is
// in use, the games find, read and save their data files in it
// (common/data_file.h) by the same rules as on disk, so that the same game
// code replays a recording on the files it carries without reading or
// writing a player's own. Its saves can be read back, in the order made.
// Where it takes the outputs too, the shots, cell dumps and logs of a run
// land in it instead of on disk.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace host {

struct NamedBytes {
    std::string name;
    std::string bytes;
    bool operator==(const NamedBytes&) const = default;
};

class MemoryFolder {
public:
    // takesOutputs: the outputs of a run (output_file.h) are kept here too,
    // and none is written to disk.
    explicit MemoryFolder(bool takesOutputs = false) : takesOutputs_(takesOutputs) {}

    // A file as the folder holds it from the start.
    void put(const std::string& name, const std::string& bytes) { files_[name] = bytes; }

    // As findDataFile: the name of the file whose name equals lowerCaseName
    // in any case of letters (the exact spelling first, else the first in
    // byte order); empty when there is none.
    std::string find(const char* lowerCaseName) const;
    // The file of exactly that name, or null.
    const std::string* file(const std::string& name) const;
    // A save: the file's whole new content.
    void save(const std::string& name, const std::string& bytes);

    // The files as they are now, in byte order of their names.
    std::vector<NamedBytes> files() const;
    // Every save, in the order made.
    const std::vector<NamedBytes>& saves() const { return saves_; }

    bool takesOutputs() const { return takesOutputs_; }
    // An output written whole: the latest bytes of each, in the order first
    // written.
    void keepOutput(const std::string& path, const std::string& bytes);
    const std::vector<NamedBytes>& outputs() const { return outputs_; }

private:
    bool takesOutputs_;
    std::map<std::string, std::string> files_;
    std::vector<NamedBytes> saves_;
    std::vector<NamedBytes> outputs_;
};

// The memory folder in use instead of the current folder; null (the
// default): the current folder. The caller keeps the folder alive meanwhile.
void useMemoryFolder(MemoryFolder* folder);
MemoryFolder* memoryFolderInUse();

}  // namespace host
