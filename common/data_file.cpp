#include "common/data_file.h"

#include "host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

std::string reason(const std::string& what, int errorNumber) {
    return what + " (" + std::strerror(errorNumber) + ")";
}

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

// "dir/" for a path in another folder, "" for one in the current folder.
std::string folderPrefixOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the rename itself survive a crash; a failure here loses nothing.
void syncFolder(const std::string& prefix) {
    int fd = open(prefix.empty() ? "." : prefix.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The file a save replaces: the name itself, or where its links lead.
bool resolveTarget(const std::string& name, std::string& target, std::string& error) {
    struct stat link {};
    if (lstat(name.c_str(), &link) != 0) {
        if (errno == ENOENT) {
            target = name;
            return true;
        }
        error = reason("cannot look at " + name, errno);
        return false;
    }
    if (!S_ISLNK(link.st_mode)) {
        target = name;
        return true;
    }
    char* resolved = realpath(name.c_str(), nullptr);
    if (resolved == nullptr) {
        error = reason(name + " is a link that leads to no file", errno);
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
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

std::string temporaryName(const std::string& prefix, const std::string& base) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = prefix + base + "." + std::to_string(getpid()) + ".";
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
void removeStaleTemporaries(const std::string& prefix, const std::string& base) {
    DIR* folder = opendir(prefix.empty() ? "." : prefix.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = readdir(folder)) {
        pid_t pid = 0;
        if (!isTemporaryOf(entry->d_name, base, pid) || pid == getpid()) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        const std::string path = prefix + entry->d_name;
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid()) continue;
        unlink(path.c_str());
    }
    closedir(folder);
}

// A new file of a name nothing had: never a file, fifo or link already there.
int createTemporary(const std::string& prefix, const std::string& base, std::string& temporary, std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(prefix, base);
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) {
            error = reason("cannot create " + temporary, errno);
            return -1;
        }
    }
    error = "cannot create a temporary file beside " + prefix + base;
    return -1;
}

}  // namespace

std::string findDataFile(const char* lowerCaseName) {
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

bool readWholeFile(const std::string& name, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    // Not blocking: should a fifo have taken the file's place, open returns.
    int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    bool ok = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    char buffer[4096];
    while (ok && bytes.size() < maxBytes) {
        size_t wanted = std::min(sizeof buffer, maxBytes - bytes.size());
        ssize_t got = read(fd, buffer, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool replaceFileAtomically(const std::string& name, const std::string& bytes, std::string& error) {
    std::string target;
    if (!resolveTarget(name, target, error)) return false;
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        error = reason("cannot look at " + target, errno);
        return false;
    }
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            error = target + " is not an ordinary file";
            return false;
        }
        int fd = open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = reason(target + " cannot be read, so it is kept", errno);
            return false;
        }
        close(fd);
        if (access(target.c_str(), W_OK) != 0) {
            error = reason(target + " may not be written", errno);
            return false;
        }
    }
    const std::string prefix = folderPrefixOf(target);
    const std::string base = baseNameOf(target);
    removeStaleTemporaries(prefix, base);
    std::string temporary;
    int fd = createTemporary(prefix, base, temporary, error);
    if (fd < 0) return false;
    if (exists) fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        error = reason("cannot write " + temporary, failure);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = reason("cannot put the new file in place of " + target, errno);
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(prefix);
    // Where the folder lives in a browser's storage, it is stored only now.
    return host::commitFiles(error);
}
