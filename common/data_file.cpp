#include "common/data_file.h"

#include "host/host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const char* a, const char* lowerCaseName) {
    for (; *a != '\0' && *lowerCaseName != '\0'; ++a, ++lowerCaseName) {
        if (lowerAscii(*a) != *lowerCaseName) return false;
    }
    return *a == *lowerCaseName;
}

bool isOrdinaryFile(const char* name) {
    struct stat status {};
    return stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

std::string reason(const std::string& what, int errorNumber) {
    return what + ": " + std::strerror(errorNumber);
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

// Makes the rename itself survive a crash; a failure here loses nothing.
void syncFolderOf(const std::string& name) {
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

std::string findDataFile(const char* lowerCaseName) {
    DIR* folder = opendir(".");
    if (folder == nullptr) return {};
    std::string found;
    while (const dirent* entry = readdir(folder)) {
        const char* name = entry->d_name;
        if (!sameIgnoringCase(name, lowerCaseName) || !isOrdinaryFile(name)) continue;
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
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    bool ok = true;
    while (bytes.size() < maxBytes) {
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
    struct stat old {};
    bool exists = stat(name.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = name + ": not an ordinary file";
        return false;
    }
    if (exists && access(name.c_str(), W_OK) != 0) {
        error = reason(name, errno);
        return false;
    }
    const std::string temporary = name + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = reason(temporary, errno);
        return false;
    }
    if (exists) fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.c_str(), name.c_str()) != 0) {
        error = reason(name, errno);
        unlink(temporary.c_str());
        return false;
    }
    if (!ok) {
        error = reason(temporary, failure);
        unlink(temporary.c_str());
        return false;
    }
    syncFolderOf(name);
    // Where the folder lives in a browser's storage, it is stored only now.
    return host::commitFiles(error);
}
