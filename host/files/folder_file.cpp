// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/files/folder_file.h"

#include "host/files/save_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace host {

namespace {

// As many links in a row as the kernel itself follows.
constexpr int kMostLinksFollowed = 40;

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// A folder in the folder at, opened to be listed and locked where that is
// allowed, else only to be named relative to (a folder that may be entered
// but not listed).
int openFolderAt(int at, const char* name) {
    int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// "dir/" for a path in another folder, "" for a bare name.
std::string folderPartOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePartOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "dir/" names the folder itself.
    return name.empty() ? "." : name;
}

uint32_t randomWord() {
    uint32_t word = 0;
    if (getentropy(&word, sizeof word) == 0) return word;
    // Without the kernel's generator: the clock and a count still differ
    // from one attempt to the next.
    static uint32_t count = 0;
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_nsec) ^ static_cast<uint32_t>(now.tv_sec << 20) ^ (++count * 2654435761u);
}

std::string temporaryName(const std::string& base) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = base + "." + std::to_string(getpid()) + ".";
    uint32_t word = randomWord();
    for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(word >> shift) & 0xF];
    return name + ".tmp";
}

// Whether entry is BASE.PID.XXXXXXXX.tmp (XXXXXXXX lower-case hexadecimal);
// pid is then the number in it.
bool isTemporaryOf(const char* entry, const std::string& base, pid_t& pid) {
    if (std::strncmp(entry, base.c_str(), base.size()) != 0 || entry[base.size()] != '.') return false;
    const char* p = entry + base.size() + 1;
    long number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 9) return false;
        number = number * 10 + (*p - '0');
    }
    if (digits == 0 || number == 0 || *p != '.') return false;
    ++p;
    for (int k = 0; k < 8; ++k, ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    }
    if (std::strcmp(p, ".tmp") != 0) return false;
    pid = static_cast<pid_t>(number);
    return true;
}

// Removes the temporary files of base that a program which no longer runs
// left behind (killed while saving). One whose program may still run is left
// alone, and so is anything that is not the same user's ordinary file.
void removeStaleTemporaries(int folder, const std::string& base) {
    int listFd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* listing = fdopendir(listFd);
    if (listing == nullptr) {
        close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        pid_t pid = 0;
        if (!isTemporaryOf(entry->d_name, base, pid) || pid == getpid()) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat status {};
        if (fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != geteuid())
            continue;
        stale.push_back(entry->d_name);
    }
    closedir(listing);
    for (const std::string& name : stale) unlinkat(folder, name.c_str(), 0);
}

// Makes the rename itself survive a crash; a failure here loses nothing.
void syncFolder(int folder) { fsync(folder); }

}  // namespace

std::string withReason(const std::string& what, int errorNumber) {
    return what + " (" + std::strerror(errorNumber) + ")";
}

FolderFile::~FolderFile() {
    if (folder_ >= 0) close(folder_);
}

std::string FolderFile::shownBeside(const std::string& name) const { return shownFolder_ + name; }

int FolderFile::enterFolder(int from, const std::string& path, std::string& error) {
    int fd = path.rfind('/', 0) == 0 ? openFolderAt(AT_FDCWD, "/") : openFolderAt(from, ".");
    std::string entered = path.rfind('/', 0) == 0 ? "/" : "";
    size_t start = 0;
    while (fd >= 0 && start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        entered += part + "/";
        const int inner = openFolderAt(fd, part.c_str());
        const int failure = errno;
        close(fd);
        fd = inner;
        errno = failure;
    }
    if (fd < 0) {
        const int failure = errno;
        error = withReason("cannot enter the folder " + shownFolder_ + entered, failure);
        return failure;
    }
    if (folder_ >= 0) close(folder_);
    folder_ = fd;
    return 0;
}

bool FolderFile::locate(const std::string& path, std::string& error, bool linkToNew) {
    std::string rest = path;
    shownFolder_.clear();
    int from = AT_FDCWD;
    for (int links = 0;; ++links) {
        const std::string folderPart = folderPartOf(rest);
        std::string why;
        if (const int failure = enterFolder(from, folderPart, why); failure != 0) {
            error = links == 0 ? why : withReason(path + " is a link that leads to no file", failure);
            return false;
        }
        from = folder_;
        shownFolder_ = rest.rfind('/', 0) == 0 ? folderPart : shownFolder_ + folderPart;
        name_ = namePartOf(rest);
        shown_ = shownFolder_ + name_;
        struct stat link {};
        if (fstatat(folder_, name_.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && (links == 0 || linkToNew)) return true;
            error = links == 0 ? withReason("cannot look at " + shown_, errno)
                               : withReason(path + " is a link that leads to no file", errno);
            return false;
        }
        if (!S_ISLNK(link.st_mode)) return true;
        if (links == kMostLinksFollowed) {
            error = withReason(path + " is a link that leads to no file", ELOOP);
            return false;
        }
        std::vector<char> target(static_cast<size_t>(link.st_size > 0 ? link.st_size : 255) + 2);
        ssize_t length = readlinkat(folder_, name_.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size()) {
            error = withReason(path + " is a link that leads to no file", length < 0 ? errno : ENAMETOOLONG);
            return false;
        }
        rest.assign(target.data(), static_cast<size_t>(length));
        if (rest.empty()) {
            error = withReason(path + " is a link that leads to no file", ENOENT);
            return false;
        }
    }
}

bool FolderFile::look(struct stat& status) const { return fstatat(folder_, name_.c_str(), &status, 0) == 0; }

bool FolderFile::lookAtFolder(struct stat& status) const { return fstat(folder_, &status) == 0; }

namespace {

#ifndef __EMSCRIPTEN__
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// What a waiting save sees of the saves that hold the lock meanwhile: the
// file it saves (replaced, or rewritten in place) and the folder's listing
// (changed by every save's temporary file, whichever file it saves).
struct SeenChanges {
    bool fileSeen = false;
    struct stat file {};
    struct stat folder {};

    explicit SeenChanges(const FolderFile& saved) {
        fileSeen = saved.look(file);
        if (!saved.lookAtFolder(folder)) folder = {};
    }
    bool operator==(const SeenChanges& other) const {
        return fileSeen == other.fileSeen &&
               (!fileSeen || (file.st_dev == other.file.st_dev && file.st_ino == other.file.st_ino &&
                              file.st_size == other.file.st_size && sameTime(file.st_mtim, other.file.st_mtim) &&
                              sameTime(file.st_ctim, other.file.st_ctim))) &&
               sameTime(folder.st_mtim, other.folder.st_mtim) && sameTime(folder.st_ctim, other.folder.st_ctim);
    }
};

using LockPatience = host::LockPatienceOf<SeenChanges, FolderFile>;

// Takes an exclusive flock on fd while patience lasts: 0, or the errno of a
// refusal; EWOULDBLOCK once patience is exhausted with the lock still held.
int flockBy(int fd, LockPatience& patience) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return errno;
        if (patience.exhausted()) return EWOULDBLOCK;
        waitBeforeNextLockTry();
    }
}

// The same with a record lock on the whole file, which some file systems
// give where they refuse flock (fd must be open for writing).
int recordLockBy(int fd, LockPatience& patience) {
    for (;;) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        int locked = fcntl(fd, F_OFD_SETLK, &whole);
        // A kernel without locks of the open file: the process's own.
        if (locked != 0 && errno == EINVAL) locked = fcntl(fd, F_SETLK, &whole);
        if (locked == 0) return 0;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) return errno;
        if (patience.exhausted()) return EWOULDBLOCK;
        waitBeforeNextLockTry();
    }
}

// Locks the open file fd as one of the two takes it.
int lockFileBy(int fd, LockPatience& patience) {
    const int failure = flockBy(fd, patience);
    if (failure == 0 || failure == EWOULDBLOCK) return failure;
    const int recordFailure = recordLockBy(fd, patience);
    return recordFailure == 0 || recordFailure == EWOULDBLOCK ? recordFailure : failure;
}

// The folder's lock file, made when create says so; for writing where that
// is allowed (a record lock needs it), else for reading (another user's).
int openLockFile(const FolderFile& file, bool create) {
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = openat(file.folder(), kSaveLockFileName, O_RDWR | flags, 0666);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(file.folder(), kSaveLockFileName, O_RDONLY | flags, 0666);
}

#endif

void closeHeld(int& fd) {
    if (fd < 0) return;
    flock(fd, LOCK_UN);
    close(fd);
    fd = -1;
}

}  // namespace

FileLock::FileLock(const FolderFile& file) {
#ifdef __EMSCRIPTEN__
    // A page is one program; its tabs share the lock of the page's storage.
    (void)file;
#else
    LockPatience patience(file);
    fd_ = dup(file.folder());
    int failure = fd_ >= 0 ? flockBy(fd_, patience) : errno;
    if (failure == 0) {
        // A lock file that a game which could not lock the folder has made
        // is locked as well, so that such a game and this one never save
        // at once.
        lockFileFd_ = openLockFile(file, false);
        if (lockFileFd_ < 0) return;
        failure = lockFileBy(lockFileFd_, patience);
        if (failure == 0) return;
        close(lockFileFd_);
        lockFileFd_ = -1;
        // No game can lock that file, then, and this one holds the folder.
        if (failure != EWOULDBLOCK) return;
        closeHeld(fd_);
        failure_ = lockHeldTooLong(file.shownFolder());
        return;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (failure == EWOULDBLOCK) {
        failure_ = lockHeldTooLong(file.shownFolder());
        return;
    }
    // The folder takes no lock: it was opened only to be named (it cannot
    // be listed, EBADF), or its file system refuses flock. Its lock file
    // does, made if need be.
    lockFileFd_ = openLockFile(file, true);
    if (lockFileFd_ < 0) {
        // A folder without one cannot take the save's temporary file either.
        if (failure != EBADF) tellLocksRefused(file.shownFolder(), std::strerror(failure));
        return;
    }
    failure = lockFileBy(lockFileFd_, patience);
    if (failure == 0) return;
    close(lockFileFd_);
    lockFileFd_ = -1;
    if (failure == EWOULDBLOCK) {
        failure_ = lockHeldTooLong(file.shownFolder());
        return;
    }
    tellLocksRefused(file.shownFolder(), std::strerror(failure));
#endif
}

bool FileLock::taken(std::string& error) const {
    if (failure_.empty()) return true;
    error = failure_;
    return false;
}

FileLock::~FileLock() {
    closeHeld(lockFileFd_);
    closeHeld(fd_);
}

// A rename never meets a reader here.
ReadingLock::ReadingLock(const std::string&) {}

ReadingLock::~ReadingLock() = default;

int createTemporaryBeside(const FolderFile& file, std::string& temporary, std::string& error) {
    removeStaleTemporaries(file.folder(), file.name());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(file.name());
        int fd = openat(file.folder(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) {
            error = withReason("cannot create " + file.shownBeside(temporary), errno);
            return -1;
        }
    }
    error = "cannot create a temporary file beside " + file.shown();
    return -1;
}

bool renameTemporaryOver(const FolderFile& file, const std::string& temporary, std::string& error) {
    if (renameat(file.folder(), temporary.c_str(), file.folder(), file.name().c_str()) != 0) {
        error = withReason("cannot put the new file in place of " + file.shown(), errno);
        unlinkat(file.folder(), temporary.c_str(), 0);
        return false;
    }
    syncFolder(file.folder());
    return true;
}

namespace {

// Writes bytes at offset 0 of fd and cuts the file there, flushed.
bool writeWholeAt(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
}

}  // namespace

bool rewriteInPlace(const FolderFile& file, const std::string& bytes, const std::string& old, std::string& error) {
    const int fd = openat(file.folder(), file.name().c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = withReason("cannot write " + file.shown(), fd < 0 ? errno : EINVAL);
        if (fd >= 0) close(fd);
        return false;
    }
    // The room first: a full disk fails here, before a byte has changed. A
    // file system without the call takes the risk it always took.
    if (bytes.size() > old.size()) {
        const int failure = posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (failure == ENOSPC || failure == EDQUOT || failure == EFBIG) {
            // posix_fallocate may have grown the file (zeros past its end).
            const int cut = ftruncate(fd, static_cast<off_t>(old.size()));
            (void)cut;
            close(fd);
            error = withReason("cannot write " + file.shown(), failure);
            return false;
        }
    }
    int failure = 0;
    if (writeWholeAt(fd, bytes)) {
        if (close(fd) == 0) return true;
        failure = errno;
    } else {
        failure = errno;
        writeWholeAt(fd, old);
        close(fd);
    }
    error = withReason("cannot write " + file.shown(), failure);
    return false;
}

bool replaceWithTemporary(const FolderFile& file, const std::string& bytes, const struct stat* keepModeOf,
                          std::string& error) {
    std::string temporary;
    int fd = createTemporaryBeside(file, temporary, error);
    if (fd < 0) return false;
    if (keepModeOf != nullptr) fchmod(fd, keepModeOf->st_mode & 07777);
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = withReason("cannot write " + file.shownBeside(temporary), failure);
        unlinkat(file.folder(), temporary.c_str(), 0);
        return false;
    }
    return renameTemporaryOver(file, temporary, error);
}

}  // namespace host
