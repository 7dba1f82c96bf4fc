// SPDX-License-Identifier: GPL-3.0-or-later
// The files a recording carries: what the recorded session found at its
// start for each of the program's data files, whole (base64), by its digest
// where it is the one the program carries built in, or as no file at all;
// and, on the way back, the bytes such a line stands for in this build.
#pragma once

#include "host/headless/script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A file the program carries within itself, byte for byte the one its build
// makes (korvalinx's title picture). Lists of them end with a null name.
struct BuiltInFile {
    const char* name;  // lower case, one of the program's data files
    const uint8_t* bytes;
    size_t size;
};

// The program's files, as a recording names them.
struct ProgramFiles {
    const char* const* dataFiles = nullptr;        // lower case, ended by a null pointer
    const BuiltInFile* builtInFiles = nullptr;    // ended by a null name; null: none
};

const BuiltInFile* findBuiltInFile(const BuiltInFile* files, std::string_view name);

// The `file` lines for what the current folder holds now of each data file,
// each ended by LF. A file that is there but cannot be read, or is larger
// than a recording carries, gets no line: a note (for standard error) says
// so, and a replay then reads whatever its folder holds of it.
std::string carriedFileLines(const ProgramFiles& files, std::vector<std::string>& notes);

// What a carried file stands for in this build: its bytes (true, present),
// no file (true, !present), or unknown (false): a digest this build has no
// copy for.
bool carriedBytes(const CarriedFile& file, const BuiltInFile* builtInFiles, bool& present, std::string& bytes);

}  // namespace host
