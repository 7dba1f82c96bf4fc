// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by replacing them whole: a file is named by a folder held
// open and a name in it, so that no step ever spells a whole path (a folder
// deeper than PATH_MAX works like any other, and a folder renamed meanwhile
// cannot redirect a half-done save), and new content goes into a temporary
// file beside the old one that is renamed over it only once it is whole.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace host {

// A folder held open and the name of a file in it.
class FolderFile {
public:
    FolderFile() = default;
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    ~FolderFile();

    int folder() const { return folder_; }
    const std::string& name() const { return name_; }
    // The path for messages: the given path, or where its links lead.
    const std::string& shown() const { return shown_; }

    // Opens path's folder, following each of path's symbolic links to the
    // file it leads to. The file itself need not exist; where a link leads
    // to none, only with linkToNew (an output may be made where a link
    // points, a table never: the link stands for a table not seen). False,
    // with the reason in error, when a folder on the way cannot be entered
    // or a link leads to no file.
    bool locate(const std::string& path, std::string& error, bool linkToNew = false);

    // Whether the file exists (then status holds it, links followed); false
    // with errno set otherwise.
    bool look(struct stat& status) const;

    // The status of the folder itself; false with errno set when it cannot
    // be looked at.
    bool lookAtFolder(struct stat& status) const;

    // A path relative to the folder, for messages about a file in it.
    std::string shownBeside(const std::string& name) const;
    // The folder for messages: "dir/", or "" for the current folder.
    const std::string& shownFolder() const { return shownFolder_; }

private:
    // Opens path's folder part as folder_; the errno of a failure, else 0.
    int enterFolder(int from, const std::string& path, std::string& error);

    int folder_ = -1;
    std::string name_;
    std::string shown_;
    std::string shownFolder_;  // "dir/" or ""
};

// An exclusive lock on the folder of one FolderFile, so that a save that
// reads, merges and replaces a file there runs alone among all programs that
// save in that folder (the tables of both games and the settings file). It
// locks the folder itself (the file is replaced, so a lock on it would stay
// behind on the old one), and the lock file beside the tables where there is
// one; a folder that may be entered but not listed is locked through that
// lock file alone, made for the purpose. A lock that another program holds
// is waited for until the deadline (save_lock.h), and then the save fails;
// on Linux and Windows the deadline counts anew whenever the file or its
// folder has changed meanwhile (the holders' saves go on). A file system
// that refuses locks is told of once, and the save goes on.
class FileLock {
public:
    explicit FileLock(const FolderFile& file);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Whether the save may go on: false, with the reason in error, when
    // another program held the lock past the deadline.
    bool taken(std::string& error) const;

private:
    int fd_ = -1;
    int lockFileFd_ = -1;
    std::string failure_;
};

// Held by a program while it opens and reads a file that saves replace
// (a table, the settings file). Windows refuses to open a file while another
// program puts a new one in its place, and refuses that replace while any
// program holds the file open: the reader takes a shared lock on the
// folder's lock file, which a save holds exclusively from its reading to its
// renaming, so that the two never meet. A folder without a lock file has seen
// no save yet; a lock held for a second with nothing changed (a game stopped
// while saving) is given up, and the file is read without it. Nothing on
// POSIX, where a rename never meets a reader; nor while this program holds a
// FileLock itself.
class ReadingLock {
public:
    explicit ReadingLock(const std::string& path);
    ReadingLock(const ReadingLock&) = delete;
    ReadingLock& operator=(const ReadingLock&) = delete;
    ~ReadingLock();

private:
    [[maybe_unused]] intptr_t handle_ = -1;  // only where a lock is taken
};

// Writes bytes to a fresh temporary file beside file (created exclusively,
// named NAME.PID.RANDOM.tmp, with the permissions of keepModeOf unless that
// is null), flushes it to the disk and renames
// it over the file; on any failure the temporary file is removed and the old
// file is whole. Temporary files of that pattern which a killed program left
// behind (their program no longer runs) are removed on the way. False with
// the reason in error.
bool replaceWithTemporary(const FolderFile& file, const std::string& bytes, const struct stat* keepModeOf,
                          std::string& error);

// Writes bytes over the content of file, which is old, in place (a file of
// several names keeps them all): room for the new bytes is taken first, and
// should a write fail after all, old is written back. False with the reason
// in error.
bool rewriteInPlace(const FolderFile& file, const std::string& bytes, const std::string& old, std::string& error);

// For a file written bit by bit: creates the temporary file beside file
// (as above) and returns its descriptor, or -1 with the reason in error.
// temporary is its name in the folder.
int createTemporaryBeside(const FolderFile& file, std::string& temporary, std::string& error);
// Puts the temporary file in place of file once it is written and closed.
bool renameTemporaryOver(const FolderFile& file, const std::string& temporary, std::string& error);

// "what (reason)": a failure with the system's words for errorNumber.
std::string withReason(const std::string& what, int errorNumber);

}  // namespace host
