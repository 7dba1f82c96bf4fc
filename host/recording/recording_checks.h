// SPDX-License-Identifier: GPL-3.0-or-later
// What a replay of a recording checks before it plays: a recording made by
// another version, one cut short (no end line) or changed since (its end's
// digest does not match), and a file it carries by a digest this build has
// no copy of, are each told in one line and played all the same, or refused
// where the player asked for strictness. Then the files it carries are put
// where the run reads them: into the current folder (a headless run), where
// none of that name is, or into a memory folder (a watched replay, a server).
#pragma once

#include "host/files/memory_folder.h"
#include "host/headless/script.h"
#include "host/recording/carried_files.h"

#include <string>
#include <vector>

namespace host {

// Something a replay tells before it plays: the fact, and what follows
// from it for the replay.
struct RecordingNote {
    std::string fact;
    std::string consequence;
    // As a line on standard error: "FACT: CONSEQUENCE", or, where the
    // player asked for strictness, "FACT; --strict refuses it".
    std::string said(bool strict) const;
};

// The notes on the recording itself (none for a script written by hand).
// shown is the recording's name for messages.
std::vector<RecordingNote> recordingNotes(const Script& script, const std::string& shown);

// The files a recording carries that the current folder is to get.
struct FolderSeeding {
    std::vector<NamedBytes> toPut;
};

// Checks the current folder against the files script carries: a file of
// that name (in any case) with the same bytes is fine, one that is missing
// goes into seeding. A folder holding one with other bytes (or one the
// session did not have) is refused: false, with the line to say in error. A
// file carried by a digest this build has no copy of adds a note (where the
// folder holds the file of that digest, it is fine).
bool checkCurrentFolder(const Script& script, const std::string& shown, const BuiltInFile* builtInFiles,
                        std::vector<RecordingNote>& notes, FolderSeeding& seeding, std::string& error);
// Then puts them in place (each as a table is saved). False, with the
// reason in error, when one cannot be.
bool seedCurrentFolder(const FolderSeeding& seeding, const std::string& shown, std::string& error);

// Puts the files script carries into folder; a file carried by a digest
// this build has no copy of adds a note, and the folder has no such file.
void seedMemoryFolder(const Script& script, const std::string& shown, const BuiltInFile* builtInFiles,
                      MemoryFolder& folder, std::vector<RecordingNote>& notes);

}  // namespace host
