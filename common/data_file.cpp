// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/data_file.h"

#include "host/files/folder_file.h"
#include "host/files/memory_folder.h"
#include "host/files/save_lock.h"
#include "host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(const char* a, const char* lowerCaseName) {
    for (; *a != '\0' && *lowerCaseName != '\0'; ++a, ++lowerCaseName) {
        if (lowerAscii(*a) != *lowerCaseName) return false;
    }
    return *a == *lowerCaseName;
}

// An ordinary file, or a link that leads to no file: a link that cannot be
// followed still stands for the table, which must not be written past.
bool countsAsDataFile(const char* name) {
    struct stat status {};
    if (stat(name, &status) == 0) return S_ISREG(status.st_mode);
    struct stat link {};
    return lstat(name, &link) == 0 && S_ISLNK(link.st_mode);
}

// Appends to bytes what reading keeps of the next count bytes of a file;
// lineBytes counts the bytes of the line so far.
void keepAsRead(const char* data, size_t count, const FileReading& reading, size_t& lineBytes, std::string& bytes) {
    if (reading.maxLineBytes == 0) {
        bytes.append(data, std::min(count, reading.maxBytes - bytes.size()));
        return;
    }
    for (size_t k = 0; k < count && bytes.size() < reading.maxBytes; ++k) {
        const char c = data[k];
        const bool lineEnd = c == '\r' || c == '\n';
        if (lineEnd || lineBytes < reading.maxLineBytes) bytes.push_back(c);
        lineBytes = lineEnd ? 0 : lineBytes + 1;
    }
}

// Reads an open file into bytes as reading says; false when it is no
// ordinary file or a read fails.
bool readOpenFile(int fd, const FileReading& reading, std::string& bytes) {
    bytes.clear();
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const bool cutting = reading.maxLineBytes > 0;
    size_t scanned = 0;
    size_t lineBytes = 0;
    char buffer[4096];
    while (ok && bytes.size() < reading.maxBytes && (!cutting || scanned < kMostScannedBytes)) {
        size_t wanted = std::min(sizeof buffer, cutting ? sizeof buffer : reading.maxBytes - bytes.size());
        ssize_t got = read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        scanned += static_cast<size_t>(got);
        keepAsRead(buffer, static_cast<size_t>(got), reading, lineBytes, bytes);
    }
    if (!ok) bytes.clear();
    return ok;
}

// Opens a data file for reading. Windows refuses to open a file for the
// moment in which another program replaces it (a sharing violation, EACCES).
// The games' own saves never replace a file while a game reads it
// (host::ReadingLock); another program that holds the file so (a virus
// scanner) lets go within moments, so the opening is tried again for a
// while, timed by the clock however slowly a busy machine runs each try, so
// that such a table is never taken for one that cannot be read.
template <typename Open>
int openForReading(const Open& open) {
    int fd = open();
#ifdef _WIN32
    constexpr std::chrono::milliseconds kPatience{1000};
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (fd < 0 && errno == EACCES && std::chrono::steady_clock::now() < deadline) {
        Sleep(static_cast<DWORD>(host::kSaveLockRetry.count()));
        fd = open();
    }
#endif
    return fd;
}

// The same of a file in a memory folder.
void readMemoryFile(const std::string& file, const FileReading& reading, std::string& bytes) {
    bytes.clear();
    size_t lineBytes = 0;
    const size_t scanned = reading.maxLineBytes > 0 ? std::min(file.size(), kMostScannedBytes) : file.size();
    keepAsRead(file.data(), scanned, reading, lineBytes, bytes);
}

// updateFileAtomically in a memory folder, where a save cannot fail.
bool updateInMemory(host::MemoryFolder& folder, const std::string& name, const FileReading& reading,
                    const FileUpdate& update, std::string& error) {
    const std::string* file = folder.file(name);
    std::string current;
    if (file != nullptr) readMemoryFile(*file, reading, current);
    std::string replacement;
    if (!update(file != nullptr, current, replacement, error)) return false;
    folder.save(name, replacement);
    return true;
}

}  // namespace

std::string findDataFile(const char* lowerCaseName) {
    if (const host::MemoryFolder* memory = host::memoryFolderInUse()) return memory->find(lowerCaseName);
    DIR* folder = opendir(".");
    if (folder == nullptr) {
        // A folder that may be entered but not listed: the names a table is
        // saved under, as written and as a DOS disk holds it.
        if (countsAsDataFile(lowerCaseName)) return lowerCaseName;
        std::string upper = lowerCaseName;
        for (char& c : upper) c = upperAscii(c);
        if (countsAsDataFile(upper.c_str())) return upper;
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (!sameIgnoringCase(name, lowerCaseName) || !countsAsDataFile(name)) continue;
        if (std::strcmp(name, lowerCaseName) == 0) {
            found = name;
            break;
        }
        if (found.empty() || std::strcmp(name, found.c_str()) < 0) found = name;
    }
    closedir(folder);
    return found;
}

bool readDataFile(const std::string& name, const FileReading& reading, std::string& bytes) {
    bytes.clear();
    if (const host::MemoryFolder* memory = host::memoryFolderInUse()) {
        const std::string* file = memory->file(name);
        if (file != nullptr) readMemoryFile(*file, reading, bytes);
        return file != nullptr;
    }
    const std::optional<host::ReadingLock> noSaveMeanwhile =
        reading.replacedBySaves ? std::optional<host::ReadingLock>(std::in_place, name) : std::nullopt;
    // Not blocking: should a fifo have taken the file's place, open returns.
    int fd = openForReading([&] { return openat(AT_FDCWD, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) return false;
    const bool ok = readOpenFile(fd, reading, bytes);
    close(fd);
    return ok;
}

bool readWholeFile(const std::string& name, std::string& bytes, size_t maxBytes) {
    return readDataFile(name, FileReading{maxBytes}, bytes);
}

bool updateFileAtomically(const std::string& name, const FileReading& reading, const FileUpdate& update,
                          std::string& error, Replacement replacement) {
    if (host::MemoryFolder* memory = host::memoryFolderInUse()) return updateInMemory(*memory, name, reading, update, error);
    host::FolderFile file;
    if (!file.locate(name, error)) return false;
    // From the reading to the renaming, no other save of this file runs.
    host::FileLock lock(file);
    if (!lock.taken(error)) return false;
    // In the browser, the lock all tabs share, and the folder as they left it.
    struct StoredFilesLock {
        bool held = false;
        ~StoredFilesLock() {
            if (held) host::unlockStoredFiles();
        }
    } stored;
    if (!(stored.held = host::lockStoredFiles(error))) return false;
    struct stat old {};
    const bool exists = file.look(old);
    if (!exists && errno != ENOENT) {
        error = host::withReason("cannot look at " + file.shown(), errno);
        return false;
    }
    std::string current;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            error = file.shown() + " is not an ordinary file";
            return false;
        }
        int fd = openForReading(
            [&] { return openat(file.folder(), file.name().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
        if (fd < 0) {
            error = host::withReason(file.shown() + " cannot be read, so it is kept", errno);
            return false;
        }
        const bool read = readOpenFile(fd, reading, current);
        const int failure = errno;
        close(fd);
        if (!read) {
            error = host::withReason(file.shown() + " cannot be read, so it is kept", failure);
            return false;
        }
        if (faccessat(file.folder(), file.name().c_str(), W_OK, 0) != 0) {
            error = host::withReason(file.shown() + " may not be written", errno);
            return false;
        }
    }
    std::string bytes;
    if (!update(exists, current, bytes, error)) return false;
    // In place only with the old bytes whole in hand, to put back.
    const bool inPlace = replacement == Replacement::KeepingHardLinks && exists && old.st_nlink > 1 &&
                         static_cast<uint64_t>(old.st_size) == current.size();
    if (inPlace ? !host::rewriteInPlace(file, bytes, current, error)
                : !host::replaceWithTemporary(file, bytes, exists ? &old : nullptr, error))
        return false;
    // Where the folder lives in a browser's storage, it is stored only now.
    return host::commitFiles(error);
}

bool replaceFileAtomically(const std::string& name, const std::string& bytes, std::string& error) {
    return updateFileAtomically(
        name, FileReading{0},
        [&](bool, const std::string&, std::string& replacement, std::string&) {
            replacement = bytes;
            return true;
        },
        error);
}
