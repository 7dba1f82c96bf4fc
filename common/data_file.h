// The games' data files in the current directory: found whatever the case of
// their names (a table copied from a DOS disk is KORVALIN.BST), read in one
// go, and replaced atomically so that a failed write never loses the old file.
#pragma once

#include <cstddef>
#include <string>

// The actual name of the ordinary file in the current directory whose name
// equals lowerCaseName in any case of letters; empty when there is none.
// Directories and other non-files do not count. Should several names match,
// the exact lower-case spelling wins, else the first in byte order.
std::string findDataFile(const char* lowerCaseName);

// Reads the file into bytes, at most maxBytes of it (the rest counts as lying
// past its end). Returns false when it cannot be opened or read; bytes is then
// empty.
bool readWholeFile(const std::string& name, std::string& bytes, size_t maxBytes);

// Replaces the file's whole content with bytes: writes name + ".tmp" beside
// it, flushes it to the disk and renames it over name. On failure nothing of
// the old file is changed, error tells why, and false is returned. A file that
// exists but may not be written is refused, as writing it in place would be.
bool replaceFileAtomically(const std::string& name, const std::string& bytes, std::string& error);
