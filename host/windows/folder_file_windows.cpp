// SPDX-License-Identifier: GPL-3.0-or-later
// Files replaced whole, on Windows: the same rules as host/files/folder_file.cpp,
// in Windows' own calls. A folder is held as its path (Windows has no open
// folders to name files by); the FolderFile's number names it in the few
// POSIX calls the shared code makes beside a folder (posix_calls.h). A save
// goes to NAME.PID.RANDOM.tmp beside the file, is flushed and moved over it
// with MoveFileEx, replacing and written through. The lock is a byte range
// lock on the folder's lock file, taken by every program that saves there,
// and shared by the programs that read there meanwhile.
#include "host/files/folder_file.h"

#include "host/files/save_lock.h"
#include "host/windows/posix_calls.h"
#include "host/windows/windows_calls.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace host {

namespace {

std::mutex foldersGuard;
std::vector<std::string> folders;  // number - 1000: "dir\" or "dir/" or ""
constexpr int kFirstFolder = 1000;

int holdFolder(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(foldersGuard);
    for (size_t k = 0; k < folders.size(); ++k) {
        if (folders[k] == prefix) return kFirstFolder + static_cast<int>(k);
    }
    folders.push_back(prefix);
    return kFirstFolder + static_cast<int>(folders.size() - 1);
}

std::string folderOf(int folder) {
    std::lock_guard<std::mutex> hold(foldersGuard);
    const size_t k = static_cast<size_t>(folder - kFirstFolder);
    return folder >= kFirstFolder && k < folders.size() ? folders[k] : std::string();
}

std::string pathIn(const FolderFile& file, const std::string& name) { return folderOf(file.folder()) + name; }

// The folder as a path of its own: Windows looks at "dir", not "dir\";
// "C:\" and "\" stay as they are, and "" is ".".
std::string folderItself(int folder) {
    std::string path = folderOf(folder);
    if (path.size() > 1 && path[path.size() - 2] != ':' && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path.empty() ? "." : path;
}

std::string reason(const std::string& what, DWORD errorCode) { return what + " (" + systemMessage(errorCode) + ")"; }

std::string temporaryName(const std::string& base) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = base + "." + std::to_string(GetCurrentProcessId()) + ".";
    const uint32_t word = randomWord();
    for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(word >> shift) & 0xF];
    return name + ".tmp";
}

// Whether entry is BASE.PID.XXXXXXXX.tmp (XXXXXXXX lower-case hexadecimal);
// pid is then the number in it.
bool isTemporaryOf(const std::string& entry, const std::string& base, DWORD& pid) {
    if (entry.compare(0, base.size(), base) != 0 || entry.size() <= base.size() || entry[base.size()] != '.')
        return false;
    const char* p = entry.c_str() + base.size() + 1;
    uint64_t number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 10) return false;
        number = number * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (digits == 0 || number == 0 || number > 0xFFFFFFFFu || *p != '.') return false;
    ++p;
    for (int k = 0; k < 8; ++k, ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    }
    if (std::strcmp(p, ".tmp") != 0) return false;
    pid = static_cast<DWORD>(number);
    return true;
}

// Only a process that is surely gone counts as gone.
bool processMayRun(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Removes the temporary files of the file that a program which no longer
// runs left behind; one whose program may still run is left alone, and so
// is anything but an ordinary file.
void removeStaleTemporaries(const FolderFile& file) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(widePath(pathIn(file, file.name() + ".*.tmp")).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = utf8Of(entry.cFileName);
        DWORD pid = 0;
        if (!isTemporaryOf(name, file.name(), pid) || pid == GetCurrentProcessId() || processMayRun(pid)) continue;
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        DeleteFileW(widePath(pathIn(file, name)).c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

}  // namespace

FolderFile::~FolderFile() = default;

bool FolderFile::locate(const std::string& path, std::string& error, bool linkToNew) {
    shown_ = path;
    std::string target = path;
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link: the file it leads to.
        HANDLE file = CreateFileW(widePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (!linkToNew) {
                error = reason(path + " is a link that leads to no file", GetLastError());
                return false;
            }
        } else {
            std::wstring resolved(32768, L'\0');
            const DWORD length = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()),
                                                           FILE_NAME_NORMALIZED);
            const DWORD failure = GetLastError();
            CloseHandle(file);
            if (length == 0 || length >= resolved.size()) {
                error = reason("cannot find where the link " + path + " leads", failure);
                return false;
            }
            resolved.resize(length);
            target = utf8Of(resolved);
            shown_ = target;
        }
    }
    const size_t slash = target.find_last_of("/\\");
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    shownFolder_ = prefix;
    if (!prefix.empty()) {
        const DWORD folderAttributes = GetFileAttributesW(widePath(prefix).c_str());
        if (folderAttributes == INVALID_FILE_ATTRIBUTES || (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            error = reason("cannot enter the folder " + prefix,
                           folderAttributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY);
            return false;
        }
    }
    folder_ = holdFolder(prefix);
    return true;
}

bool FolderFile::look(struct stat& status) const { return stat(pathIn(*this, name_).c_str(), &status) == 0; }

std::string FolderFile::shownBeside(const std::string& name) const { return shownFolder_ + name; }

bool FolderFile::lookAtFolder(struct stat& status) const {
    return stat(folderItself(folder_).c_str(), &status) == 0;
}

int FolderFile::enterFolder(int, const std::string&, std::string&) { return 0; }

namespace {

using Deadline = std::chrono::steady_clock::time_point;

// How many FileLocks this program holds: a reader then needs no lock of its
// own (and would only wait for the one it holds).
int heldSaveLocks = 0;

// What a waiting program sees of the saves that hold the lock meanwhile:
// the file they save (replaced, or written in place) and the folder (each
// save's temporary file comes and goes there, whichever file it saves).
struct SeenChanges {
    WIN32_FILE_ATTRIBUTE_DATA file{};
    WIN32_FILE_ATTRIBUTE_DATA folder{};

    explicit SeenChanges(const FolderFile& saved) {
        if (!GetFileAttributesExW(widePath(pathIn(saved, saved.name())).c_str(), GetFileExInfoStandard, &file))
            file = {};
        if (!GetFileAttributesExW(widePath(folderItself(saved.folder())).c_str(), GetFileExInfoStandard, &folder))
            folder = {};
    }
    bool operator==(const SeenChanges& other) const {
        return std::memcmp(&file, &other.file, sizeof file) == 0 &&
               std::memcmp(&folder.ftLastWriteTime, &other.folder.ftLastWriteTime, sizeof folder.ftLastWriteTime) == 0;
    }
};

using LockPatience = host::LockPatienceOf<SeenChanges, FolderFile>;
// A reader waits no longer than kReadingPatience without a change: the
// holder of the lock is then no save that goes on, and a read needs the lock
// only so as not to meet one.
constexpr std::chrono::milliseconds kReadingPatience{1000};

// Locks the whole of the open lock file, exclusively or shared, while
// patience lasts: ERROR_SUCCESS, ERROR_LOCK_VIOLATION once it is exhausted
// with another program's lock in the way, or the failure.
DWORD lockBy(HANDLE lockFile, bool exclusive, LockPatience& patience) {
    for (;;) {
        OVERLAPPED whole{};
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(lockFile, flags, 0, MAXDWORD, MAXDWORD, &whole)) return ERROR_SUCCESS;
        const DWORD failure = GetLastError();
        if (failure != ERROR_LOCK_VIOLATION && failure != ERROR_IO_PENDING) return failure;
        if (patience.exhausted()) return ERROR_LOCK_VIOLATION;
        waitBeforeNextLockTry();
    }
}

void unlockAndClose(HANDLE lockFile) {
    OVERLAPPED whole{};
    UnlockFileEx(lockFile, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(lockFile);
}

// Opens the lock file at path (made if need be when create says so); while
// another program holds it in a way that shares nothing (a virus scanner
// looking at it), tried again until the deadline.
HANDLE openLockFile(const std::wstring& path, bool create, Deadline deadline) {
    for (;;) {
        HANDLE lockFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (lockFile != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            std::chrono::steady_clock::now() >= deadline)
            return lockFile;
        waitBeforeNextLockTry();
    }
}

}  // namespace

FileLock::FileLock(const FolderFile& file) {
    // The lock file of the folder, as a folder that cannot be listed has it
    // elsewhere: a byte range lock holds for every program that opens the
    // file, in any session and over a network share (a named mutex would
    // hold in one session only). Made hidden, once, and never removed.
    const std::wstring path = widePath(pathIn(file, kSaveLockFileName));
    const auto deadline = std::chrono::steady_clock::now() + kSaveLockDeadline;
    HANDLE lockFile = openLockFile(path, true, deadline);
    if (lockFile == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // A folder that cannot hold it cannot take the save either, which
        // says why; a lock file that is there and cannot be opened leaves
        // the save unlocked, and that is told.
        if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            tellLocksRefused(file.shownFolder(), systemMessage(failure));
        return;
    }
    LockPatience patience(file, kSaveLockDeadline);
    const DWORD failure = lockBy(lockFile, true, patience);
    if (failure == ERROR_SUCCESS) {
        fd_ = static_cast<int>(reinterpret_cast<intptr_t>(lockFile));
        ++heldSaveLocks;
        return;
    }
    if (failure == ERROR_LOCK_VIOLATION) failure_ = lockHeldTooLong(file.shownFolder());
    else tellLocksRefused(file.shownFolder(), systemMessage(failure));
    CloseHandle(lockFile);
}

bool FileLock::taken(std::string& error) const {
    if (failure_.empty()) return true;
    error = failure_;
    return false;
}

FileLock::~FileLock() {
    if (fd_ == -1) return;
    --heldSaveLocks;
    unlockAndClose(reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd_)));
}

ReadingLock::ReadingLock(const std::string& path) {
    if (heldSaveLocks > 0) return;
    FolderFile file;
    std::string error;
    if (!file.locate(path, error)) return;
    const auto deadline = std::chrono::steady_clock::now() + kSaveLockDeadline;
    HANDLE lockFile = openLockFile(widePath(pathIn(file, kSaveLockFileName)), false, deadline);
    if (lockFile == INVALID_HANDLE_VALUE) return;
    LockPatience patience(file, kReadingPatience);
    if (lockBy(lockFile, false, patience) != ERROR_SUCCESS) {
        CloseHandle(lockFile);
        return;
    }
    handle_ = reinterpret_cast<intptr_t>(lockFile);
}

ReadingLock::~ReadingLock() {
    if (handle_ != -1) unlockAndClose(reinterpret_cast<HANDLE>(handle_));
}

int createTemporaryBeside(const FolderFile& file, std::string& temporary, std::string& error) {
    removeStaleTemporaries(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(file.name());
        const int fd = _wopen(widePath(pathIn(file, temporary)).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | O_CLOEXEC,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = withReason("cannot create " + file.shownBeside(temporary), errno);
            return -1;
        }
    }
    error = "cannot create a temporary file beside " + file.shown();
    return -1;
}

bool renameTemporaryOver(const FolderFile& file, const std::string& temporary, std::string& error) {
    const std::wstring from = widePath(pathIn(file, temporary));
    const std::wstring to = widePath(pathIn(file, file.name()));
    // Windows refuses to replace a file that another program holds open:
    // the games read under a ReadingLock, which this save's lock keeps out,
    // but a program that only looks at the file (a game finding its table,
    // a virus scanner) lets go within moments, so the move is tried again
    // until the deadline of the save lock, however slowly a busy machine
    // runs each try.
    const auto deadline = std::chrono::steady_clock::now() + kSaveLockDeadline;
    DWORD failure = ERROR_SUCCESS;
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        failure = GetLastError();
        if ((failure != ERROR_ACCESS_DENIED && failure != ERROR_SHARING_VIOLATION) ||
            std::chrono::steady_clock::now() >= deadline)
            break;
        Sleep(static_cast<DWORD>(kSaveLockRetry.count()));
    }
    error = reason("cannot put the new file in place of " + file.shown(), failure);
    DeleteFileW(from.c_str());
    return false;
}

bool replaceWithTemporary(const FolderFile& file, const std::string& bytes, const struct stat*, std::string& error) {
    std::string temporary;
    const int fd = createTemporaryBeside(file, temporary, error);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const int written = _write(fd, bytes.data() + done, static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 20)));
        if (written <= 0) ok = false;
        else done += static_cast<size_t>(written);
    }
    ok = ok && _commit(fd) == 0;
    const int failure = errno;
    if (_close(fd) != 0 && ok) ok = false;
    if (!ok) {
        error = withReason("cannot write " + file.shownBeside(temporary), failure);
        DeleteFileW(widePath(pathIn(file, temporary)).c_str());
        return false;
    }
    return renameTemporaryOver(file, temporary, error);
}

// Windows counts no names of a file here (st_nlink is 1): never called for
// a file of several names, it replaces as a save always does.
bool rewriteInPlace(const FolderFile& file, const std::string& bytes, const std::string&, std::string& error) {
    return replaceWithTemporary(file, bytes, nullptr, error);
}

std::string withReason(const std::string& what, int errorNumber) {
    return what + " (" + std::strerror(errorNumber) + ")";
}

}  // namespace host

// The calls beside a folder that the shared code makes, with a FolderFile's
// number for the folder; AT_FDCWD, as any number not given out, is the
// current folder.
int openat(int folder, const char* name, int flags, ...) {
    return _wopen(host::widePath(host::folderOf(folder) + name).c_str(), flags, _S_IREAD | _S_IWRITE);
}

int unlinkat(int folder, const char* name, int) {
    return _wunlink(host::widePath(host::folderOf(folder) + name).c_str());
}

int faccessat(int folder, const char* name, int mode, int) {
    const DWORD attributes = GetFileAttributesW(host::widePath(host::folderOf(folder) + name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return -1;
    }
    if ((mode & W_OK) != 0 && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        errno = EACCES;
        return -1;
    }
    return 0;
}
