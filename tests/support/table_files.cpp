// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/table_files.h"

#include <cstdint>

namespace test {

namespace {

// Splits on CR LF; false when a line is not ended so or a lone CR or LF occurs.
bool crLfLines(const std::string& bytes, std::vector<std::string>& lines, std::string& problem) {
    // Empty input gives no lines and still succeeds; the callers' line counts refuse it.
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            problem = "line " + std::to_string(lines.size() + 1) + " is not ended by CR LF";
            return false;
        }
        std::string line = bytes.substr(start, end - start);
        // The search stops only at a CR LF pair, so a stray byte stays inside the line: "a\nb\r\n"
        // comes out as the single line "a\nb" and is refused here.
        if (line.find_first_of("\r\n") != std::string::npos) {
            problem = "line " + std::to_string(lines.size() + 1) + " holds a lone CR or LF";
            return false;
        }
        lines.push_back(line);
        // Skips both end bytes. After the last pair start equals the size, so no empty extra line
        // is added.
        start = end + 2;
    }
    return true;
}

// Decimal digits without leading zeros (a lone 0 allowed), as a 16-bit value.
bool plainNumber(const std::string& digits, bool negative, int& value) {
    // Five digits are enough for 16 bits and keep n at 99999 or less, so the sum below cannot
    // overflow.
    if (digits.empty() || digits.size() > 5) return false;
    if (digits.size() > 1 && digits[0] == '0') return false;
    // Zero has one spelling only, so "-0" is refused.
    if (negative && digits == "0") return false;
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    // The sign goes on before the range check, because the range is lopsided: -32768 passes while
    // 32768 does not.
    if (negative) n = -n;
    if (n < INT16_MIN || n > INT16_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

// The result is always false, so that a reader can set the reason and leave in one return
// statement.
bool fail(std::string& problem, size_t line, const std::string& what) {
    problem = "line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

// The entries are cleared first and filled line by line, so after a failure they hold the places
// read before the bad line; use them only when the result is true.
bool readKorvalinTable(const std::string& bytes, std::vector<TableEntry>& entries, std::string& problem) {
    entries.clear();
    std::vector<std::string> lines;
    if (!crLfLines(bytes, lines, problem)) return false;
    if (lines.size() != 10)
        return fail(problem, lines.size(), "the file has " + std::to_string(lines.size()) + " lines, not 10");
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.size() < 15 || line[0] != '"' || line[11] != '"' || line[12] != ',')
            return fail(problem, k + 1, "not a quoted 10-byte name and a comma: " + line);
        TableEntry entry;
        entry.name = line.substr(1, 10);
        for (char c : entry.name) {
            // Code page 437 letters above 127 would be negative in a signed char and wrongly fail
            // the test for control characters. 34 is the quote that ends the name.
            auto code = static_cast<uint8_t>(c);
            if (code < 32 || code == 34 || code > 253)
                return fail(problem, k + 1, "the name holds byte " + std::to_string(code));
        }
        // The quotes, the name and the comma fill positions 0 to 12.
        std::string number = line.substr(13);
        // The minus is split off here because plainNumber accepts digits alone; a lone "-" leaves
        // an empty string, which it refuses.
        bool negative = !number.empty() && number[0] == '-';
        if (!plainNumber(negative ? number.substr(1) : number, negative, entry.seconds))
            return fail(problem, k + 1, "not a plain number of seconds: " + number);
        entries.push_back(entry);
    }
    return true;
}

bool readClassicTable(const std::string& bytes, std::vector<TableEntry>& entries, std::string& problem) {
    entries.clear();
    std::vector<std::string> lines;
    if (!crLfLines(bytes, lines, problem)) return false;
    if (lines.size() != 20)
        return fail(problem, lines.size(), "the file has " + std::to_string(lines.size()) + " lines, not 20");
    // Two lines make one place. The count of 20 checked above guarantees that lines[k + 1] exists.
    for (size_t k = 0; k < lines.size(); k += 2) {
        TableEntry entry;
        entry.name = lines[k];
        if (entry.name.size() > 10) return fail(problem, k + 1, "a name longer than 10 bytes: " + entry.name);
        for (char c : entry.name)
            if (c == 0 || c == 26) return fail(problem, k + 1, "the name holds byte " + std::to_string(int(c)));
        const std::string& number = lines[k + 1];
        // The size test must come first: it makes number[0] and back() valid and keeps size - 2
        // from wrapping. For " 123 " the substr takes 3 characters from position 1, "123".
        if (number.size() < 3 || (number[0] != ' ' && number[0] != '-') || number.back() != ' ' ||
            !plainNumber(number.substr(1, number.size() - 2), number[0] == '-', entry.seconds))
            return fail(problem, k + 2, "not a sign, digits and a blank: '" + number + "'");
        entries.push_back(entry);
    }
    return true;
}

// The blanks are written out to the full 10 bytes because readKorvalinTable keeps the padding, and
// entries compare by exact name.
std::vector<TableEntry> defaultKorvalinTable() { return std::vector<TableEntry>(10, {std::string(10, ' '), 10}); }

std::vector<TableEntry> defaultClassicTable() { return std::vector<TableEntry>(10, {"...", 0}); }

namespace {
// For each entry of `after`, whether it belongs to the kept start of `before`
// (matched in order, earliest first).
std::vector<bool> keptEntries(const std::vector<TableEntry>& before, const std::vector<TableEntry>& after) {
    // Taking the earliest match each time finds the longest kept start. With before A, B, C and
    // after A, N, B, the marks are true, false, true, and C counts as pushed out. Of equal entries
    // the first ones are kept: before A, A and after A, A, A leaves the third as new.
    std::vector<bool> kept(after.size(), false);
    size_t next = 0;
    for (size_t k = 0; k < after.size() && next < before.size(); ++k)
        if (after[k] == before[next]) {
            kept[k] = true;
            ++next;
        }
    return kept;
}
}  // namespace

// The result keeps the order of `after`.
std::vector<TableEntry> newEntries(const std::vector<TableEntry>& before, const std::vector<TableEntry>& after) {
    std::vector<bool> kept = keptEntries(before, after);
    std::vector<TableEntry> fresh;
    for (size_t k = 0; k < after.size(); ++k)
        if (!kept[k]) fresh.push_back(after[k]);
    return fresh;
}

}  // namespace test
