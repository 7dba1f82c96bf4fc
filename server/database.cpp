// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/database.h"

namespace server {

// Reads typed values from result rows and picks the database by its location. The readers convert
// nothing: a column of another type, null included, throws DatabaseError. asText and asBytes
// return references into the value passed in, so the row must outlive them.
int64_t asInteger(const Value& value) {
    if (const int64_t* number = std::get_if<int64_t>(&value)) return *number;
    throw DatabaseError("a column holds no whole number");
}

const std::string& asText(const Value& value) {
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    throw DatabaseError("a column holds no text");
}

const std::string& asBytes(const Value& value) {
    if (const Blob* blob = std::get_if<Blob>(&value)) return blob->bytes;
    throw DatabaseError("a column holds no bytes");
}

// The prefixes are matched in exact case; any other spelling counts as an SQLite path.
bool isPostgresLocation(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::unique_ptr<Database> openDatabase(const std::string& location, int timeoutMs) {
    if (isPostgresLocation(location)) return openPostgresDatabase(location, timeoutMs);
    return openSqliteDatabase(location, timeoutMs);
}

}  // namespace server
