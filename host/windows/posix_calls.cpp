#include "host/windows/include/poll.h"
#include "host/windows/posix_calls.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/windows/windows_calls.h"

int fcntl(int fd, int command, ...) {
    if (command == F_DUPFD_CLOEXEC) return _dup(fd);
    if (command == F_GETFL || command == F_SETFL) return 0;
    errno = EINVAL;
    return -1;
}

int mkostemp(char* name, int flags) {
    const size_t length = std::strlen(name);
    if (length < 6 || std::strcmp(name + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t word = host::randomWord();
        for (size_t k = 0; k < 6; ++k, word /= 36) name[length - 6 + k] = kLetters[word % 36];
        int fd = _wopen(host::widePath(name).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | O_CLOEXEC | flags,
                        _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int kl_replacing_rename(const char* from, const char* to) {
    if (MoveFileExW(host::widePath(from).c_str(), host::widePath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EIO;
    return -1;
}

int poll(pollfd* fds, unsigned count, int timeoutMs) {
    if (count != 1) {
        errno = EINVAL;
        return -1;
    }
    fds->revents = 0;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fds->fd));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
        fds->revents = POLLIN;
        return 1;
    }
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD available = 0;
        // A pipe whose writer has gone reads as its end.
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
            fds->revents = POLLIN;
            return 1;
        }
        if (timeoutMs >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs)) return 0;
        Sleep(2);
    }
}
