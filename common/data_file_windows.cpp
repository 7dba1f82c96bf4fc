// The data files on Windows: the same rules as on POSIX systems, in Windows'
// own wide-character calls, so that names beyond ASCII and binary contents
// pass unchanged. A save goes to NAME.PID.RANDOM.tmp beside the file, is
// flushed and moved over it with MoveFileEx (replacing, written through).
#include "common/data_file.h"

#include "host/host.h"
#include "host/windows/windows_calls.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using host::systemMessage;
using host::utf8Of;
using host::widePath;

// Folds only A..Z, so the bytes of a UTF-8 name beyond ASCII pass unchanged: 'K' (75) gives 75 -
// 65 + 97 = 107, 'k'.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only a is folded, so lowerCaseName must already be in lower case; a capital in it would never
// match.
bool sameIgnoringCase(const std::string& a, const char* lowerCaseName) {
    size_t i = 0;
    for (; i < a.size() && lowerCaseName[i] != '\0'; ++i) {
        if (lowerAscii(a[i]) != lowerCaseName[i]) return false;
    }
    // Both must end together, else KORVALIN.BST2 would match korvalin.bst by its beginning.
    return i == a.size() && lowerCaseName[i] == '\0';
}

std::string reason(const std::string& what, DWORD errorCode) { return what + " (" + systemMessage(errorCode) + ")"; }

bool isFolder(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// "dir/" or "dir\" for a path in another folder, "" for one in the current folder.
std::string folderPrefixOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An ordinary file, or a link that leads to no file (it still stands for the
// table, which must not be written past).
bool countsAsDataFile(const WIN32_FIND_DATAW& entry) {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        const DWORD followed = GetFileAttributesW(entry.cFileName);
        return followed == INVALID_FILE_ATTRIBUTES || !isFolder(followed);
    }
    return !isFolder(entry.dwFileAttributes);
}

HANDLE openForReading(const std::string& name) {
    // Shares every kind of access, so that an open reading handle does not keep other programs
    // from opening the file to write, renaming it or deleting it.
    return CreateFileW(widePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file a save replaces: the name itself, or where its links lead.
bool resolveTarget(const std::string& name, std::string& target, std::string& error) {
    const DWORD attributes = GetFileAttributesW(widePath(name).c_str());
    // A name that is not there passes as its own target, so that a first save can create it; the
    // caller looks at the attributes again.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        target = name;
        return true;
    }
    HANDLE file = openForReading(name);
    if (file == INVALID_HANDLE_VALUE) {
        error = reason(name + " is a link that leads to no file", GetLastError());
        return false;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the call returns the size it needs, terminator included; on
    // success it returns the length without the terminator. So a length that reaches the buffer's
    // size means trying again with more room.
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    }
    // Taken before CloseHandle, which may overwrite the last error.
    const DWORD failure = GetLastError();
    CloseHandle(file);
    if (length == 0 || length >= path.size()) {
        error = reason("cannot find where the link " + name + " leads", failure);
        return false;
    }
    // Cuts off the unused rest of the buffer, whose zero characters would otherwise become part of
    // the name.
    path.resize(length);
    target = utf8Of(path);
    return true;
}

std::string temporaryName(const std::string& prefix, const std::string& base) {
    static const char kHex[] = "0123456789abcdef";
    std::string name = prefix + base + "." + std::to_string(GetCurrentProcessId()) + ".";
    const uint32_t word = host::randomWord();
    // Eight digits, highest four bits first, with leading zeros kept: 0x1A2B gives 00001a2b.
    // isTemporaryOf accepts exactly this form, so the two must change together, or leftover files
    // are no longer recognised.
    for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(word >> shift) & 0xF];
    return name + ".tmp";
}

// Whether entry is BASE.PID.XXXXXXXX.tmp (XXXXXXXX lower-case hexadecimal);
// pid is then the number in it.
bool isTemporaryOf(const std::string& entry, const std::string& base, DWORD& pid) {
    // The size is tested before entry[base.size()] is looked at.
    if (entry.compare(0, base.size(), base) != 0 || entry.size() <= base.size() || entry[base.size()] != '.')
        return false;
    const char* p = entry.c_str() + base.size() + 1;
    uint64_t number = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
        // The largest process number, 4294967295, has ten digits. Stopping at an eleventh also
        // keeps the 64-bit sum from overflowing.
        if (digits == 10) return false;
        number = number * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (digits == 0 || number == 0 || number > 0xFFFFFFFFu || *p != '.') return false;
    ++p;
    // The terminating zero is no hexadecimal digit, so a name that ends early fails here before p
    // can run past it. With base korvalin.bst, korvalin.bst.4120.0a1b2c3d.tmp passes and gives pid
    // 4120.
    for (int k = 0; k < 8; ++k, ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
    }
    if (std::strcmp(p, ".tmp") != 0) return false;
    pid = static_cast<DWORD>(number);
    return true;
}

// Whether the process may still run: only one that is surely gone counts as gone.
bool processMayRun(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // OpenProcess reports ERROR_INVALID_PARAMETER for a number no process has. Any other failure,
    // such as access denied, leaves the process counted as running, and its file stays.
    if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD exitCode = 0;
    // A process can be opened after it has ended while someone still holds a handle to it, so the
    // exit code decides. If that cannot be had, the process counts as running.
    const bool running = !GetExitCodeProcess(process, &exitCode) || exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

// Removes the temporary files of base that a program which no longer runs
// left behind (killed while saving). One whose program may still run is left
// alone, and so is anything that is not an ordinary file.
void removeStaleTemporaries(const std::string& prefix, const std::string& base) {
    WIN32_FIND_DATAW entry{};
    // The pattern is only a first sieve, since its * matches anything; isTemporaryOf decides what
    // may be deleted.
    HANDLE search = FindFirstFileW(widePath(prefix + base + ".*.tmp").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = utf8Of(entry.cFileName);
        DWORD pid = 0;
        // In a do-while loop, continue goes on to the FindNextFileW condition, so a skipped entry
        // still advances the search.
        if (!isTemporaryOf(name, base, pid) || pid == GetCurrentProcessId() || processMayRun(pid)) continue;
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        DeleteFileW(widePath(prefix + name).c_str());
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

// A new file of a name nothing had.
HANDLE createTemporary(const std::string& prefix, const std::string& base, std::string& temporary,
                       std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName(prefix, base);
        // CREATE_NEW fails if the name exists, so no other file is ever overwritten; a taken name
        // only leads to another random one, up to 100 times. Share mode 0 keeps other programs out
        // until the handle is closed.
        HANDLE file = CreateFileW(widePath(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = reason("cannot create " + temporary, GetLastError());
            return INVALID_HANDLE_VALUE;
        }
    }
    error = "cannot create a temporary file beside " + prefix + base;
    return INVALID_HANDLE_VALUE;
}

bool writeAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // Pieces of at most 1 MiB keep the count within a DWORD however long bytes is.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A write that succeeds with 0 bytes counts as a failure, else the loop would never end.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

}  // namespace

std::string findDataFile(const char* lowerCaseName) {
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW(L"*", &entry);
    if (search == INVALID_HANDLE_VALUE) return {};
    std::string found;
    do {
        const std::string name = utf8Of(entry.cFileName);
        if (!sameIgnoringCase(name, lowerCaseName) || !countsAsDataFile(entry)) continue;
        // The exact spelling ends the search; otherwise the smallest name so far is kept, so the
        // result does not depend on the order of the listing. KORVALIN.BST goes before
        // Korvalin.bst, as 'O' is less than 'o'.
        if (name == lowerCaseName) {
            found = name;
            break;
        }
        if (found.empty() || name < found) found = name;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return found;
}

bool readWholeFile(const std::string& name, std::string& bytes, size_t maxBytes) {
    bytes.clear();
    HANDLE file = openForReading(name);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    // Opening can also succeed on a device or a pipe, which is refused here before anything is
    // read from it.
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
              !isFolder(info.dwFileAttributes);
    char buffer[4096];
    while (ok && bytes.size() < maxBytes) {
        // Never asks for more than is left to maxBytes: with 5000, first 4096 and then 904. A
        // longer file is cut there and still counts as read.
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, maxBytes - bytes.size()));
        DWORD got = 0;
        if (!ReadFile(file, buffer, wanted, &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    // A failure halfway must not pass the first part off as the whole file.
    if (!ok) bytes.clear();
    return ok;
}

bool replaceFileAtomically(const std::string& name, const std::string& bytes, std::string& error) {
    std::string target;
    if (!resolveTarget(name, target, error)) return false;
    const std::wstring wideTarget = widePath(target);
    const DWORD attributes = GetFileAttributesW(wideTarget.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Only a missing file counts as absent. Any other failure, such as a missing folder or denied
    // access, ends the save before anything is written.
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = reason("cannot look at " + target, GetLastError());
        return false;
    }
    if (exists) {
        if (isFolder(attributes)) {
            error = target + " is not an ordinary file";
            return false;
        }
        // Opened only to prove that the present content can be read; the handle is closed again
        // before the replacement.
        HANDLE file = openForReading(target);
        if (file == INVALID_HANDLE_VALUE) {
            error = reason(target + " cannot be read, so it is kept", GetLastError());
            return false;
        }
        const bool disk = GetFileType(file) == FILE_TYPE_DISK;
        CloseHandle(file);
        if (!disk) {
            error = target + " is not an ordinary file";
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            error = reason(target + " may not be written", ERROR_ACCESS_DENIED);
            return false;
        }
    }
    const std::string prefix = folderPrefixOf(target);
    const std::string base = baseNameOf(target);
    // Comes before the new temporary file is created, and does not affect the outcome: a leftover
    // that cannot be deleted does not stop the save.
    removeStaleTemporaries(prefix, base);
    std::string temporary;
    HANDLE file = createTemporary(prefix, base, temporary, error);
    if (file == INVALID_HANDLE_VALUE) return false;
    const std::wstring wideTemporary = widePath(temporary);
    // The flush must succeed before the move, so that the old file is not given up for content
    // that has not reached the disk.
    bool ok = writeAll(file, bytes) && FlushFileBuffers(file);
    DWORD failure = GetLastError();
    // An error on closing also spoils the save, but does not displace the reason of an earlier
    // one.
    if (!CloseHandle(file) && ok) {
        ok = false;
        failure = GetLastError();
    }
    if (!ok) {
        error = reason("cannot write " + temporary, failure);
        DeleteFileW(wideTemporary.c_str());
        return false;
    }
    // The temporary file lies in the target's own folder, so this is a rename within one volume
    // and not a copy.
    if (!MoveFileExW(wideTemporary.c_str(), wideTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = reason("cannot put the new file in place of " + target, GetLastError());
        DeleteFileW(wideTemporary.c_str());
        return false;
    }
    return host::commitFiles(error);
}
