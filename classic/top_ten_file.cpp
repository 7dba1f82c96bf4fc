#include "classic/top_ten.h"

#include "common/rounding.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace classic {

namespace {

constexpr const char* kFileName = "korva.bst";
constexpr char kEndOfFileMark = 26;

// Reads the list file's fields the way they were written: name lines up to CR,
// then number fields.
class FieldReader {
public:
    explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

    bool readNameLine(std::string& name) {
        if (pos_ >= bytes_.size()) return false;
        size_t end = bytes_.find('\r', pos_);
        if (end == std::string_view::npos) end = bytes_.size();
        name.assign(bytes_.substr(pos_, end - pos_));
        pos_ = end;
        skipLineEnd();
        return true;
    }

    bool readNumber(int16_t& value) {
        while (pos_ < bytes_.size() && (at() == ' ' || at() == '\t' || at() == '\n')) ++pos_;
        size_t start = pos_;
        while (pos_ < bytes_.size() && at() != ' ' && at() != ',' && at() != '\r') ++pos_;
        if (!numberValue(bytes_.substr(start, pos_ - start), value)) return false;
        while (pos_ < bytes_.size() && at() == ' ') ++pos_;
        if (pos_ < bytes_.size() && at() == ',') {
            ++pos_;
        } else {
            skipLineEnd();
        }
        return true;
    }

private:
    char at() const { return bytes_[pos_]; }

    void skipLineEnd() {
        if (pos_ < bytes_.size() && at() == '\r') ++pos_;
        if (pos_ < bytes_.size() && at() == '\n') ++pos_;
    }

    // An optional sign, digits and an optional fraction, to the nearest whole
    // number (halves to even), held to 16 bits.
    static bool numberValue(std::string_view field, int16_t& value) {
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
        if (digits == 0 || i != field.size()) return false;
        bool roundUp = firstFraction > 5 || (firstFraction == 5 && (restOfFraction || whole % 2 == 1));
        if (roundUp) ++whole;
        value = roundToInt16(negative ? -whole : whole);
        return true;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
};

bool sameNameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i]) return false;
    }
    return true;
}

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
        if (!reader.readNameLine(entry.name) || !reader.readNumber(entry.seconds)) return i;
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
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::is_regular_file(kFileName, error)) {
        fileName = kFileName;
        return true;
    }
    // Another spelling of the name: the first one in name order, so that the
    // choice does not depend on the order the directory lists them.
    bool found = false;
    fs::directory_iterator entries(".", error);
    for (fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        std::string name = entries->path().filename().string();
        std::error_code statusError;
        if (!sameNameIgnoringCase(name, kFileName) || !entries->is_regular_file(statusError)) continue;
        if (!found || name < fileName) fileName = name;
        found = true;
    }
    return found;
}

bool loadTopTen(TopTenTable& table) {
    setDefaultTopTen(table);
    std::string fileName;
    if (!findTopTenFile(fileName)) return false;
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return true;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    parseTopTen(bytes, table);
    return true;
}

bool saveTopTen(const TopTenTable& table) {
    namespace fs = std::filesystem;
    std::string fileName;
    bool replacing = findTopTenFile(fileName);
    if (!replacing) fileName = kFileName;
    // The new list goes into a file beside the old one and takes its name only
    // once it is complete, so a failed save leaves the old list whole.
    std::string newName = fileName + ".new";
    std::string bytes = formatTopTen(table);
    std::FILE* out = std::fopen(newName.c_str(), "wb");
    if (out == nullptr) {
        reportSaveFailure(fileName, std::strerror(errno));
        return false;
    }
    errno = 0;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fflush(out) != 0) written = false;
    int writeError = errno;
    if (std::fclose(out) != 0) {
        written = false;
        if (writeError == 0) writeError = errno;
    }
    if (!written) {
        std::remove(newName.c_str());
        reportSaveFailure(fileName, writeError != 0 ? std::strerror(writeError) : "write error");
        return false;
    }
    std::error_code error;
    if (replacing) {
        fs::perms kept = fs::status(fileName, error).permissions();
        if (!error) {
            fs::permissions(newName, kept | fs::perms::owner_read | fs::perms::owner_write, error);
        }
    }
    fs::rename(newName, fileName, error);
    if (error) {
        std::error_code ignored;
        fs::remove(newName, ignored);
        reportSaveFailure(fileName, error.message());
        return false;
    }
    return true;
}

}  // namespace classic
