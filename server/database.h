// SPDX-License-Identifier: GPL-3.0-or-later
// The one seam between the world table and its database: a connection that
// runs prepared statements with bound values, whatever the database behind
// it (an SQLite file, or a PostgreSQL server that several server processes
// share). The table's own logic (world_store.h) is written once against it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace server {

// Bytes, as opposed to text: a name in code page 437.
struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

// A value bound to a statement or read from a row.
using Value = std::variant<std::nullptr_t, int64_t, std::string, Blob>;

using Row = std::vector<Value>;

int64_t asInteger(const Value& value);
const std::string& asText(const Value& value);
const std::string& asBytes(const Value& value);

// The database cannot be reached now (a server down, a file locked or on a
// failing disk): the request may be tried again later (HTTP 503).
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Any other failure of a statement: a fault of the server or the database.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

// One connection, used by one thread at a time. Statements are written with
// ? for each value; each is prepared once per connection and reused, and
// values only ever reach the database bound, never spliced into the text.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs a statement and returns its rows.
    virtual std::vector<Row> run(std::string_view sql, const std::vector<Value>& values) = 0;
    // Whether the connection is still good after a failure; one that is not
    // is thrown away instead of going back to the pool.
    virtual bool healthy() const = 0;
    // Held through a transaction that writes. The connections of an SQLite
    // file in this process take turns here rather than in SQLite's own wait
    // for its lock, which sleeps in steps of milliseconds and so leaves the
    // file idle while writers queue; SQLite lets one writer in at a time in
    // any case. Nothing for a database whose writers run side by side.
    virtual std::unique_lock<std::mutex> writerTurn() { return {}; }
};

// How connections are made: from "postgresql://..." (or "postgres://"), a
// PostgreSQL server; from anything else, the SQLite file of that name.
class Database {
public:
    virtual ~Database() = default;
    virtual std::unique_ptr<Connection> connect() = 0;
    // For messages: the database without any password.
    virtual std::string shown() const = 0;
};

// timeoutMs: how long a statement waits for a locked SQLite file, and a
// PostgreSQL connection for its server, before the database counts as
// unreachable.
std::unique_ptr<Database> openDatabase(const std::string& location, int timeoutMs);
bool isPostgresLocation(std::string_view location);

std::unique_ptr<Database> openSqliteDatabase(const std::string& path, int timeoutMs);
std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int timeoutMs);

}  // namespace server
