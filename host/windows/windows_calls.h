// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers for the Windows parts: the UTF-8 names the programs use in
// the wide form Windows' own calls take, and the system's words for an error.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// UTF-8 to UTF-16; '/' stays, which Windows takes as a separator.
std::wstring widePath(const std::string& utf8);
std::string utf8Of(const std::wstring& wide);

// What GetLastError's code means, without the line end.
std::string systemMessage(unsigned long errorCode);

// Random bits from the system's generator.
uint32_t randomWord();

// The user's roaming application data folder, in UTF-8: %APPDATA% as
// Windows keeps it (in wide characters; the C library's copy is in the ANSI
// code page), else the known folder; empty when neither is known.
std::string roamingAppDataFolder();

// The games' own folder in it, %APPDATA%\korvalinx (with a '/' before
// korvalinx, as the shared code splits paths); empty when unknown.
std::string gamesFolder();

}  // namespace host
