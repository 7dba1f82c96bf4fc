// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/windows/program_start.h"

#include "host/windows/windows_calls.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace host {

namespace {

// The installer's entry in the user's list of apps (tools/windows/installer.nsi).
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\korvalinx";

// A folder's identity: its volume and file index, the same for every
// spelling of its path (letter case, short names, a trailing separator).
struct FolderIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};

// identity is filled in even when the result is false (for a file, say), so it counts only after
// true. An empty path is never a folder here, which is how a missing registry entry or an unknown
// program path ends up matching nothing.
bool identityOf(const std::wstring& folder, FolderIdentity& identity) {
    if (folder.empty()) return false;
    HANDLE handle = CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(handle);
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

// Two folders that cannot be opened do not count as the same: both identities must be known before
// they are compared.
bool sameFolder(const std::wstring& a, const std::wstring& b) {
    FolderIdentity x;
    FolderIdentity y;
    return identityOf(a, x) && identityOf(b, y) && x.volume == y.volume && x.indexHigh == y.indexHigh &&
           x.indexLow == y.indexLow;
}

std::wstring programFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut off and reported with the full buffer size, so a length
    // equal to the size is a failure too.
    if (length == 0 || length >= path.size()) return {};
    path.resize(length);
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring installLocation() {
    std::wstring value(32768, L'\0');
    // RegGetValueW counts in bytes, not characters: 32768 characters of two bytes are 65536.
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation", RRF_RT_REG_SZ, nullptr, value.data(),
                     &bytes) != ERROR_SUCCESS)
        return {};
    // RegGetValueW ends the string with a null, so the text is cut there and the rest of the
    // buffer dropped.
    value.resize(std::wcslen(value.c_str()));
    return value;
}

// The path as an absolute one, from the current folder; as it is where
// Windows cannot tell.
std::string absolutePath(const std::string& path) {
    std::wstring full(32768, L'\0');
    const DWORD length =
        GetFullPathNameW(widePath(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small, the length returned is the size needed, which is caught here
    // as well.
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return utf8Of(full);
}

}  // namespace

// Points argc and argv at texts this object holds, so it must outlive every use of them. If
// Windows cannot split the command line, both stay as main received them.
Utf8Arguments::Utf8Arguments(int& argc, char**& argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    for (int i = 0; i < count; ++i) texts_.push_back(utf8Of(wide[i]));
    LocalFree(wide);
    // Pointers are taken only once every text is in place: a growing texts_ moves its strings, and
    // short ones keep their characters inside the string object.
    for (std::string& text : texts_) pointers_.push_back(text.data());
    // argv[argc] must be a null pointer, as C promises; count leaves it out.
    pointers_.push_back(nullptr);
    argc = count;
    argv = pointers_.data();
}

void playInGamesFolderWhenInstalled(const std::vector<std::string*>& paths) {
    if (!sameFolder(installLocation(), programFolder())) return;
    const std::string games = gamesFolder();
    if (games.empty()) return;
    // This has to come before the current folder changes. Started in C:\work, "a.log" must become
    // C:\work\a.log, not a file in the games folder. An empty path stays empty.
    for (std::string* path : paths) {
        if (!path->empty()) *path = absolutePath(*path);
    }
    // %APPDATA% itself is always there.
    const std::wstring folder = widePath(games);
    // Fails without effect when the folder is already there, so the result is not needed.
    CreateDirectoryW(folder.c_str(), nullptr);
    SetCurrentDirectoryW(folder.c_str());
}

}  // namespace host
