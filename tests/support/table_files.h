// SPDX-License-Identifier: GPL-3.0-or-later
// Strict readers of the two games' high-score files, exactly as the games
// write them, and the comparison of a table before and after a session.
#pragma once

#include <string>
#include <vector>

namespace test {

struct TableEntry {
    std::string name;  // code page 437 bytes
    int seconds = 0;
    bool operator==(const TableEntry&) const = default;
};

// korvalin.bst: ten lines, each a quote, a name of exactly 10 bytes (no
// quote, no control character), a quote, a comma, the seconds in decimal
// without leading zeros, CR LF; nothing after. False, with the reason in
// problem, for anything else.
bool readKorvalinTable(const std::string& bytes, std::vector<TableEntry>& entries, std::string& problem);

// korva.bst: twenty lines ended by CR LF: per place a name line of at most 10
// bytes, then a blank or "-", the digits of the seconds without leading
// zeros, and a blank. False, with the reason in problem, for anything else.
bool readClassicTable(const std::string& bytes, std::vector<TableEntry>& entries, std::string& problem);

std::vector<TableEntry> defaultKorvalinTable();  // ten times 10 blanks, 10 s
std::vector<TableEntry> defaultClassicTable();   // ten times "...", 0 s

// The entries that `after` holds beyond `before`, taken as `before` with runs
// inserted and its last places pushed out: all entries of `after` except the
// longest start of `before` that appears in order within it.
std::vector<TableEntry> newEntries(const std::vector<TableEntry>& before, const std::vector<TableEntry>& after);

}  // namespace test
