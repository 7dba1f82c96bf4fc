// SPDX-License-Identifier: GPL-3.0-or-later
#include "classic/top_ten.h"

#include "common/data_file.h"
#include "common/rounding.h"

#include <cstdio>

namespace classic {

namespace {

constexpr const char* kFileName = "korva.bst";
constexpr char kEndOfFileMark = 26;
// Twenty short lines; a file far larger than any list is read only this far.
// Of each line only as much is kept as a name may hold, so that an overlong
// line hides none of the places after it, and the names written back (never
// longer) are read back whole.
constexpr FileReading kListReading{size_t{1} << 20, kNameInputLength};

// Reads the list file's fields the way they were written: name lines up to
// the line end, then number fields. A list edited on Linux ends its lines with
// a bare LF, which ends a line like CR LF. Each place is read on its own: a
// number field that spells no number reads 0, and the places after it are
// read as usual.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

    // False only when nothing is left for the line.
    bool readNameLine(std::string& name) {
        if (pos_ >= bytes_.size()) return false;
        size_t end = bytes_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = bytes_.size();
        name.assign(bytes_.substr(pos_, end - pos_));
        pos_ = end;
        skipLineEnd();
        return true;
    }

    // The number at the start of the field, 0 when there is none (the field
    // may also be empty, at the end of the file).
    void readNumber(int16_t& value) {
        while (pos_ < bytes_.size() && (at() == ' ' || at() == '\t' || at() == '\n')) ++pos_;
        size_t start = pos_;
        while (pos_ < bytes_.size() && at() != ' ' && at() != ',' && at() != '\r' && at() != '\n') ++pos_;
        value = numberValue(bytes_.substr(start, pos_ - start));
        while (pos_ < bytes_.size() && at() == ' ') ++pos_;
        if (pos_ < bytes_.size() && at() == ',') {
            ++pos_;
        } else {
            skipLineEnd();
        }
    }

private:
    char at() const { return bytes_[pos_]; }

    // CR LF, a CR alone or a LF alone.
    void skipLineEnd() {
        if (pos_ < bytes_.size() && at() == '\r') ++pos_;
        if (pos_ < bytes_.size() && at() == '\n') ++pos_;
    }

    // An optional sign, digits and an optional fraction at the start of the
    // field, to the nearest whole number (halves to even), held to 16 bits.
    static int16_t numberValue(std::string_view field) {
        size_t i = 0;
        bool negative = false;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
        int32_t whole = 0;
        size_t digits = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++digits) {
            if (whole <= 100000) whole = whole * 10 + (field[i] - '0');  // past 16 bits already
        }
        int firstFraction = 0;
        bool restOfFraction = false;
        if (i < field.size() && field[i] == '.') {
            ++i;
            for (size_t k = 0; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i, ++k, ++digits) {
                if (k == 0) {
                    firstFraction = field[i] - '0';
                } else if (field[i] != '0') {
                    restOfFraction = true;
                }
            }
        }
        if (digits == 0) return 0;
        bool roundUp = firstFraction > 5 || (firstFraction == 5 && (restOfFraction || whole % 2 == 1));
        if (roundUp) ++whole;
        return roundToInt16(negative ? -whole : whole);
    }

    std::string_view bytes_;
    size_t pos_ = 0;
};

void reportSaveFailure(const std::string& fileName, const std::string& reason) {
    std::fprintf(stderr, "korvalinx-classic: cannot save the top-ten list %s: %s\n", fileName.c_str(),
                 reason.c_str());
}

}  // namespace

void setDefaultTopTen(TopTenTable& table) {
    for (TopTenEntry& entry : table.place) entry = TopTenEntry{"...", 0};
}

int insertRun(TopTenTable& table, int16_t seconds) {
    if (table.place[kTopTenPlaces - 1].seconds >= seconds) return 0;
    table.place[kTopTenPlaces - 1] = TopTenEntry{"", seconds};
    int entryPlace = kTopTenPlaces;
    for (int i = kTopTenPlaces - 1; i >= 1; --i) {
        if (table.place[i - 1].seconds >= seconds) break;
        table.place[i] = table.place[i - 1];
        table.place[i - 1] = TopTenEntry{"", seconds};
        entryPlace = i;
    }
    return entryPlace;
}

std::string signedNumberText(int32_t value) {
    std::string text = value < 0 ? "-" : " ";
    text += std::to_string(value < 0 ? -int64_t{value} : int64_t{value});
    text += ' ';
    return text;
}

int parseTopTen(std::string_view bytes, TopTenTable& table) {
    // Nothing after an end-of-file mark belongs to the file.
    size_t mark = bytes.find(kEndOfFileMark);
    if (mark != std::string_view::npos) bytes = bytes.substr(0, mark);
    FieldReader reader(bytes);
    for (int i = 0; i < kTopTenPlaces; ++i) {
        TopTenEntry entry{};
        if (!reader.readNameLine(entry.name)) return i;
        reader.readNumber(entry.seconds);
        table.place[i] = entry;
    }
    return kTopTenPlaces;
}

std::string formatTopTen(const TopTenTable& table) {
    std::string bytes;
    for (const TopTenEntry& entry : table.place) {
        bytes += entry.name;
        bytes += "\r\n";
        bytes += signedNumberText(entry.seconds);
        bytes += "\r\n";
    }
    return bytes;
}

bool findTopTenFile(std::string& fileName) {
    fileName = findDataFile(kFileName);
    return !fileName.empty();
}

bool loadTopTen(TopTenTable& table) {
    setDefaultTopTen(table);
    std::string fileName;
    if (!findTopTenFile(fileName)) return false;
    // A file that cannot be read counts as none (the save then refuses to
    // replace it).
    std::string bytes;
    if (!readDataFile(fileName, kListReading, bytes)) return false;
    parseTopTen(bytes, table);
    return true;
}

bool saveTopTen(const TopTenEntry& run, TopTenTable& table) {
    std::string fileName;
    if (!findTopTenFile(fileName)) fileName = kFileName;
    // Another game may have saved since this one loaded the list: the run
    // goes into the list as it is now, by the same rules. Alone, this gives
    // exactly the list the player saw.
    TopTenTable now;
    bool outplaced = false;
    std::string error;
    const bool saved = updateFileAtomically(
        fileName, kListReading,
        [&](bool exists, const std::string& current, std::string& replacement, std::string& why) {
            setDefaultTopTen(now);
            int place = 1;
            if (exists) {
                parseTopTen(current, now);
                place = insertRun(now, run.seconds);
            }
            if (place == 0) {
                outplaced = true;
                why = "the list changed meanwhile, and the run no longer earns a place in it";
                return false;
            }
            now.place[place - 1] = run;
            replacement = formatTopTen(now);
            return true;
        },
        error);
    if (saved || outplaced) table = now;
    if (saved) return true;
    reportSaveFailure(fileName, error);
    return false;
}

}  // namespace classic
