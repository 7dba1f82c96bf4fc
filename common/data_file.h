// SPDX-License-Identifier: GPL-3.0-or-later
// The games' data files in the current directory: found whatever the case of
// their names (a table copied from a DOS disk is KORVALIN.BST), read in one
// go, and replaced atomically so that a failed write never loses the old file.
// While a memory folder is in use (host/files/memory_folder.h), the same
// calls find, read and save its files instead, by the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The actual name of the file in the current directory whose name equals
// lowerCaseName in any case of letters; empty when there is none. It is an
// ordinary file, or a symbolic link that leads to no file at all (dangling,
// looping), so that such a link is reported on saving instead of being
// passed by. Directories, links to directories and other non-files do not
// count. Should several names match, the exact lower-case spelling wins, else
// the first in byte order. Where the folder cannot be listed, the exact name
// and then the all-capitals name are tried directly.
std::string findDataFile(const char* lowerCaseName);

// How much of a data file is read.
struct FileReading {
    size_t maxBytes;  // the rest counts as lying past the file's end
    // When not 0: of each line (ended by CR or LF) only its first
    // maxLineBytes bytes and its end are kept, so that the lines after an
    // overlong one are still read; the file is then read up to
    // kMostScannedBytes, however few bytes are kept.
    size_t maxLineBytes = 0;
    // Whether saves replace the file (a table, the settings): then it is
    // read under the folder's save lock, shared (host::ReadingLock), so that
    // no save replaces it meanwhile. A file that no save writes (the title
    // picture) is read without waiting for a save.
    bool replacedBySaves = true;
};
inline constexpr size_t kMostScannedBytes = size_t{64} << 20;

// Reads the ordinary file into bytes as reading says. Returns false when it
// cannot be opened or read; bytes is then empty.
bool readDataFile(const std::string& name, const FileReading& reading, std::string& bytes);
// readDataFile of at most maxBytes, lines whole.
bool readWholeFile(const std::string& name, std::string& bytes, size_t maxBytes);

// What a save makes of its file as the file is at the moment of saving:
// exists tells whether there is one, current holds its bytes (read as the
// save was told). Sets replacement and returns true, or returns
// false with the reason in error to write nothing.
using FileUpdate =
    std::function<bool(bool exists, const std::string& current, std::string& replacement, std::string& error)>;

// Reads the file afresh and replaces its whole content with what update makes
// of it, under an exclusive lock held from the reading to the renaming: saves
// of several programs at once each see the file as the one before left it.
// The lock is the save lock of the file's folder (host/files/folder_file.h);
// a save that cannot take it within a few seconds fails and says so.
// A symbolic link is followed, and the file it leads to is replaced, however
// deep its folder. The new content goes into a fresh temporary file beside
// that file (created exclusively, named NAME.PID.RANDOM.tmp), is flushed to
// the disk and renamed over it; on any failure the temporary file is removed.
// Temporary files of that pattern which a killed program left behind (their
// program no longer runs) are removed on the way.
//
// Refused, with nothing written: a file that exists but cannot be read (it
// holds a table nobody has seen, so replacing it could only lose data) or may
// not be written, a link that leads to no file, anything but an ordinary file.
// On failure error tells why and false is returned; the old file is whole.
// How the new content takes the file's place.
enum class Replacement : uint8_t {
    NewFile,           // always through the temporary file, as above
    // A file with more than one name (hard links) is written in place, so
    // that every name keeps showing the same file, as careful editors do;
    // room is taken first, and a write that fails puts the old bytes back.
    KeepingHardLinks,
};
bool updateFileAtomically(const std::string& name, const FileReading& reading, const FileUpdate& update,
                          std::string& error, Replacement replacement = Replacement::NewFile);

// updateFileAtomically with bytes for whatever the file holds now.
bool replaceFileAtomically(const std::string& name, const std::string& bytes, std::string& error);
