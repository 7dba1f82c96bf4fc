// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/connection_pool.h"

namespace server {

// Lends out the connection returned last, or opens a new one when none is idle. The lease gives it
// back on destruction, and giveBack keeps only a healthy one. Connecting happens after the lock is
// released, so a slow connect does not block other threads.
ConnectionPool::Lease ConnectionPool::borrow() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, database_.connect());
}

void ConnectionPool::giveBack(std::unique_ptr<Connection> connection) {
    if (!connection || !connection->healthy()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(connection));
}

}  // namespace server
