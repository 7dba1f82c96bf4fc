// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the fields of korvalin.bst: quoted names as they are saved, and also
// names and numbers typed in by hand. A table edited on Linux ends its lines
// with a bare LF: outside quotes, that ends a name or a number like a CR.
#include "highscores/high_score_parts.h"

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCtrlZ = 26;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kQuote = 34;
constexpr uint8_t kComma = 44;

struct FieldReader {
    const uint8_t* bytes;
    size_t length;  // cut back to a Ctrl-Z met outside quotes
    size_t position;

    // Outside quotes a Ctrl-Z ends the data just like the end of the file.
    bool atEnd() {
        if (position < length && bytes[position] == kCtrlZ) length = position;
        return position >= length;
    }
    uint8_t next() const { return bytes[position]; }

    void skipBlanks() {
        while (!atEnd() && next() == kBlank) ++position;
    }

    // Consumes a CR and one LF directly after it.
    void consumeLineEnd() {
        ++position;
        if (position < length && bytes[position] == kLineFeed) ++position;
    }

    // After a quoted name or a number: blanks, tabs and LFs up to a comma or
    // a CR, which is consumed (the CR with one LF). Anything else is left for
    // the next field.
    void consumeDelimiter() {
        while (!atEnd()) {
            uint8_t byte = next();
            if (byte == kBlank || byte == kTab || byte == kLineFeed) {
                ++position;
            } else if (byte == kComma) {
                ++position;
                return;
            } else if (byte == kCarriageReturn) {
                consumeLineEnd();
                return;
            } else {
                return;
            }
        }
    }
};

// The first 10 bytes of a name; more are dropped, fewer padded with blanks.
struct NameBuilder {
    HighScoreEntry& entry;

    void add(uint8_t byte) {
        if (entry.nameLength < kHighScoreNameLength) entry.name[entry.nameLength++] = byte;
    }
    void finish() {
        while (entry.nameLength < kHighScoreNameLength) entry.name[entry.nameLength++] = kBlank;
    }
};

// The decimal number at the start of a field (sign, digits, fraction),
// rounded half to even and held to the 16-bit range. Exact for any length.
class NumberScanner {
public:
    void add(uint8_t byte) {
        bool digit = byte >= '0' && byte <= '9';
        switch (stage_) {
        case Stage::Sign:
            stage_ = Stage::Whole;
            if (byte == '+' || byte == '-') {
                negative_ = byte == '-';
                return;
            }
            [[fallthrough]];
        case Stage::Whole:
            if (digit) {
                anyDigit_ = true;
                if (whole_ < kCeiling) whole_ = whole_ * 10 + (byte - '0');
            } else if (byte == '.') {
                stage_ = Stage::Fraction;
            } else {
                stage_ = Stage::Done;
            }
            return;
        case Stage::Fraction:
            if (!digit) {
                stage_ = Stage::Done;
                return;
            }
            anyDigit_ = true;
            addFractionDigit(byte - '0');
            return;
        case Stage::Done:
            return;
        }
    }

    int16_t value() const {
        if (!anyDigit_) return 0;
        bool roundUp = fraction_ == Fraction::AboveHalf || (fraction_ == Fraction::Half && whole_ % 2 == 1);
        int32_t magnitude = whole_ + (roundUp ? 1 : 0);
        int32_t signedValue = negative_ ? -magnitude : magnitude;
        if (signedValue < INT16_MIN) return INT16_MIN;
        if (signedValue > INT16_MAX) return INT16_MAX;
        return static_cast<int16_t>(signedValue);
    }

private:
    enum class Stage { Sign, Whole, Fraction, Done };
    // How the fraction read so far compares with one half.
    enum class Fraction { None, BelowHalf, Half, AboveHalf };
    static constexpr int32_t kCeiling = 1000000;  // far beyond the 16-bit range

    void addFractionDigit(int digitValue) {
        switch (fraction_) {
        case Fraction::None:
            fraction_ = digitValue > 5 ? Fraction::AboveHalf
                      : digitValue == 5 ? Fraction::Half
                                        : Fraction::BelowHalf;
            return;
        case Fraction::Half:
            if (digitValue != 0) fraction_ = Fraction::AboveHalf;
            return;
        case Fraction::BelowHalf:
        case Fraction::AboveHalf:
            return;
        }
    }

    Stage stage_ = Stage::Sign;
    Fraction fraction_ = Fraction::None;
    bool negative_ = false;
    bool anyDigit_ = false;
    int32_t whole_ = 0;
};

// Returns false when the data ends before the field begins.
bool readNameField(FieldReader& reader, HighScoreEntry& entry) {
    reader.skipBlanks();
    if (reader.atEnd()) return false;
    entry.nameLength = 0;
    NameBuilder name{entry};
    if (reader.next() == kQuote) {
        // Everything up to the closing quote, CR, LF and Ctrl-Z included.
        ++reader.position;
        while (reader.position < reader.length && reader.bytes[reader.position] != kQuote) {
            name.add(reader.bytes[reader.position++]);
        }
        if (reader.position < reader.length) ++reader.position;
        reader.consumeDelimiter();
    } else {
        while (!reader.atEnd()) {
            uint8_t byte = reader.next();
            if (byte == kComma || byte == kLineFeed) {
                ++reader.position;
                break;
            }
            if (byte == kCarriageReturn) {
                reader.consumeLineEnd();
                break;
            }
            ++reader.position;
            if (byte == kTab) continue;
            name.add(byte);
        }
    }
    name.finish();
    return true;
}

bool readNumberField(FieldReader& reader, int16_t& value) {
    reader.skipBlanks();
    if (reader.atEnd()) return false;
    NumberScanner number;
    while (!reader.atEnd()) {
        uint8_t byte = reader.next();
        if (byte == kBlank || byte == kComma || byte == kCarriageReturn || byte == kLineFeed) break;
        ++reader.position;
        if (byte == kTab) continue;
        number.add(byte);
    }
    reader.consumeDelimiter();
    value = number.value();
    return true;
}

}  // namespace

void parseHighScores(const uint8_t* bytes, size_t length, HighScoreTable& table) {
    setDefaultHighScores(table);
    if (bytes == nullptr) return;
    FieldReader reader{bytes, length, 0};
    for (HighScoreEntry& entry : table.place) {
        HighScoreEntry read{};
        if (!readNameField(reader, read)) return;
        if (!readNumberField(reader, read.seconds)) return;
        entry = read;
    }
}
