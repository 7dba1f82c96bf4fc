// SPDX-License-Identifier: GPL-3.0-or-later
// The world table on a PostgreSQL server, which several server processes may
// share. Each statement is prepared once per connection (PQprepare) and run
// with its values as parameters; a commit returns once the server has it on
// its disk (synchronous_commit, PostgreSQL's default).
#include "server/database.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <map>
#include <string>

namespace server {

namespace {

// ? placeholders as PostgreSQL's $1, $2, ... (no statement of the server
// holds a ? in a quoted text).
std::string numberedPlaceholders(std::string_view sql) {
    std::string out;
    int next = 1;
    for (char c : sql) {
        if (c == '?') {
            out += '$';
            out += std::to_string(next++);
        } else {
            out += c;
        }
    }
    return out;
}

// The SQLSTATE classes of a server that cannot take work now: connection
// failures (08), too many connections and other resource limits (53),
// a server shutting down (57), system errors (58).
bool meansUnavailable(const char* state) {
    if (!state) return true;
    const std::string_view code(state);
    return code.starts_with("08") || code.starts_with("53") || code.starts_with("57") || code.starts_with("58");
}

class PostgresConnection final : public Connection {
public:
    PostgresConnection(const std::string& url, int timeoutMs) {
        // connect_timeout in whole seconds, at least 1 (0 would wait for ever).
        const std::string timeout = std::to_string(timeoutMs < 1000 ? 1 : timeoutMs / 1000);
        const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
        const char* values[] = {url.c_str(), timeout.c_str(), "korvalinx-server", nullptr};
        // expand_dbname: the URL's own settings, with these as defaults.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = std::string("cannot connect to the PostgreSQL server: ") + PQerrorMessage(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseUnavailable(message);
        }
        PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    }

    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::Postgres; }
    bool healthy() const override { return PQstatus(conn_) == CONNECTION_OK; }

    std::vector<Row> run(std::string_view sql, const std::vector<Value>& values) override {
        const std::string& name = prepared(sql);
        std::vector<std::string> texts(values.size());
        std::vector<const char*> pointers(values.size(), nullptr);
        std::vector<int> lengths(values.size(), 0);
        std::vector<int> formats(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const Value& value = values[i];
            if (const int64_t* number = std::get_if<int64_t>(&value)) {
                texts[i] = std::to_string(*number);
            } else if (const std::string* text = std::get_if<std::string>(&value)) {
                texts[i] = *text;
            } else if (const Blob* blob = std::get_if<Blob>(&value)) {
                texts[i] = blob->bytes;
                formats[i] = 1;  // bytes as they are
            } else {
                continue;  // NULL
            }
            pointers[i] = texts[i].data();
            lengths[i] = static_cast<int>(texts[i].size());
        }
        PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), pointers.data(),
                                          lengths.data(), formats.data(), 0);
        return rowsOf(result, "a statement failed");
    }

private:
    const std::string& prepared(std::string_view sql) {
        auto found = names_.find(sql);
        if (found != names_.end()) return found->second;
        const std::string name = "s" + std::to_string(names_.size() + 1);
        rowsOf(PQprepare(conn_, name.c_str(), numberedPlaceholders(sql).c_str(), 0, nullptr),
               "a statement cannot be prepared");
        return names_.emplace(std::string(sql), name).first->second;
    }

    // The rows of a result (text format: numbers as digits, bytea as \x hex),
    // which it frees.
    std::vector<Row> rowsOf(PGresult* result, const char* what) {
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            const std::string message = std::string(what) + ": " + PQerrorMessage(conn_);
            const bool unavailable = PQstatus(conn_) != CONNECTION_OK || meansUnavailable(state);
            PQclear(result);
            if (unavailable) throw DatabaseUnavailable(message);
            throw DatabaseError(message);
        }
        std::vector<Row> rows;
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        for (int r = 0; r < count; ++r) {
            Row row;
            for (int c = 0; c < columns; ++c) row.push_back(cell(result, r, c));
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    static Value cell(PGresult* result, int r, int c) {
        if (PQgetisnull(result, r, c)) return nullptr;
        const char* text = PQgetvalue(result, r, c);
        const int length = PQgetlength(result, r, c);
        switch (PQftype(result, c)) {
        case 20:  // int8
        case 21:  // int2
        case 23:  // int4
            return static_cast<int64_t>(std::strtoll(text, nullptr, 10));
        case 16:  // bool
            return static_cast<int64_t>(text[0] == 't' ? 1 : 0);
        case 17: {  // bytea
            size_t size = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            if (!bytes) throw DatabaseError("a bytea column cannot be read");
            Blob blob{std::string(reinterpret_cast<const char*>(bytes), size)};
            PQfreemem(bytes);
            return blob;
        }
        default:
            return std::string(text, static_cast<size_t>(length));
        }
    }

    PGconn* conn_ = nullptr;
    std::map<std::string, std::string, std::less<>> names_;
};

class PostgresDatabase final : public Database {
public:
    PostgresDatabase(std::string url, int timeoutMs) : url_(std::move(url)), timeoutMs_(timeoutMs) {}
    std::unique_ptr<Connection> connect() override { return std::make_unique<PostgresConnection>(url_, timeoutMs_); }

    // The URL without its user information, which may hold a password.
    std::string shown() const override {
        std::string_view url(url_);
        const size_t scheme = url.find("://");
        std::string_view rest = url.substr(scheme + 3);
        const size_t at = rest.find('@');
        const size_t slash = rest.find('/');
        if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) rest = rest.substr(at + 1);
        const size_t query = rest.find('?');
        return "PostgreSQL " + std::string(url.substr(0, scheme + 3)) + std::string(rest.substr(0, query));
    }

private:
    std::string url_;
    int timeoutMs_;
};

}  // namespace

std::unique_ptr<Database> openPostgresDatabase(const std::string& url, int timeoutMs) {
    return std::make_unique<PostgresDatabase>(url, timeoutMs);
}

}  // namespace server
