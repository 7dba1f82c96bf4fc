// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/windows/windows_calls.h"

#include <windows.h>
#include <bcrypt.h>
#include <shlobj.h>

namespace host {

// Converts between the programs' UTF-8 strings and the UTF-16 of the Windows calls, and builds the
// error texts and folder names on top of that. Both conversions ask the system twice, first
// without a buffer to learn the length, then to fill a string of exactly that size. Empty input
// returns early, because those calls treat a length of zero as an error. gamesFolder takes its
// base from roamingAppDataFolder and passes an empty result on, so callers must test for it.
std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string utf8Of(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string systemMessage(unsigned long errorCode) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        errorCode, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    // System texts usually end in a full stop and CR LF; all of these go, so that the message can
    // stand inside a longer line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) return "error " + std::to_string(errorCode);
    return utf8Of(message);
}

uint32_t randomWord() {
    uint32_t word = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&word), sizeof word, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return word;
    // Without the generator: the clock and a count still differ from one
    // attempt to the next.
    static uint32_t count = 0;
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // The multiplier is odd, so successive counts give different words even when the clock has not
    // moved between two calls.
    return static_cast<uint32_t>(now.QuadPart) ^ (++count * 2654435761u);
}

std::string roamingAppDataFolder() {
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
    // Zero means no value; a value too long for the buffer returns the size it needs, which is not
    // below 32768. Both go on to the known folder.
    if (length > 0 && length < value.size()) {
        value.resize(length);
        return utf8Of(value);
    }
    PWSTR known = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK) folder = utf8Of(known);
    // The buffer must be freed whether or not the call succeeded; null is accepted.
    CoTaskMemFree(known);
    return folder;
}

std::string gamesFolder() {
    const std::string appData = roamingAppDataFolder();
    return appData.empty() ? std::string() : appData + "/korvalinx";
}

}  // namespace host
