// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/recording/carried_files.h"

#include "common/data_file.h"
#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <cstring>

namespace host {

// Turns the program's data files into the lines a recording carries, and a carried file back into
// bytes. A file equal to the built-in copy is written as a digest only, so reading it back needs a
// built-in copy with that same digest. Both directions look that copy up by exact name in a list
// that ends with a null name; a null list counts as empty.
const BuiltInFile* findBuiltInFile(const BuiltInFile* files, std::string_view name) {
    for (const BuiltInFile* file = files; file != nullptr && file->name != nullptr; ++file)
        if (name == file->name) return file;
    return nullptr;
}

std::string carriedFileLines(const ProgramFiles& files, std::vector<std::string>& notes) {
    std::string lines;
    for (const char* const* name = files.dataFiles; name != nullptr && *name != nullptr; ++name) {
        const std::string found = findDataFile(*name);
        if (found.empty()) {
            // Absence is recorded too: checkCurrentFolder refuses a folder that holds a file the
            // session did not have.
            lines += std::string("file ") + *name + " none\n";
            continue;
        }
        std::string bytes;
        // The bound is one byte above the limit, so that a file too large can still reach the size
        // check below and get its own note.
        if (!readWholeFile(found, bytes, kCarriedFileMaxBytes + 1)) {
            notes.push_back(found + " cannot be read, so the recording does not carry it");
            continue;
        }
        if (bytes.size() > kCarriedFileMaxBytes) {
            notes.push_back(found + " is larger than a recording carries (" +
                            std::to_string(kCarriedFileMaxBytes >> 10) + " KiB), so the recording does not carry it");
            continue;
        }
        const BuiltInFile* own = findBuiltInFile(files.builtInFiles, *name);
        // The sizes are compared first, so memcmp does not read past the shorter of the two.
        if (own != nullptr && own->size == bytes.size() && std::memcmp(own->bytes, bytes.data(), bytes.size()) == 0) {
            lines += std::string("file ") + *name + " sha256 " + hexOf(sha256Of(bytes)) + "\n";
            continue;
        }
        // The base64 of no bytes is no word at all.
        lines += std::string("file ") + *name + " base64" + (bytes.empty() ? "" : " " + base64Of(bytes)) + "\n";
    }
    return lines;
}

bool carriedBytes(const CarriedFile& file, const BuiltInFile* builtInFiles, bool& present, std::string& bytes) {
    present = file.kind != CarriedKind::None;
    bytes.clear();
    switch (file.kind) {
    case CarriedKind::None:
        return true;
    case CarriedKind::Bytes:
        bytes = file.bytes;
        return true;
    case CarriedKind::Digest: {
        const BuiltInFile* own = findBuiltInFile(builtInFiles, file.name);
        if (own == nullptr) return false;
        const std::string_view ownBytes(reinterpret_cast<const char*>(own->bytes), own->size);
        // On a mismatch bytes stays empty but present is already true, so a caller must look at
        // the result before it uses present.
        if (sha256Of(ownBytes) != file.digest) return false;
        bytes.assign(ownBytes);
        return true;
    }
    }
    return false;
}

}  // namespace host
