// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/recording/recording_checks.h"

#include "common/data_file.h"
#include "host/recording/sha256.h"

namespace host {

namespace {

// Compares a recording with this build and with the folder it is to be played in, then puts the
// files it carries in place. Doubts that still let it play become notes, while a folder file that
// conflicts is an error. For a run in the current folder, checkCurrentFolder only collects the
// files to put, and seedCurrentFolder writes them afterwards, so a refused folder is left
// untouched. seedMemoryFolder does both in one pass and has no conflicts to refuse.
RecordingNote unknownDigestNote(const CarriedFile& file, const std::string& shown) {
    return {shown + " carries " + file.name + " by its digest only, and this build has no " + file.name +
                " of that digest",
            "it plays without it"};
}

// Whether the folder's own copy of file is the one the session had.
bool sameAsCarried(const std::string& onDisk, const CarriedFile& file) {
    // Meant for files carried as bytes or by digest; checkCurrentFolder sorts out the kind None
    // before it calls this.
    return file.kind == CarriedKind::Bytes ? onDisk == file.bytes : sha256Of(onDisk) == file.digest;
}

}  // namespace

std::string RecordingNote::said(bool strict) const {
    return strict ? fact + "; --strict refuses it" : fact + ": " + consequence;
}

std::vector<RecordingNote> recordingNotes(const Script& script, const std::string& shown) {
    std::vector<RecordingNote> notes;
    if (!script.isRecording()) return notes;
    if (script.programVersion != KL_VERSION)
        notes.push_back({shown + " was recorded by " + script.programName + " " + script.programVersion +
                             "; this is " + KL_VERSION,
                         "it may play differently"});
    // The end is either missing or differs, not both, so a recording gets at most two notes,
    // counting the one on its version.
    if (script.end == RecordingEnd::None)
        notes.push_back({shown + " has no end line, so it was cut short", "it plays up to its last line"});
    if (script.end == RecordingEnd::Differs)
        notes.push_back({shown + " does not match the digest of its end line, so it was changed or damaged",
                         "it plays as it is"});
    return notes;
}

bool checkCurrentFolder(const Script& script, const std::string& shown, const BuiltInFile* builtInFiles,
                        std::vector<RecordingNote>& notes, FolderSeeding& seeding, std::string& error) {
    // Only seeding starts afresh; notes are added to those the caller already has. After a false
    // return toPut may hold the files that came before the conflict, so it is not to be used then.
    seeding.toPut.clear();
    for (const CarriedFile& file : script.files) {
        bool present = false;
        std::string bytes;
        // An unknown digest is not yet a problem here: a folder file is checked against the digest
        // itself, without a built-in copy. known matters only when the folder has no such file.
        const bool known = carriedBytes(file, builtInFiles, present, bytes);
        const std::string found = findDataFile(file.name.c_str());
        if (!found.empty()) {
            std::string onDisk;
            const bool read = readWholeFile(found, onDisk, kCarriedFileMaxBytes + 1);
            // The order matters: a file the session did not have is refused whatever it holds, and
            // onDisk is compared only after a successful read.
            if (file.kind == CarriedKind::None || !read || !sameAsCarried(onDisk, file)) {
                error = "the folder holds " + found +
                        (file.kind == CarriedKind::None ? ", which the recorded session did not have"
                                                        : ", and not the one the recorded session had") +
                        ": play " + shown + " in an empty folder, or watch it with --replay";
                return false;
            }
            continue;
        }
        if (!known) {
            // No bytes can be had for this file, so it is left out of toPut and the check goes on.
            notes.push_back(unknownDigestNote(file, shown));
        } else if (present) {
            seeding.toPut.push_back({file.name, std::move(bytes)});
        }
    }
    return true;
}

bool seedCurrentFolder(const FolderSeeding& seeding, const std::string& shown, std::string& error) {
    for (const NamedBytes& file : seeding.toPut) {
        std::string why;
        const bool put = updateFileAtomically(
            file.name, FileReading{kCarriedFileMaxBytes + 1},
            [&](bool exists, const std::string& current, std::string& replacement, std::string& reason) {
                // One that came meanwhile is left alone, as one found before.
                if (exists && current != file.bytes) {
                    reason = "another program put one there meanwhile";
                    return false;
                }
                // This is also reached when the file exists with the very same bytes, so seeding
                // again over files already put does not fail.
                replacement = file.bytes;
                return true;
            },
            why);
        if (!put) {
            // The first failure ends the loop, and files put before it stay in the folder.
            error = "cannot put " + file.name + " in place for " + shown + ": " + why;
            return false;
        }
    }
    return true;
}

void seedMemoryFolder(const Script& script, const std::string& shown, const BuiltInFile* builtInFiles,
                      MemoryFolder& folder, std::vector<RecordingNote>& notes) {
    for (const CarriedFile& file : script.files) {
        bool present = false;
        std::string bytes;
        if (!carriedBytes(file, builtInFiles, present, bytes)) {
            notes.push_back(unknownDigestNote(file, shown));
        } else if (present) {
            // A file carried as none gets here with present false and is not put, so the recorded
            // absence adds nothing to the folder.
            folder.put(file.name, bytes);
        }
    }
}

}  // namespace host
