// SPDX-License-Identifier: GPL-3.0-or-later
// The classic game's top-ten list and its file korva.bst.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace classic {

inline constexpr int kTopTenPlaces = 10;
inline constexpr size_t kStoredNameLength = 10;
inline constexpr size_t kNameInputLength = 255;

struct TopTenEntry {
    std::string name;  // code page 437 bytes
    int16_t seconds;
};

struct TopTenTable {
    TopTenEntry place[kTopTenPlaces];  // place[0] is place 1
};

extern TopTenTable topTen;

// Every place "..." with 0 seconds.
void setDefaultTopTen(TopTenTable& table);

// Puts a run of `seconds` directly below the last place with a time at least
// as good, with an empty name. Returns the place 1..10, or 0 when place 10 is
// as good as the run.
int insertRun(TopTenTable& table, int16_t seconds);

// " 95 ", "-7 ": sign or blank, digits, blank; the format of the list's
// numbers on screen and in the file.
std::string signedNumberText(int32_t value);

// Reads places from the file's bytes in order; once the bytes end before a
// name line, that place and all after it keep what the table held. Returns
// the places read.
int parseTopTen(std::string_view bytes, TopTenTable& table);
// The file's bytes: name line and seconds line per place, each CR LF.
std::string formatTopTen(const TopTenTable& table);

// The list file in the current directory, its name in any letter case;
// false when there is none.
bool findTopTenFile(std::string& fileName);
// Default list, then the places the file holds. False when there is no file,
// or only one that cannot be read.
bool loadTopTen(TopTenTable& table);
// Puts run (its name typed) into the list file as it is at this moment, by
// the rules of places (into a new list at place 1), replacing the file as a
// whole or creating korva.bst, and leaves the list as saved in table; a file
// that exists but cannot be read is never replaced. False when nothing was
// saved: the file could not be written (the old file then stays as it was),
// or it changed since it was loaded and the run no longer earns a place in
// it (table then holds the list as it is). One line on standard error then
// says why.
bool saveTopTen(const TopTenEntry& run, TopTenTable& table);

}  // namespace classic
