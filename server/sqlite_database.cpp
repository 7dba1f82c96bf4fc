// SPDX-License-Identifier: GPL-3.0-or-later
// The world table in one SQLite file: written ahead (WAL) and synced in full
// at every commit, so that a commit that returned survives a killed server
// and a lost power supply alike.
#include "server/database.h"

#include <sqlite3.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace server {

namespace {

// The results that mean "not now" rather than "wrong": the file is locked by
// another writer past the wait, or the disk, folder or file fails.
bool meansUnavailable(int code) {
    // With extended codes on, the low byte still holds the primary code, so the mask lets one case
    // cover a whole family: SQLITE_IOERR_FSYNC is 1034, and 1034 & 0xff is 10, which is
    // SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// The text is built before the throw because the handle keeps only its latest error. Without a
// handle there is just the general text for the code.
[[noreturn]] void fail(sqlite3* db, int code, const std::string& what) {
    const std::string message = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (meansUnavailable(code)) throw DatabaseUnavailable(message);
    throw DatabaseError(message);
}

// One SQLite handle with the statements prepared on it. It is opened with SQLITE_OPEN_NOMUTEX, so
// SQLite does no locking for it and two threads must not use the same connection at once.
class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& path, int timeoutMs, std::shared_ptr<std::mutex> writers)
        : writers_(std::move(writers)) {
        const int code = sqlite3_open_v2(path.c_str(), &db_,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        // SQLite usually hands back a handle even when opening fails, and the error text lives in
        // it. So fail reads it first and the handle is closed afterwards, here, since the
        // destructor does not run for an object whose constructor throws.
        if (code != SQLITE_OK) {
            const std::string message = "cannot open the database " + path;
            sqlite3* db = db_;
            db_ = nullptr;
            try {
                fail(db, code, message);
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
        }
        // Set before the settings below run, because switching the journal mode can itself meet
        // another connection's lock.
        sqlite3_busy_timeout(db_, timeoutMs);
        sqlite3_extended_result_codes(db_, 1);
        // WAL: readers do not wait for the writer; FULL: the log is synced at
        // every commit.
        for (const char* setting : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON"})
            run(setting, {});
    }

    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is left and keeps
        // the handle open.
        for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    Dialect dialect() const override { return Dialect::Sqlite; }
    bool healthy() const override { return true; }
    // Blocks until no other connection made by the same SqliteDatabase has the turn, and the turn
    // lasts as long as the returned lock. run does not take it, so the caller has to. Writers in
    // other processes are held off only by SQLite's file locks and the busy timeout.
    std::unique_lock<std::mutex> writerTurn() override { return std::unique_lock<std::mutex>(*writers_); }

    std::vector<Row> run(std::string_view sql, const std::vector<Value>& values) override {
        sqlite3_stmt* statement = prepared(sql);
        // The statement may come from the cache with the last call's values still on it. Clearing
        // them makes a parameter that values does not reach NULL instead of a leftover.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < values.size(); ++i) bind(statement, static_cast<int>(i + 1), values[i]);
        std::vector<Row> rows;
        for (;;) {
            const int code = sqlite3_step(statement);
            if (code == SQLITE_DONE) break;
            if (code != SQLITE_ROW) {
                // The reset frees the cached statement for its next use; the connection still has
                // the error text for fail to read.
                sqlite3_reset(statement);
                fail(db_, code, "a statement failed");
            }
            Row row;
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) row.push_back(column(statement, c));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

private:
    // Statements are kept by their exact text until the connection closes, so values belong in
    // bindings: writing them into the SQL would add an entry for each value. Only the first
    // statement of a text is compiled, as the tail pointer is not asked for. A failed prepare
    // leaves nothing in the cache.
    sqlite3_stmt* prepared(std::string_view sql) {
        const std::string key(sql);
        auto found = statements_.find(key);
        if (found != statements_.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        const int code = sqlite3_prepare_v3(db_, key.c_str(), static_cast<int>(key.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement, nullptr);
        if (code != SQLITE_OK) fail(db_, code, "a statement cannot be prepared");
        statements_.emplace(key, statement);
        return statement;
    }

    void bind(sqlite3_stmt* statement, int index, const Value& value) {
        int code = SQLITE_OK;
        if (const int64_t* number = std::get_if<int64_t>(&value)) {
            code = sqlite3_bind_int64(statement, index, *number);
        } else if (const std::string* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the binding stays on the cached
            // statement after the caller's values are gone.
            code = sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const Blob* blob = std::get_if<Blob>(&value)) {
            code = sqlite3_bind_blob64(statement, index, blob->bytes.data(), blob->bytes.size(), SQLITE_TRANSIENT);
        } else {
            code = sqlite3_bind_null(statement, index);
        }
        if (code != SQLITE_OK) fail(db_, code, "a value cannot be bound");
    }

    // Types other than integer, text and blob come back as null, a REAL as much as a NULL. The
    // pointer is fetched before the byte count, since fetching it may convert the value and change
    // its length.
    static Value column(sqlite3_stmt* statement, int c) {
        switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(statement, c));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
            const auto size = static_cast<size_t>(sqlite3_column_bytes(statement, c));
            // SQLite gives a null pointer for a blob of no bytes, which must not reach the string
            // constructor.
            return Blob{bytes ? std::string(bytes, size) : std::string()};
        }
        default:
            return nullptr;
        }
    }

    // Shared with the SqliteDatabase, so the mutex outlives it for as long as a connection
    // remains.
    std::shared_ptr<std::mutex> writers_;
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(std::string path, int timeoutMs) : path_(std::move(path)), timeoutMs_(timeoutMs) {}
    std::unique_ptr<Connection> connect() override {
        return std::make_unique<SqliteConnection>(path_, timeoutMs_, writers_);
    }
    std::string shown() const override { return "SQLite " + path_; }

private:
    std::string path_;
    int timeoutMs_;
    // The turns of this file's writers (writerTurn).
    std::shared_ptr<std::mutex> writers_ = std::make_shared<std::mutex>();
};

}  // namespace

// Nothing is opened yet: a path that cannot be used shows only when connect is called.
std::unique_ptr<Database> openSqliteDatabase(const std::string& path, int timeoutMs) {
    return std::make_unique<SqliteDatabase>(path, timeoutMs);
}

}  // namespace server
