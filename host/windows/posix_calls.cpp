// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/windows/include/poll.h"
#include "host/windows/posix_calls.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/windows/windows_calls.h"

// The third argument is never read: a duplicate gets the lowest free number, whatever minimum the
// caller names.
int fcntl(int fd, int command, ...) {
    if (command == F_DUPFD_CLOEXEC) {
        const int copy = _dup(fd);
        // In text mode the C library would turn line ends into CR LF and back and take Ctrl-Z for
        // the end of input, so the copy is set to binary.
        if (copy >= 0) _setmode(copy, _O_BINARY);
        return copy;
    }
    if (command == F_GETFD) {
        if (_get_osfhandle(fd) != -1) return 0;
        errno = EBADF;
        return -1;
    }
    // O_NONBLOCK is 0 here, so there is no flag to report or to set, and both commands simply
    // succeed.
    if (command == F_GETFL || command == F_SETFL) return 0;
    errno = EINVAL;
    return -1;
}

// Writes the chosen letters into name itself, so the caller finds there the name of the file that
// was made. A template without six trailing X is refused with EINVAL before anything is touched.
int mkostemp(char* name, int flags) {
    const size_t length = std::strlen(name);
    if (length < 6 || std::strcmp(name + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t word = host::randomWord();
        // One 32-bit word is enough for six letters: 36^6 is 2,176,782,336, below 2^32. Each round
        // takes the remainder as a letter and divides it away.
        for (size_t k = 0; k < 6; ++k, word /= 36) name[length - 6 + k] = kLetters[word % 36];
        int fd = _wopen(host::widePath(name).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | O_CLOEXEC | flags,
                        _S_IREAD | _S_IWRITE);
        // Only a name already taken is worth another try; after 100 of them errno is still EEXIST.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

int mkdir(const char* path, int) { return _wmkdir(host::widePath(path).c_str()); }

int kl_stat(const char* path, struct stat* status) {
    const std::wstring wide = host::widePath(path);
    if (wstat(wide.c_str(), status) != 0) return -1;
    // Access 0 asks for the file's attributes only, so programs that have it open are not in the
    // way, and FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too. If the open fails, the call
    // still succeeds with what wstat filled in.
    HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info)) {
        // The 64-bit file index and the volume, folded into the fields'
        // widths (st_ino has 16 bits).
        const uint64_t index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
        status->st_ino = static_cast<decltype(status->st_ino)>(index & 0xFFFF);
        // The 32-bit product depends only on index bits 16 to 47, so bits 48 to 63 are mixed in
        // separately. For index 0x0001000000000005, st_ino is 5, the product's low half is 0, and
        // st_dev is the volume number ^ 1.
        status->st_dev = static_cast<decltype(status->st_dev)>(info.dwVolumeSerialNumber ^
                                                              static_cast<uint32_t>((index >> 16) * 2654435761u) ^
                                                              static_cast<uint32_t>(index >> 48));
    }
    CloseHandle(file);
    return 0;
}

int kl_replacing_rename(const char* from, const char* to) {
    if (MoveFileExW(host::widePath(from).c_str(), host::widePath(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    // Callers read errno, so the two failures they can tell apart are translated and any other
    // becomes EIO.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EIO;
    return -1;
}

namespace {

struct Pump {
    HANDLE source;
    HANDLE sink;
};

// Owns the Pump and both its handles. It ends when the source ends or when nobody reads the sink
// any more; closing the sink then lets the reader see the end of the data.
DWORD WINAPI pumpAll(void* argument) {
    const Pump pump = *static_cast<Pump*>(argument);
    delete static_cast<Pump*>(argument);
    char buffer[1 << 16];
    DWORD got = 0;
    DWORD written = 0;
    while (ReadFile(pump.source, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (!WriteFile(pump.sink, buffer, got, &written, nullptr)) break;
    }
    CloseHandle(pump.source);
    CloseHandle(pump.sink);
    return 0;
}

// Some pipes cannot be peeked at (Wine's stand-ins for POSIX pipes): fd is
// then fed, by a thread of its own, through a Windows pipe, which can.
bool makePeekable(int fd) {
    // The source is duplicated first because _dup2 below closes the handle that fd had. The caller
    // keeps its fd number and reads on from the new pipe.
    HANDLE source = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(fd)), GetCurrentProcess(),
                         &source, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, nullptr, 1 << 16)) {
        CloseHandle(source);
        return false;
    }
    const int readFd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_RDONLY | _O_BINARY);
    if (readFd < 0 || _dup2(readFd, fd) != 0) {
        // Once _open_osfhandle has succeeded, readFd owns readEnd, and closing the descriptor
        // closes the handle as well; before that the handle must be closed itself.
        if (readFd >= 0) _close(readFd);
        else CloseHandle(readEnd);
        CloseHandle(writeEnd);
        CloseHandle(source);
        return false;
    }
    // fd now has its own duplicate of the read end. A second one left open would keep the pump's
    // WriteFile from failing after fd is closed.
    _close(readFd);
    HANDLE thread = CreateThread(nullptr, 0, pumpAll, new Pump{source, writeEnd}, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

}  // namespace

// Takes exactly one descriptor and does not look at events: what it reports is always POLLIN. A
// negative timeoutMs waits without limit.
int poll(pollfd* fds, unsigned count, int timeoutMs) {
    if (count != 1) {
        errno = EINVAL;
        return -1;
    }
    fds->revents = 0;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fds->fd));
    // Only pipes can be peeked at; a file or console counts as ready at once, and the read that
    // follows does any waiting.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_PIPE) {
        fds->revents = POLLIN;
        return 1;
    }
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) {
            if (GetLastError() == ERROR_NOT_SUPPORTED && makePeekable(fds->fd)) {
                // makePeekable has put another pipe under the same fd, so the old handle is no
                // longer valid and must be fetched again.
                handle = reinterpret_cast<HANDLE>(_get_osfhandle(fds->fd));
                continue;
            }
            // A pipe whose writer has gone reads as its end.
            fds->revents = POLLIN;
            return 1;
        }
        if (available > 0) {
            fds->revents = POLLIN;
            return 1;
        }
        // Checked after the peek, so a timeoutMs of 0 still finds bytes that are already there.
        if (timeoutMs >= 0 && GetTickCount64() - start >= static_cast<ULONGLONG>(timeoutMs)) return 0;
        Sleep(2);
    }
}
