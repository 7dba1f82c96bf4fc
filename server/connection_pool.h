// SPDX-License-Identifier: GPL-3.0-or-later
// Connections kept for the request threads: a request borrows one and gives
// it back, so that each thread's statements stay prepared; a connection that
// broke is dropped and the next request makes a new one.
#pragma once

#include "server/database.h"

#include <memory>
#include <mutex>
#include <vector>

namespace server {

class ConnectionPool {
public:
    explicit ConnectionPool(Database& database) : database_(database) {}

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { pool_.giveBack(std::move(connection_)); }
        Connection& operator*() const { return *connection_; }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };

    // Throws DatabaseUnavailable when no connection can be made.
    Lease borrow();

private:
    void giveBack(std::unique_ptr<Connection> connection);

    Database& database_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
